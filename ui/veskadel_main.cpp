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

} // namespace

int main(int argc, char** argv) {
    // Ended by the session, the window leaves no temporary file behind.
    tarvanel::RemoveTemporaryFilesOn(tarvanel::Interruptions::Session);
    QCoreApplication::setApplicationName(QStringLiteral("veskadel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVANEL_VERSION));
    // The arguments are read before the window system is opened, so that --help and
    // --version answer without a display; Qt's own options (-style, -reverse, ...) are
    // left for QApplication.
    // They are the names as typed: on Windows from the wide command line, never the
    // look-alikes of its 8-bit form.
    const auto typed = tarvanel::CommandLineArguments(argc, argv);
    if (!typed) {
        std::fputs("veskadel: an argument holds a character that is not Unicode\n"
                   "Try 'veskadel --help'.\n",
                   stderr);
        return 2;
    }
    QStringList arguments{QString::fromLocal8Bit(argc > 0 ? argv[0] : "veskadel")};
    for (const std::string& argument : *typed) {
        arguments << QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Opens the window that writes the HTML navigation page for a TreeNav "
                       "data file, with DATAFILE in its data file field."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DATAFILE"),
                                 QStringLiteral("The TreeNav data file to convert."),
                                 QStringLiteral("[DATAFILE]"));
    // Qt's own options, which QApplication takes, are accepted here and left alone; a
    // single dash is a long option, as Qt writes them (-style fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* valued :
         {"style", "stylesheet", "platform", "platformpluginpath", "platformtheme", "plugin",
          "qwindowgeometry", "qwindowtitle", "qwindowicon", "display", "geometry", "session"}) {
        QCommandLineOption option(QString::fromLatin1(valued), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* flag : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(flag));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "veskadel: %s\nTry 'veskadel --help'.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::fputs("veskadel " TARVANEL_VERSION "\n", stdout);
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "veskadel: unexpected argument '%s'\nTry 'veskadel --help'.\n",
                     qPrintable(files.at(1)));
        return 2;
    }
    if (!hasDisplay()) {
        std::fputs("veskadel: no display to open the window on (DISPLAY is not set)\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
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
