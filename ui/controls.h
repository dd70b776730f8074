// The window's controls as a table: each with its object name, its kind, its place, its
// caption and what a screen reader announces for it, and the one function that makes
// a control from its row.
#pragma once

#include "messages.h"

#include <QRect>
#include <optional>
#include <span>

class QLabel;
class QWidget;

namespace tarvanel::ui {

enum class Kind { Sunken, Label, Edit, Box, Button, Picture, Check };

struct Control {
    const char* name;
    Kind kind;
    QRect place;
    std::optional<Msg> caption = std::nullopt;
    std::optional<Msg> spoken = std::nullopt; // the accessible name
    const char* glyph = "";                   // a button's image
};

// The work area: the paths, the header and footer, the target and the two buttons.
std::span<const Control> WorkAreaControls();

QWidget* MakeControl(QWidget* parent, const Control& control);
// A caption of the information panel.
QLabel* MakeLabel(QWidget* parent, const char* name, Msg text, QRect place,
                  Qt::Alignment alignment);

} // namespace tarvanel::ui
