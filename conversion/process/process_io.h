// The program's standard streams, its console text and its interruptions: what a front
// end sets up once at start, so that a run ends cleanly however it is ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// The program's own texts (its messages and the paths in them) are UTF-8 on Windows and
// bytes as they are on Linux. Page text is neither: it keeps the bytes it came in.

// The arguments after the program's name, as the user typed them: on Windows from the
// wide command line, in UTF-8; on Linux argv's bytes. Nothing when an argument cannot
// be carried whole (a lone surrogate of a Windows name).
std::optional<std::vector<std::string>> CommandLineArguments(int argc, char** argv);
// Text typed on the command line as the bytes that a page gets for it: the ANSI code
// page's on Windows, the same bytes on Linux. Nothing when a character would be lost
// or replaced by a look-alike.
std::optional<std::string> TextForPage(std::string_view argument);
// The switch by which the system's own commands are asked for help: "/?" on Windows;
// empty on Linux, where "/?" names a file.
std::string_view SystemHelpSwitch();
// Writes the program's text to an open descriptor (2 for standard error) so that its
// reader can read it: a Windows console gets characters, a redirected Windows stream the
// console's code page with CRLF line ends. Returns false when it could not.
bool WriteText(int fd, std::string_view text);

// Which interruptions remove the temporary files of unfinished writers and then end
// the program with 128 + the signal's number: a terminal's (interrupt, quit, hang-up,
// terminate), or a session's (hang-up, terminate), for a program with a window. Whatever
// thread one lands on, it waits while a file is copied in place (interruptions.h). A
// file size limit makes the write that reaches it fail instead of ending the program.
enum class Interruptions { Terminal, Session };
void RemoveTemporaryFilesOn(Interruptions interruptions);
// Makes standard input, output and error carry bytes unchanged, where the system would
// otherwise translate line ends.
void UseBinaryStandardStreams();
// When the reader of an output pipe goes away, the program ends at once and quietly, as
// cat does: by SIGPIPE on Linux, with kReaderGoneExitCode on Windows.
void EndQuietlyWhenTheReaderGoes();
// What a shell reports for a program that SIGPIPE ended.
constexpr int kReaderGoneExitCode = 128 + 13;

// How many processors the process may run on: those that the affinity of the calling
// thread (which new threads inherit) allows, as taskset or a job object sets it; on
// Windows, in the process's processor group. At least 1.
unsigned ProcessorsToRunOn();

// ---- Where the program lives --------------------------------------------------------

// The full path of the running executable; empty when the system does not tell.
std::string ExecutablePath();
// Whether the copy of the program in programDirectory is an installed one, which keeps
// its settings per user: on Linux the copy in the configured install folder of programs;
// on Windows a copy beside the mark its installer leaves (kInstalledMark).
bool InstalledCopy(const std::string& programDirectory);
// The name of the Windows installer's mark beside the programs.
constexpr const char* kInstalledMark = "tarvanel-installed.txt";
// The folder, ending in a separator, where this user's settings are kept per user;
// nothing when the user has no home folder. Linux: "tarvanel/" in $XDG_CONFIG_HOME,
// ~/.config or the password database's home folder; Windows: "Tarvanel\" in the user's
// roaming application data.
std::optional<std::string> UserSettingsFolder();
// Whether the system refuses this user new files in folder (no permission, a read-only
// medium or mount); false where it lets them or cannot tell (a folder that is not there).
bool FolderRefusesNewFiles(const std::string& folder);

// ---- The user's language ------------------------------------------------------------

// What the system says of the language the user reads: on Linux LANGUAGE's list and the
// name of the messages locale in force (the program's setlocale decides which); on
// Windows no list and the user's display language ("de-DE").
struct UserLanguageSettings {
    std::string languages;
    std::string locale;
};
UserLanguageSettings LanguageSettings();

} // namespace tarvanel
