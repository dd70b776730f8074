// veskadel: the window that converts a TreeNav data file to an HTML navigation page.
#include "Main.h"
#include "process_io.h"
#include "tooltip_style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSysInfo>
#include <cstdio>

namespace {

// Where windows go through X11 or Wayland, a missing display is said plainly rather
// than left to abort the toolkit; Windows and macOS always have their own.
bool hasDisplay() {
    const QString kernel = QSysInfo::kernelType();
    const bool displayServer =
        kernel != QLatin1String("winnt") && kernel != QLatin1String("darwin");
    return !displayServer || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int usageError(const QString& message) {
    std::fprintf(stderr, "veskadel: %s\nTry 'veskadel --help'.\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Ended by the session, the window leaves no temporary file behind.
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Session);
    // Qt reads the names from the wide command line on Windows; one it cannot carry
    // whole would name another file.
    if (!tarvanel::CommandLineArguments(argc, argv)) {
        return usageError(QStringLiteral("an argument holds a character that is not Unicode"));
    }
    QApplication::setApplicationName(QStringLiteral("veskadel"));
    QApplication::setApplicationVersion(QStringLiteral(TARVANEL_VERSION));
    // The desktop entry's name: docks and Wayland shells match the window to it.
    QApplication::setDesktopFileName(QStringLiteral("org.tarvanel.veskadel"));
    // Without a display, the application still answers --help and --version; it opens
    // no window on the minimal platform, which draws nowhere.
    const bool display = hasDisplay();
    if (!display) {
        qputenv("QT_QPA_PLATFORM", "minimal");
    }
    // QApplication takes Qt's own options (-style fusion, -reverse) out of the arguments.
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens the window that writes the HTML navigation page for a TreeNav "
                       "data file, with DATAFILE in its data file field."));
    parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("DATAFILE"),
                                 QStringLiteral("The TreeNav data file to convert."),
                                 QStringLiteral("[DATAFILE]"));
    if (!parser.parse(QApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }
    parser.process(app); // answers --help and --help-all, and exits
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(QStringLiteral("unexpected argument '%1'").arg(files.at(1)));
    }
    if (!display) {
        std::fputs("veskadel: no display to open the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }

    app.setStyle(new tarvanel::ui::TooltipTimingStyle);
    tarvanel::ui::LoadPlatformTexts(app);
    app.setWindowIcon(tarvanel::ui::ProgramIcon());
    tarvanel::ui::TForm1 form;
    if (!files.isEmpty()) {
        // The path as the desktop or the shell handed it over.
        form.setDataFile(files.constFirst());
    }
    form.show();
    return app.exec();
}
