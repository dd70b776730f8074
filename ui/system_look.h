// What the window takes from the system it runs on: its font, its frame, its file
// dialogs. Each system decides these once, in its own
// file (system_look_unix.cpp, system_look_windows.cpp).
#pragma once

#include <QFileDialog>
#include <QFont>
#include <QPoint>
#include <QString>

class QWidget;

namespace tarvanel::ui {

// The face the layout is drawn for, or its stand-in, at the size the layout is drawn for.
QFont FormFont();

// The window's frame: a small caption with only a close box, at a fixed size.
Qt::WindowFlags FormFrame();
// Gives the framed window what its flags cannot, before it is first shown.
void FinishFrame(QWidget& window);
// Puts the outer top-left corner of the window, just shown, at corner.
void PlaceFrame(QWidget& window, QPoint corner);

// The file dialogs: the system's own where it has them, Qt's elsewhere.
QFileDialog::Options FileDialogOptions();
// The pattern of the "Alle Dateien" filter, as the system's dialogs write it.
QString AllFilesPattern();

} // namespace tarvanel::ui
