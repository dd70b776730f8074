#include "system_look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>
#include <windows.h>

namespace tarvanel::ui {

QFont FormFont() {
    // The layout is drawn for MS Sans Serif at 8 points, 11 pixels high at 96 dpi. Qt
    // draws that bitmap face one strike too large (it asks GDI for a strike's cell
    // height as its character height), so the window takes Microsoft Sans Serif, the
    // outline face made to its widths, which every Windows has. Where it is missing (as
    // under Wine), Tahoma at 7 points is the largest size of the dialogs' face at which
    // every caption keeps inside its box; it is drawn with vertical hinting only (which
    // Qt does through DirectWrite), since GDI's full hinting loses one-pixel stems at
    // that size. Points grow with the display's scale, and the layout with them.
    const QString outline = QStringLiteral("Microsoft Sans Serif");
    if (QFontDatabase::families().contains(outline)) {
        QFont font(outline);
        font.setPointSize(8);
        return font;
    }
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(7);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

Qt::WindowFlags FormFrame() {
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

void FinishFrame(QWidget& window) {
    // A tool window closes the program as a main window does, and keeps a taskbar entry.
    window.setAttribute(Qt::WA_QuitOnClose, true);
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        return;
    }
    const auto handle = reinterpret_cast<HWND>(window.winId());
    const LONG_PTR style = ::GetWindowLongPtrW(handle, GWL_EXSTYLE);
    ::SetWindowLongPtrW(handle, GWL_EXSTYLE, style | WS_EX_APPWINDOW);
}

void PlaceFrame(QWidget& window, QPoint corner) {
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        window.move(corner);
        return;
    }
    // Qt places a shown frame by margins a few pixels off the small one the system
    // draws; the system itself puts the outer corner where it belongs.
    const qreal scale = window.devicePixelRatioF();
    ::SetWindowPos(reinterpret_cast<HWND>(window.winId()), nullptr, qRound(corner.x() * scale),
                   qRound(corner.y() * scale), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

QFileDialog::Options FileDialogOptions() {
    // Explorer's dialogs, whose filters show their names alone.
    return QFileDialog::HideNameFilterDetails;
}

QString AllFilesPattern() {
    return QStringLiteral("*.*");
}

} // namespace tarvanel::ui
