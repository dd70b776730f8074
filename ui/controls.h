// The window's controls as a table: each with its object name, its kind, its place, its
// caption and what a screen reader announces for it, and the one function that makes
// a control from its row.
#pragma once

#include <QRect>
#include <span>

class QLabel;
class QWidget;

namespace tarvanel::ui {

enum class Kind { Sunken, Label, Edit, Box, Button, Picture, Check };

struct Control {
    const char* name;
    Kind kind;
    QRect place;
    const char* caption = "";
    const char* spoken = ""; // the accessible name
    const char* glyph = "";  // a button's image
};

// The work area: the paths, the header and footer, the target and the two buttons.
std::span<const Control> WorkAreaControls();

QWidget* MakeControl(QWidget* parent, const Control& control);
// A caption of the information panel.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect place,
                  Qt::Alignment alignment);

} // namespace tarvanel::ui
