// veskadel: the window that converts a TreeNav data file to an HTML navigation page.
#include "Main.h"
#include "file_io.h"
#include "tooltip_style.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("veskadel: no display to open the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }
    // Ended by the session, the window leaves no temporary file behind.
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Session);
    QApplication app(argc, argv);
    app.setStyle(new tarvanel::ui::TooltipTimingStyle);
    QApplication::setApplicationVersion(QStringLiteral(TARVANEL_VERSION));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/veskadel-icon.xpm")));
    tarvanel::ui::TForm1 form;
    form.show();
    return app.exec();
}
