#include "system_look.h"

namespace tarvanel::ui {

QFont FormFont() {
    // The layout is drawn for a narrow 8 pt sans-serif face, 11 pixels high; every
    // caption fits its box in Liberation Sans Narrow at that size.
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPixelSize(11);
    return font;
}

Qt::WindowFlags FormFrame() {
    // A tool window's frame here would drop the window from the panels and docks.
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

void FinishFrame(QWidget&) {}

void PlaceFrame(QWidget&, QPoint) {
    // The window was moved there before it was shown; the window manager draws the
    // frame around it.
}

QFileDialog::Options FileDialogOptions() {
    // The desktops' dialogs (through portals or their own plugins) differ in what they
    // let through; Qt's own keeps the filters and the default extension as given.
    return QFileDialog::DontUseNativeDialog;
}

QString AllFilesPattern() {
    return QStringLiteral("*");
}

} // namespace tarvanel::ui
