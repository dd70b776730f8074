// veskadel: the window that converts a TreeNav data file to an HTML navigation page.
#include "Main.h"
#include "file_io.h"
#include "messages.h"
#include "process_io.h"
#include "text_bridge.h"
#include "tooltip_style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSysInfo>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Where windows go through X11 or Wayland, a missing display is said plainly rather
// than left to abort the toolkit; Windows and macOS always have their own.
bool usesDisplayServer() {
    const QString kernel = QSysInfo::kernelType();
    return kernel != QLatin1String("winnt") && kernel != QLatin1String("darwin");
}

bool hasDisplay() {
    return !usesDisplayServer() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Whether the arguments ask only for an answer on standard output: --help, --help-all,
// --version or their short forms, alone or together ("-hV"), before any "--". Such a run
// needs no display and no window system, whatever the platform variables name.
bool asksForAnAnswer(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            return false;
        }
        if (arg == "--help" || arg == "--help-all" || arg == "--version") {
            return true;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-' &&
            arg.find_first_not_of("hV?", 1) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The answer is the program's own text alone: Qt's notes on its set-up (a missing
// XDG_RUNTIME_DIR) are not for a reader of --help.
void keepQuiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

int usageError(const QString& message) {
    std::fprintf(stderr, "veskadel: %s\n%s\n", qPrintable(message),
                 qPrintable(tarvanel::ui::WindowText(tarvanel::Msg::UiTryHelp)));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Ended by the session, the window leaves no temporary file behind.
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Session);
    // Qt reads the names from the wide command line on Windows; one it cannot carry
    // whole would name another file.
    if (!tarvanel::CommandLineArguments(argc, argv)) {
        return usageError(tarvanel::ui::WindowText(tarvanel::Msg::CliNotUnicode));
    }
    QApplication::setApplicationName(QStringLiteral("veskadel"));
    QApplication::setApplicationVersion(QStringLiteral(TARVANEL_VERSION));
    // The desktop entry's name: docks and Wayland shells match the window to it.
    QApplication::setDesktopFileName(QStringLiteral("org.tarvanel.veskadel"));
    // Without a display, the application still answers --help and --version; it opens
    // no window on the minimal platform, which draws nowhere. An answer alone never
    // waits for a display, nor fails for one that is gone.
    const bool display = hasDisplay();
    // Windows' own platform is the only one its build carries, and it needs no server.
    const bool answerOnly = asksForAnAnswer(argc, argv);
    if (!display || (answerOnly && usesDisplayServer())) {
        qputenv("QT_QPA_PLATFORM", "minimal");
    }
    if (answerOnly) {
        qInstallMessageHandler(keepQuiet);
    }
    // The usage line names the program as invoked, without its folder, as GNU tools do.
    std::string name = argc > 0 ? argv[0] : "veskadel";
    name.erase(0, name.find_last_of(tarvanel::FolderSeparators()) + 1);
    std::vector<char*> arguments(argv, argv + argc);
    if (!arguments.empty()) {
        arguments[0] = name.data();
    }
    arguments.push_back(nullptr);
    // QApplication takes Qt's own options (-style fusion, -reverse) out of the arguments.
    QApplication app(argc, arguments.data());

    // Qt's own words in the help and in the usage errors (its headings, its options) in the
    // user's language too; the window's dialogs speak the platform's German in any.
    using tarvanel::Msg;
    using tarvanel::ui::WindowText;
    const bool platformTexts = tarvanel::UserLanguage() == tarvanel::Language::German &&
                               tarvanel::ui::LoadPlatformTexts(app);
    QCommandLineParser parser;
    // The window's keys, which nothing on screen shows.
    parser.setApplicationDescription(WindowText(Msg::UiDescription) + QStringLiteral("\n\n") +
                                     WindowText(Msg::UiKeys));
    parser.addHelpOption();
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     WindowText(Msg::UiVersionOption));
    parser.addOption(version);
    const QString dataFile = WindowText(Msg::UiDataFileArgument);
    parser.addPositionalArgument(dataFile, WindowText(Msg::UiDataFileArgumentDescription),
                                 QLatin1Char('[') + dataFile + QLatin1Char(']'));
    if (!parser.parse(QApplication::arguments())) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }
    parser.process(app); // answers --help and --help-all, and exits
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(
            WindowText(Msg::UiUnexpectedArgument, {tarvanel::ui::ToBytes(files.at(1))}));
    }
    if (!display) {
        std::fprintf(stderr, "veskadel: %s\n", qPrintable(WindowText(Msg::UiNoDisplay)));
        return 1;
    }

    app.setStyle(new tarvanel::ui::TooltipTimingStyle);
    if (!platformTexts) {
        tarvanel::ui::LoadPlatformTexts(app);
    }
    app.setWindowIcon(tarvanel::ui::ProgramIcon());
    tarvanel::ui::TForm1 form;
    if (!files.isEmpty()) {
        // The path as the desktop or the shell handed it over.
        form.setDataFile(files.constFirst());
    }
    form.show();
    return app.exec();
}
