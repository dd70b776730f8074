// veskadel: the window that converts a TreeNav data file to an HTML navigation page.
#include "Main.h"
#include "process_io.h"
#include "tooltip_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QSysInfo>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage = "Usage: veskadel [DATAFILE]\n"
                               "Opens the window that writes the HTML navigation page for a "
                               "TreeNav data file,\n"
                               "with DATAFILE in its data file field.\n"
                               "\n"
                               "  -h, --help     show this help and exit\n"
                               "  -V, --version  show the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "-V" || first == "--version") {
        std::fputs("veskadel " TARVANEL_VERSION "\n", stdout);
        return 0;
    }
    // One data file at most; "--" before it lets its name start with '-'.
    const bool marked = first == "--";
    const int count = argc - 1 - (marked ? 1 : 0);
    const std::string dataFile = count == 1 ? argv[argc - 1] : "";
    if (count > 1 || (!marked && first.size() > 1 && first[0] == '-')) {
        std::fprintf(stderr, "veskadel: unexpected argument '%s'\nTry 'veskadel --help'.\n",
                     argv[argc - 1]);
        return 2;
    }
    // Where windows go through X11 or Wayland, a missing display is said plainly rather
    // than left to abort the toolkit; Windows and macOS always have their own.
    const QString kernel = QSysInfo::kernelType();
    const bool displayServer =
        kernel != QLatin1String("winnt") && kernel != QLatin1String("darwin");
    if (displayServer && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("veskadel: no display to open the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }
    // Ended by the session, the window leaves no temporary file behind.
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Session);
    QApplication app(argc, argv);
    app.setStyle(new tarvanel::ui::TooltipTimingStyle);
    tarvanel::ui::LoadPlatformTexts(app);
    QApplication::setApplicationVersion(QStringLiteral(TARVANEL_VERSION));
    app.setWindowIcon(QIcon(QStringLiteral(":/images/veskadel-icon.xpm")));
    tarvanel::ui::TForm1 form;
    if (!dataFile.empty()) {
        // The path as the desktop or the shell handed it over.
        form.Eingabe->setText(QString::fromLocal8Bit(dataFile.c_str()));
    }
    form.show();
    return app.exec();
}
