#include "check_rules.h"
#include "cli_commands.h"
#include "cli_options.h"
#include "messages.h"
#include "shown_name.h"
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/wait.h>
#endif

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// One argument for the system's command interpreter, quoted as it needs.
std::string quote(const std::string& argument) {
#ifdef _WIN32
    return "\"" + argument + "\"";
#else
    return "'" + argument + "'";
#endif
}

// The exit code in what std::system returned; -1 when the command did not exit.
int exitCode(int status) {
#ifdef _WIN32
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// What the converter wrote to the error file at path, with Linux line ends: redirected
// on Windows, its lines end in CRLF, which is checked here.
std::string ErrorsIn(const std::string& path) {
    const std::string text = ReadBytes(path);
#ifdef _WIN32
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            ADD_FAILURE() << "a line ends in LF alone: " << text;
        }
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
            lines += text[i];
        }
    }
    return lines;
#else
    return text;
#endif
}

// Runs the real executable through the system's command interpreter, in the C locale
// so that the system's reasons are in English; returns its exit code.
int shell(const std::string& arguments) {
#ifdef _WIN32
    // cmd takes a command that starts with a quote whole only inside another pair; it is
    // handed over wide, so that names outside the ANSI code page reach it as they are.
    const std::string command = "\"" + quote(VESKADEL_CLI) + " " + arguments + "\"";
    return exitCode(::_wsystem(testing::FsPath(command).c_str()));
#else
    const std::string command = "LC_ALL=C " + quote(VESKADEL_CLI) + " " + arguments;
    return exitCode(std::system(command.c_str()));
#endif
}

#ifndef _WIN32
using testing::UnnamedFilesOf;

// The executable running with pipes on its standard input and on one of its outputs.
struct Child {
    pid_t pid = -1;
    int in = -1;     // its standard input
    int output = -1; // the output watched: standard error unless said otherwise

    explicit Child(const std::vector<std::string>& args, int watched = 2) {
        int input[2], error[2];
        if (::pipe(input) != 0 || ::pipe(error) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(error[1], watched);
            ::close(input[1]);
            ::close(error[0]);
            std::vector<char*> argv{const_cast<char*>(VESKADEL_CLI)};
            for (const auto& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::setenv("LC_ALL", "C", 1);
            ::execv(VESKADEL_CLI, argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(error[1]);
        in = input[1];
        output = error[0];
    }
    ~Child() {
        closeInput();
        if (output >= 0) {
            ::close(output);
        }
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }
    void closeInput() {
        if (in >= 0) {
            ::close(in);
            in = -1;
        }
    }
    // Waits for it to end: its exit code, or 1000 + the signal that ended it.
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    // Reads the watched output until it holds a whole line or ten seconds have passed.
    std::string firstLine() {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd ready{output, POLLIN, 0};
            char buffer[256];
            if (::poll(&ready, 1, 100) == 1) {
                const ssize_t n = ::read(output, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return text.substr(0, text.find('\n'));
    }
};
#endif

// Each row runs the converter in a folder that holds nav.txt and answers.ini; the
// files left there afterwards are listed, sorted.
TEST(CliArguments, ParsesAsGnuToolsDo) {
    const std::string tryHelp = "Try 'veskadel-cli --help'.\n";
    auto usage = [&](const std::string& what) { return "veskadel-cli: " + what + "\n" + tryHelp; };
    const std::string given = "answers.ini nav.txt";
    struct Case {
        std::string arguments;
        int code;
        std::string out, err, files; // out: "usage" for the help text
    };
    const Case cases[] = {
        {"nav.txt -o", 2, "", usage("unknown option '-o'"), given},
        {"nav.txt out.htm --bogus", 2, "", usage("unknown option '--bogus'"), given},
        {"-h out.htm", 0, "usage", "", given},
        {"nav.txt -? out.htm", 0, "usage", "", given},
        {"--help=x", 2, "", usage("option '--help' takes no value"), given},
        {"nav.txt out.htm --target", 2, "", usage("option '--target' needs a value"), given},
        {"-nt", 2, "", usage("option '-t' needs a value"), given},
        {"", 2, "", usage("expected DATAFILE and OUTPUTFILE"), given},
        {"nav.txt", 2, "", usage("expected DATAFILE and OUTPUTFILE"), given},
        // The first operand too many is named; an empty one is the run's own empty path.
        {"a b c", 2, "", usage("extra operand 'c'"), given},
        {"-n nav.txt out.htm -- -x d", 2, "", usage("extra operand '-x'"), given},
        {"nav.txt \"\"", 1, "", "veskadel-cli: Bitte Dateien angeben!\n", given},
        {"-n \"\" out.htm", 1, "", "veskadel-cli: Bitte Dateien angeben!\n", given},
        {"--check", 2, "", usage("no data file to check"), given},
        {"-s answers.ini -n nav.txt o.htm", 2, "",
         usage("--settings and --no-settings exclude each other"), given},
        {"-V", 0, "veskadel-cli 1.0.0.0\n", "", given},
        {"--version", 0, "veskadel-cli 1.0.0.0\n", "", given},
        {"-n nav.txt -- -o", 0, "", "", "-o " + given},
        {"-n nav.txt ./-o", 0, "", "", "-o " + given},
        {"nav.txt -tmain -n out.htm", 0, "", "", given + " out.htm"},
        {"-c nav.txt", 0, "", "", given},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteBytes(dir.file("nav.txt"), "<ITEM a,|b|>\n");
        WriteBytes(dir.file("answers.ini"), "[header]\n[/header]\n");
#ifdef _WIN32
        const std::string command = "cd /d " + quote(dir.path().string()) + " && " +
                                    quote(VESKADEL_CLI) + " " + c.arguments +
                                    " > stdout.txt 2> stderr.txt";
#else
        const std::string command = "cd " + dir.path().string() + " && LC_ALL=C " + VESKADEL_CLI +
                                    " " + c.arguments + " > stdout.txt 2> stderr.txt";
#endif
        EXPECT_EQ(exitCode(std::system(command.c_str())), c.code) << c.arguments;
        // The program's text, on either stream, is text: CRLF line ends on Windows.
        const std::string out = ErrorsIn(dir.file("stdout.txt"));
        if (c.out == "usage") {
            EXPECT_EQ(out.rfind("Usage: veskadel-cli [OPTION]... DATAFILE OUTPUTFILE\n", 0), 0u)
                << c.arguments;
        } else {
            EXPECT_EQ(out, c.out) << c.arguments;
        }
        EXPECT_EQ(ErrorsIn(dir.file("stderr.txt")), c.err) << c.arguments;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        std::string files;
        for (const std::string& name : names) {
            files += (files.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(files, c.files) << c.arguments;
    }
}

// The converter speaks the language of the messages locale in force, with LANGUAGE's list
// before it, in its help, its usage errors and its findings.
TEST(CliLanguage, SpeaksTheUsersLanguage) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the user's display language, which no environment sets";
#else
    for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        const locale_t installed = ::newlocale(LC_ALL_MASK, name, locale_t(0));
        if (installed == locale_t(0)) {
            GTEST_SKIP() << "the locale " << name
                         << " is not installed (add it to /etc/locale.gen and run locale-gen)";
        }
        ::freelocale(installed);
    }
    const std::string germanUsageError = "veskadel-cli: unbekannte Option '--bogus'\n"
                                         "Weitere Informationen mit 'veskadel-cli --help'.\n";
    const std::string englishUsageError = "veskadel-cli: unknown option '--bogus'\n"
                                          "Try 'veskadel-cli --help'.\n";
    struct Case {
        std::string environment;
        std::string arguments;
        int code;
        std::string out; // its first line
        std::string err;
    };
    const Case cases[] = {
        {"LC_ALL=de_DE.UTF-8", "--bogus", 2, "", germanUsageError},
        {"LC_ALL=de_DE.UTF-8", "--help", 0,
         "Aufruf: veskadel-cli [OPTION]... DATENDATEI AUSGABEDATEI", ""},
        {"LC_ALL=de_DE.UTF-8", "--check -", 1,
         "-:1:1: warning: Zeile passt zu keiner Markierung; die Seite zeigt daf\xC3\xBCr eine "
         "leere Zeile [TV001]",
         ""},
        {"LC_ALL=en_US.UTF-8", "--bogus", 2, "", englishUsageError},
        {"LC_ALL=en_US.UTF-8", "--help", 0, "Usage: veskadel-cli [OPTION]... DATAFILE OUTPUTFILE",
         ""},
        {"LC_ALL=en_US.UTF-8", "--check -", 1,
         "-:1:1: warning: line matches no marker; the page shows an empty line for it [TV001]", ""},
        // The messages locale decides, not the others; LANGUAGE comes before it, but not
        // before the C locale.
        {"LANG=de_DE.UTF-8 LC_MESSAGES=en_US.UTF-8", "--bogus", 2, "", englishUsageError},
        {"LANG=en_US.UTF-8 LC_MESSAGES=de_DE.UTF-8", "--bogus", 2, "", germanUsageError},
        {"LANGUAGE=de LC_ALL=en_US.UTF-8", "--bogus", 2, "", germanUsageError},
        {"LANGUAGE=de:en LC_ALL=C", "--bogus", 2, "", englishUsageError},
    };
    TempDir dir;
    WriteBytes(dir.file("in.txt"), "stray\n");
    for (const Case& c : cases) {
        const std::string command = "cd " + quote(dir.path().string()) +
                                    " && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " +
                                    c.environment + " " + quote(VESKADEL_CLI) + " " + c.arguments +
                                    " < in.txt > out.txt 2> err.txt";
        EXPECT_EQ(exitCode(std::system(command.c_str())), c.code) << command;
        const std::string out = ReadBytes(dir.file("out.txt"));
        EXPECT_EQ(out.substr(0, out.find('\n')), c.out) << command;
        EXPECT_EQ(ReadBytes(dir.file("err.txt")), c.err) << command;
    }
#endif
}

// A translated help names the same options as the English one, so that what it tells
// the user to type still works.
TEST(CliLanguage, TranslatesTheHelpWithTheSameOptions) {
    auto options = [](std::string_view usage) {
        std::set<std::string> found;
        std::istringstream words{std::string(usage)};
        for (std::string word; words >> word;) {
            word = word.substr(0, word.find_first_of(",="));
            if (word.size() > 1 && word[0] == '-') {
                found.insert(word);
            }
        }
        return found;
    };
    const std::set<std::string> english = options(TextOf(Msg::CliUsage, Language::English));
    // The nine options, each spelt both ways, and the six of --check alone.
    EXPECT_EQ(english.size(), 24u);
    EXPECT_EQ(options(TextOf(Msg::CliUsage, Language::German)), english);
}

// "-?" asks for help everywhere, "/?" where the system's commands take it so (Windows);
// after "--" both are names.
TEST(CliArguments, TakesTheSystemsHelpSwitch) {
    std::ostringstream err;
    const auto slash = cli::Parse({"/?"}, err);
#ifdef _WIN32
    ASSERT_TRUE(slash.has_value());
    EXPECT_TRUE(slash->help);
#else
    EXPECT_FALSE(slash.has_value()); // one file name: a usage error
#endif
    const auto named = cli::Parse({"--", "-?", "/?"}, err);
    ASSERT_TRUE(named.has_value());
    EXPECT_FALSE(named->help);
    EXPECT_EQ(named->files, (std::vector<std::string>{"-?", "/?"}));
}

TEST(CliArguments, ReadsOptionValuesInBothSpellings) {
    std::ostringstream err;
    const auto options =
        cli::Parse({"--target=", "-H", "h.txt", "--footer=f.txt", "-sS.ini", "--", "-x", "-"}, err);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->target, std::optional<std::string>(""));
    EXPECT_EQ(options->headerFile, std::optional<std::string>("h.txt"));
    EXPECT_EQ(options->footerFile, std::optional<std::string>("f.txt"));
    EXPECT_EQ(options->settingsFile, std::optional<std::string>("S.ini"));
    EXPECT_EQ(options->files, (std::vector<std::string>{"-x", "-"}));
}

class CliRun : public ::testing::Test {
  protected:
    TempDir dir;
    std::string header = dir.file("header.txt");
    std::string footer = dir.file("footer.txt");
    void SetUp() override {
        WriteBytes(header, "<HTML><BODY>\n");
        WriteBytes(footer, "</BODY></HTML>");
    }
    std::string parts() const { return "--header " + header + " --footer " + footer + " "; }
};

TEST_F(CliRun, ConvertsTheBundledExample) {
    const std::string out = dir.file("navigation.htm");
    ASSERT_EQ(shell(parts() + EXAMPLE_DATA " " + out), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(TEST_DATA_DIR "/navigation.htm"));
}

TEST_F(CliRun, WritesAnEmptyTargetWhenAskedFor) {
    WriteBytes(dir.file("d.txt"), "<ITEM a,|b|>\n");
    ASSERT_EQ(shell("--target= " + parts() + dir.file("d.txt") + " " + dir.file("o.htm")), 0);
    EXPECT_NE(ReadBytes(dir.file("o.htm")).find("<A HREF=\"b\" TARGET=\"\">a</A>"),
              std::string::npos);
}

TEST_F(CliRun, PipesGiveTheSameBytesAsFiles) {
    std::mt19937 random(20261215);
    const char alphabet[] = "<ITEM MENU SHOW /> |,=*\r\n\0abc\xE4";
    std::string data;
    for (int i = 0; i < 1000000; ++i) {
        data += alphabet[random() % (sizeof alphabet - 1)];
    }
    WriteBytes(dir.file("random.txt"), data);
    ASSERT_EQ(shell(parts() + dir.file("random.txt") + " " + dir.file("files.htm")), 0);
    ASSERT_EQ(shell(parts() + "- - < " + dir.file("random.txt") + " > " + dir.file("pipes.htm")),
              0);
    EXPECT_EQ(ReadBytes(dir.file("pipes.htm")), ReadBytes(dir.file("files.htm")));
    EXPECT_FALSE(ReadBytes(dir.file("files.htm")).empty());
}

TEST_F(CliRun, ReportsAFailureOnStandardError) {
#ifdef _WIN32
    GTEST_SKIP() << "the system's reasons and /dev/full are POSIX's";
#else
    const std::string err = dir.file("err.txt");
    EXPECT_EQ(shell("--target x " + parts() + "nav-missing.txt out.htm 2> " + err), 1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei nav-missing.txt kann nicht ge\xC3\xB6"
                             "ffnet werden: No such file or directory\n");
    EXPECT_EQ(shell(parts() + EXAMPLE_DATA " /dev/full 2> " + err), 1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Stream-Write-Fehler: No space left on device\n");
#endif
}

// A data source that cannot be read to its end fails the run, and the old page stays.
TEST_F(CliRun, FailsOnReadErrorsAndKeepsTheOldPage) {
#ifdef _WIN32
    GTEST_SKIP() << "/proc is Linux";
#else
    const std::string page = dir.file("good.htm");
    WriteBytes(page, "good page");
    const std::string err = dir.file("err.txt");
    const std::pair<std::string, std::string> cases[] = {
        {"/proc/self/mem " + page, "Datei /proc/self/mem kann nicht ge\xC3\xB6"
                                   "ffnet werden: Input/output error"},
        {"- " + page + " < " + dir.path().string(), "Datei - kann nicht ge\xC3\xB6"
                                                    "ffnet werden: Is a directory"},
        {std::string("--header /proc/self/mem " EXAMPLE_DATA " ") + page,
         "Datei /proc/self/mem kann nicht ge\xC3\xB6"
         "ffnet werden: Input/output error"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(shell(arguments + " 2> " + err), 1) << arguments;
        EXPECT_EQ(ErrorsIn(err), "veskadel-cli: " + message + "\n");
        EXPECT_EQ(ReadBytes(page), "good page");
    }
    EXPECT_EQ(dir.entryCount(), 4u);
#endif
}

TEST_F(CliRun, WritesAPipeOnlyWhenItHasAReader) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes are POSIX";
#else
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string err = dir.file("err.txt");
    // Bounded, so that a run that waits for a reader fails the test instead of hanging it.
    const std::string alone = "LC_ALL=C timeout 20 " + std::string(VESKADEL_CLI) + " --target x " +
                              parts() + EXAMPLE_DATA " " + fifo + " 2> " + err;
    EXPECT_EQ(exitCode(std::system(alone.c_str())), 1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei " + fifo +
                                 " kann nicht erstellt werden: No such device or address\n");
    // With a reader there, the page goes through the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(shell(parts() + EXAMPLE_DATA " " + fifo), 0);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reader);
    EXPECT_EQ(received, ReadBytes(TEST_DATA_DIR "/navigation.htm"));
#endif
}

// A file size limit (ulimit -f) fails the write with a message, as a full disk does, and
// leaves the old page and no temporary file.
TEST_F(CliRun, ReportsTheFileSizeLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "file size limits are POSIX";
#else
    std::string lines;
    while (lines.size() < (3 << 20)) {
        lines += "<ITEM An entry with a label,|pages/entry.html|>\n";
    }
    WriteBytes(dir.file("nav.txt"), lines);
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    const std::string err = dir.file("err.txt");
    std::signal(SIGXFSZ, SIG_DFL); // as a shell hands it on
    EXPECT_EQ(exitCode(std::system(("ulimit -f 1024; LC_ALL=C " + std::string(VESKADEL_CLI) + " " +
                                    parts() + dir.file("nav.txt") + " " + page + " 2> " + err)
                                       .c_str())),
              1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Stream-Write-Fehler: File too large\n");
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(dir.entryCount(), 5u); // header, footer, data, page and the message
#endif
}

// However the page names its own data file, the converter refuses before writing.
TEST_F(CliRun, RefusesToWriteThePageOverItsDataFile) {
#ifdef _WIN32
    GTEST_SKIP() << "links and the system's reasons are POSIX's here";
#else
    const std::string data = dir.file("nav.txt");
    const std::string text = "<ITEM Home,|index.html|>\n";
    WriteBytes(data, text);
    std::filesystem::create_hard_link(data, dir.file("hard.txt"));
    std::filesystem::create_symlink("nav.txt", dir.file("soft.txt"));
    const std::string err = dir.file("err.txt");
    for (const std::string& name : {data, dir.file("hard.txt"), dir.file("soft.txt")}) {
        EXPECT_EQ(shell(parts() + data + " " + name + " 2> " + err), 1) << name;
        EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei " + name +
                                     " kann nicht erstellt werden: it is the data file\n");
        EXPECT_EQ(ReadBytes(data), text) << name;
    }
#endif
}

// The settings a run reads, and those the window keeps, are never replaced by a page.
TEST_F(CliRun, RefusesToWriteThePageOverASettingsFile) {
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM Home,|index.html|>\n");
    const std::string settings = dir.file("site.ini");
    const std::string stored = "[header]\r\n<P>kept</P>\r\n[/header]\r\n";
    WriteBytes(settings, stored);
    const std::string program = std::filesystem::path(VESKADEL_CLI).parent_path().string();
    const std::string windows = program + "/veskadel.ini";
    const bool windowsExisted = std::filesystem::exists(windows);
    const std::string err = dir.file("err.txt");
    const std::pair<std::string, std::string> cases[] = {
        {"--settings " + settings + " ", settings},
        {"--settings " + settings + " ", dir.path().string() + "/./site.ini"},
        {"--no-settings ", windows},
        {"", program + "/../bin/veskadel.ini"},
    };
    for (const auto& [options, page] : cases) {
        EXPECT_EQ(shell(options + data + " " + quote(page) + " 2> " + err), 1) << page;
        EXPECT_EQ(ErrorsIn(err).rfind("veskadel-cli: Datei " + page + " kann nicht erstellt", 0),
                  0u)
            << ErrorsIn(err);
        EXPECT_EQ(ReadBytes(settings), stored);
        EXPECT_EQ(std::filesystem::exists(windows), windowsExisted);
    }
}

// The settings file a run reads and its data file are known by what they are, not by
// their names: every way the page can reach them, a name, another name, a descriptor
// the shell opened on them or standard output appended to them, is refused before
// anything is written.
TEST_F(CliRun, RefusesEveryFormOfThePageThatIsTheSettingsOrTheDataFile) {
#ifdef _WIN32
    GTEST_SKIP() << "descriptor names and the shell's redirections are POSIX's here";
#else
    const std::string data = dir.file("nav.txt");
    const std::string settings = dir.file("site.ini");
    const std::string dataText = "<ITEM Home,|index.html|>\n";
    const std::string settingsText = "[header]\r\n<P>kept</P>\r\n[/header]\r\n";
    const std::string err = dir.file("err.txt");
    struct Form {
        const char* page;        // the page's argument; FILE, LINK and SOFT name the file
        const char* redirection; // what the shell opens, FILE naming the file
    };
    const Form forms[] = {
        {"FILE", ""},
        {"LINK", ""},
        {"SOFT", ""},
        {"/dev/fd/5", "5<> FILE"},
        {"/proc/self/fd/5", "5<> FILE"},
        {"/dev/stdout", ">> FILE"},
        {"-", ">> FILE"},
        {"-", "1<> FILE"},
    };
    for (const bool ofSettings : {true, false}) {
        const std::string file = ofSettings ? settings : data;
        const std::string reason = ofSettings ? "it is the settings file" : "it is the data file";
        for (const Form& form : forms) {
            WriteBytes(data, dataText);
            WriteBytes(settings, settingsText);
            std::filesystem::remove(dir.file("link"));
            std::filesystem::remove(dir.file("soft"));
            std::filesystem::create_hard_link(file, dir.file("link"));
            std::filesystem::create_symlink(file, dir.file("soft"));
            auto named = [&](std::string text) {
                for (const auto& [word, path] : {std::pair<std::string, std::string>{"FILE", file},
                                                 {"LINK", dir.file("link")},
                                                 {"SOFT", dir.file("soft")}}) {
                    if (const auto at = text.find(word); at != std::string::npos) {
                        text.replace(at, word.size(), path);
                    }
                }
                return text;
            };
            const std::string page = named(form.page);
            const std::string what = std::string(ofSettings ? "settings, " : "data, ") + form.page +
                                     " " + form.redirection;
            EXPECT_EQ(shell("--settings " + settings + " " + data + " " + page + " " +
                            named(form.redirection) + " 2> " + err),
                      1)
                << what;
            EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei " + page +
                                         " kann nicht erstellt werden: " + reason + "\n")
                << what;
            EXPECT_EQ(ReadBytes(data), dataText) << what;
            EXPECT_EQ(ReadBytes(settings), settingsText) << what;
        }
    }
#endif
}

// Output that cannot be written fails the run, even that of --help.
TEST_F(CliRun, FailsWhenItsOwnOutputCannotBeWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is POSIX";
#else
    const std::string err = dir.file("err.txt");
    EXPECT_EQ(shell("--help > /dev/full 2> " + err), 1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: write error: No space left on device\n");
    EXPECT_EQ(shell("--version > /dev/null"), 0);
#endif
}

// Interrupted while it writes, the converter removes what it made and leaves the old
// page whole; even a kill leaves no temporary file, because it never had a name.
TEST_F(CliRun, LeavesNothingBehindWhenInterrupted) {
#ifdef _WIN32
    GTEST_SKIP() << "signals and /proc are POSIX";
#else
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    ::chmod(page.c_str(), 0640);
    std::string lines;
    for (int i = 0; i < 40000; ++i) {
        lines += "<ITEM An entry with a label,|pages/entry.html|>\n";
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
        Child child({"--header", header, "--footer", footer, "-", page});
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(::write(child.in, lines.data(), lines.size()),
                  static_cast<ssize_t>(lines.size()));
        // The data stays open; wait until the page is being written.
        std::vector<std::string> unnamed;
        for (int i = 0; i < 200 && unnamed.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            unnamed = UnnamedFilesOf(std::to_string(child.pid), dir.path());
        }
        ASSERT_EQ(unnamed.size(), 1u) << "signal " << signal;
        struct stat st {};
        ASSERT_EQ(::stat(unnamed[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ::kill(child.pid, signal);
        EXPECT_EQ(child.wait(), signal == SIGKILL ? 1000 + SIGKILL : 128 + signal);
        EXPECT_EQ(ReadBytes(page), "old page");
        EXPECT_EQ(dir.entryCount(), 3u) << "signal " << signal;
    }
    EXPECT_EQ(shell(parts() + EXAMPLE_DATA + " " + page), 0);
    struct stat st {};
    ::stat(page.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

TEST_F(CliRun, TakesHeaderAndFooterFromTheSettingsAskedFor) {
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM a,|b|>\n");
    const std::string ini = dir.file("site.ini");
    WriteBytes(ini,
               "[header]\r\n<P>site</P>\r\n[/header]\r\n[footer]\r\n<P>end</P>\r\n[/footer]\r\n");
    const std::string page = dir.file("o.htm");
    const std::string item = "<LI><A HREF=\"b\">a</A></LI>\r\n";
    ASSERT_EQ(shell("--settings " + ini + " " + data + " " + page), 0);
    EXPECT_EQ(ReadBytes(page), "<P>site</P>\r\n<UL>\r\n" + item + "</UL>\r\n<P>end</P>\r\n");
    ASSERT_EQ(shell("-s " + ini + " --footer " + footer + " " + data + " " + page), 0);
    EXPECT_EQ(ReadBytes(page), "<P>site</P>\r\n<UL>\r\n" + item + "</UL>\r\n</BODY></HTML>\r\n");
    ASSERT_EQ(shell("--no-settings " + data + " " + page), 0);
    EXPECT_EQ(ReadBytes(page), "<HTML>\r\n<HEAD>\r\n<TITLE>Tarvanel Navigation</TITLE>\r\n"
                               "</HEAD>\r\n<BODY>\r\n<UL>\r\n" +
                                   item + "</UL>\r\n</BODY>\r\n</HTML>\r\n");
#ifndef _WIN32 // the system's reason differs
    const std::string err = dir.file("err.txt");
    EXPECT_EQ(shell("--settings " + dir.file("none.ini") + " " + data + " " + page + " 2> " + err),
              1);
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei " + dir.file("none.ini") +
                                 " kann nicht ge\xC3\xB6"
                                 "ffnet werden: No such file or directory\n");
#endif
}

// --verbose names the file the header and footer came from, of every kind of source, and
// how the page went; a portable copy reads the settings beside itself, and one whose
// folder its user cannot write reads them from the user's folder.
TEST_F(CliRun, TellsWhereTheHeaderCameFromAndHowThePageWent) {
#ifdef _WIN32
    GTEST_SKIP() << "the copies are run through a POSIX shell";
#else
    const std::string copy = dir.file("copy");
    const std::string home = dir.file("home");
    std::filesystem::create_directories(copy);
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(VESKADEL_CLI, copy + "/veskadel-cli");
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM a,|b|>\n");
    const std::string page = dir.file("o.htm");
    const std::string site = dir.file("site.ini");
    WriteBytes(site, "[header]\n<TITLE>site</TITLE>\n[/header]\n");
    const std::string beside = copy + "/veskadel.ini";
    const std::string perUser = home + "/.config/tarvanel/veskadel.ini";
    auto run = [&](const std::string& arguments) {
        const std::string err = dir.file("err.txt");
        const std::string command = "env -u XDG_CONFIG_HOME HOME=" + home + " LC_ALL=C " + copy +
                                    "/veskadel-cli -v " + arguments + " 2> " + err;
        EXPECT_EQ(exitCode(std::system(command.c_str())), 0) << arguments;
        return ErrorsIn(err);
    };
    const std::string cli = "veskadel-cli: ";
    const struct {
        std::string arguments, said;
    } cases[] = {
        {data + " " + page, cli + "built-in header and footer: no settings file " + beside + "\n" +
                                cli + "created " + page + "\n"},
        {"-n " + data + " " + page,
         cli + "built-in header and footer (--no-settings)\n" + cli + "replaced " + page + "\n"},
        {"-s " + site + " " + data + " -", cli + "header and footer from the settings file " +
                                               site + "\n" + cli + "wrote - as a stream\n"},
        {"-H " + header + " -F " + footer + " " + data + " " + page,
         cli + "header from " + header + "\n" + cli + "footer from " + footer + "\n" + cli +
             "replaced " + page + "\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments + " > /dev/null"), c.said) << c.arguments;
    }
    // The window's settings beside the portable copy: said, and in the page.
    WriteBytes(beside, "[header]\r\n<TITLE>typed last week</TITLE>\r\n[/header]\r\n");
    EXPECT_EQ(run(data + " " + page), cli + "header and footer from the settings file " + beside +
                                          "\n" + cli + "replaced " + page + "\n");
    EXPECT_EQ(ReadBytes(page).rfind("<TITLE>typed last week</TITLE>\r\n", 0), 0u);
    if (::geteuid() != 0) {
        // A folder its user cannot write: the user's own settings.
        std::filesystem::create_directories(home + "/.config/tarvanel");
        WriteBytes(perUser, "[header]\r\n<TITLE>mine</TITLE>\r\n[/header]\r\n");
        std::filesystem::permissions(copy, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
        EXPECT_EQ(run(data + " " + page), cli + "header and footer from the settings file " +
                                              perUser + "\n" + cli + "replaced " + page + "\n");
        EXPECT_EQ(ReadBytes(page).rfind("<TITLE>mine</TITLE>\r\n", 0), 0u);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    }
#endif
}

// Data read from pipes and devices by name, and pages written to the descriptors that
// the shell set up, give the same page as files do.
TEST_F(CliRun, ReadsAndWritesWhatAShellHandsIt) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell, pipes by name and /dev";
#else
    const std::string expected = ReadBytes(TEST_DATA_DIR "/navigation.htm");
    const std::string page = dir.file("page.htm");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cli = std::string("LC_ALL=C timeout 20 ") + VESKADEL_CLI + " " + parts();
    const std::string commands[] = {
        "bash -c '" + cli + "<(cat " EXAMPLE_DATA ") " + page + "'",
        "cat " EXAMPLE_DATA " | " + cli + "/dev/stdin " + page,
        "(cat " EXAMPLE_DATA " > " + fifo + " &) ; " + cli + fifo + " " + page,
        cli + EXAMPLE_DATA " /dev/stdout | cat > " + page,
        cli + EXAMPLE_DATA " /dev/stdout > " + page,
        cli + EXAMPLE_DATA " /dev/stderr 2> " + page,
        cli + EXAMPLE_DATA " /dev/fd/7 7> " + page,
    };
    for (const std::string& command : commands) {
        std::filesystem::remove(page);
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 0) << command;
        EXPECT_EQ(ReadBytes(page), expected) << command;
    }
    EXPECT_EQ(dir.entryCount(), 4u);
#endif
}

TEST_F(CliRun, StopsQuietlyWhenItsReaderGoesAway) {
#ifdef _WIN32
    GTEST_SKIP() << "SIGPIPE is POSIX";
#else
    std::string lines;
    for (int i = 0; i < 200000; ++i) {
        lines += "<ITEM An entry,|entry.html|>\n";
    }
    WriteBytes(dir.file("big.txt"), lines);
    const std::string err = dir.file("err.txt");
    const std::string command = "bash -c '" + std::string(VESKADEL_CLI) + " " + parts() +
                                dir.file("big.txt") + " - 2> " + err +
                                " | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    EXPECT_EQ(ErrorsIn(err), "");
#endif
}

TEST_F(CliRun, ReportsEachFindingAsSoonAsItIsFound) {
#ifdef _WIN32
    GTEST_SKIP() << "the pipes are set up with fork";
#else
    // The page's encoding is known once its first 1,024 bytes are.
    Child child({"--check", "-"}, 1);
    ASSERT_GT(child.pid, 0);
    const std::string lines = "stray\n" + std::string(1100, '\n');
    ASSERT_EQ(::write(child.in, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_EQ(
        child.firstLine(),
        "-:1:1: warning: line matches no marker; the page shows an empty line for it [TV001]");
    child.closeInput();
    EXPECT_EQ(child.wait(), 1);
#endif
}

TEST_F(CliRun, SaysSoWhenMemoryRunsOut) {
#ifdef _WIN32
    GTEST_SKIP() << "the memory limit (ulimit -v) is POSIX";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    const std::string data = dir.file("long.txt");
    WriteBytes(data, "<ITEM " + std::string(200 << 20, 'x') + ",|a|>\n");
    // A line of references, every byte of which its findings can depend on, is one
    // that --check keeps whole.
    const std::string references = dir.file("references.txt");
    WriteBytes(references, "<ITEM " + std::string(200 << 20, '&') + ",|a|>\n");
    const std::string err = dir.file("err.txt");
    for (const std::string& arguments :
         {"--check " + references,
          // A data line of any length converts in flat memory; a header is held whole.
          "--header " + data + " --footer " + footer + " " + EXAMPLE_DATA + " " +
              dir.file("o.htm")}) {
        const std::string command = "ulimit -v 300000; LC_ALL=C " + std::string(VESKADEL_CLI) +
                                    " " + arguments + " 2> " + err;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
        EXPECT_EQ(ErrorsIn(err), "veskadel-cli: out of memory\n") << arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.htm")));
    // A long line of plain text is checked within a quarter of its own size.
    const std::string command = "ulimit -v 50000; LC_ALL=C " + std::string(VESKADEL_CLI) +
                                " --check " + data + " 2> " + err;
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ErrorsIn(err), "");
#endif
#endif
}

// Findings go to standard output as compilers print them, errors to standard error.
TEST_F(CliRun, ChecksDataFilesCompilerStyle) {
    const std::string bad = dir.file("bad.txt");
    WriteBytes(bad, "<MENU A,|*|>\nstray\n");
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    const std::string redirect = " > " + out + " 2> " + err;
    // The example's comment line is harmless: a note, which fails nothing.
    EXPECT_EQ(shell(std::string("--check " EXAMPLE_DATA) + redirect), 0);
    EXPECT_EQ(ErrorsIn(out), std::string(EXAMPLE_DATA) +
                                 ":10:1: note: comment line; the page shows an empty line for "
                                 "it [TV003]\n");
    EXPECT_EQ(shell("--check " + bad + redirect), 1);
    EXPECT_EQ(ErrorsIn(out),
              bad +
                  ":2:1: warning: line matches no marker; the page shows an empty line for it "
                  "[TV001]\n" +
                  bad + ":1:1: warning: heading menu is never closed by </MENU> [TV016]\n");
    const std::string cut = dir.file("cut.txt");
    WriteBytes(cut, std::string("<ITEM a,|b|>\n<ITEM c,|d|>\0<ITEM lost,|l|>\n", 42));
    EXPECT_EQ(shell("--check " + cut + redirect), 1);
    EXPECT_EQ(ErrorsIn(out),
              cut + ":2:1: warning: a NUL byte ends the data here; the page ignores the 16 bytes "
                    "after it [TV030]\n");
    // What is about the page as a whole has no line number.
    const std::string header = dir.file("head.txt");
    WriteBytes(header, "<TITLE>\xC3\x9C"
                       "bersicht</TITLE>\n");
    EXPECT_EQ(shell("--no-settings --header " + header + " --check " + cut + redirect), 1);
    EXPECT_EQ(ErrorsIn(out).rfind(cut + ": error: header line 1 holds UTF-8 text", 0), 0u)
        << ErrorsIn(out);
    // The frame name is judged where the first link gets it.
    WriteBytes(dir.file("good.txt"), "\n<ITEM a,|b|>\n");
    std::ostringstream findings;
    std::ostringstream errors;
    EXPECT_EQ(cli::Run({"--no-settings", "--target", "a\"b", "--check", dir.file("good.txt")},
                       findings, errors),
              1);
    EXPECT_EQ(findings.str(), dir.file("good.txt") +
                                  ":2:1: error: target: a '\"' ends the frame name early; name "
                                  "the frame without one [TV104]\n");
    EXPECT_EQ(shell("--check " + dir.file("good.txt") + redirect), 0);
    EXPECT_EQ(ErrorsIn(out), "");
    EXPECT_EQ(ErrorsIn(err), "");
#ifndef _WIN32 // the system's reason differs
    EXPECT_EQ(shell("--check " + dir.file("good.txt") + " " + dir.file("none.txt") + redirect), 2);
    EXPECT_EQ(ErrorsIn(out), "");
    EXPECT_EQ(ErrorsIn(err), "veskadel-cli: Datei " + dir.file("none.txt") +
                                 " kann nicht ge\xC3\xB6"
                                 "ffnet werden: No such file or directory\n");
#endif
}

// Which findings are reported and which fail the check: the codes each run prints, and
// its exit status.
TEST_F(CliRun, ChoosesTheRulesAndTheSeverityThatFails) {
    const std::string data = dir.file("mixed.txt");
    // A note, a warning and an error.
    WriteBytes(data, "# Stand Mai\n<ITEM Dr. Schmidt, Peter,|a.htm|>\n<ITEM a<b>,|b.htm|>\n");
    const std::string out = dir.file("out.txt");
    struct Case {
        std::string options;
        int code;
        std::string codes;
    };
    const Case cases[] = {
        {"", 1, "TV003 TV020 TV102"},
        {"--fail-on=error", 1, "TV003 TV020 TV102"},
        {"--fail-on=error --ignore=TV102", 0, "TV003 TV020"},
        {"--fail-on=never", 0, "TV003 TV020 TV102"},
        {"--ignore=TV020,tv102", 0, "TV003"},
        {"--fail-on=note --ignore=TV020,tv102", 1, "TV003"},
        {"--select=TV020", 1, "TV020"},
        {"--select=TV020 --select=TV003", 1, "TV003 TV020"},
        {"--ignore=TV020 --select=TV020,TV102", 1, "TV102"},
        {"--select TV003", 0, "TV003"},
        {"--ignore=TV999", 2, ""},
        {"--select=", 0, ""},
        {"--fail-on=warn", 2, ""},
        {"--format=xml", 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell("--no-settings --check " + c.options + " " + data + " > " + out + " 2> " +
                        dir.file("err.txt")),
                  c.code)
            << c.options;
        std::string codes;
        std::istringstream lines(ErrorsIn(out));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t open = line.rfind('[');
            codes += (codes.empty() ? "" : " ") + line.substr(open + 1, line.size() - open - 2);
        }
        EXPECT_EQ(codes, c.codes) << c.options;
    }
}

// Every rule is explained on the command line and has its section in docs/checking.md.
TEST_F(CliRun, ExplainsEveryRuleAsItsSectionDoes) {
    const std::string example = EXAMPLE_DATA;
    const std::string docs =
        ReadBytes(example.substr(0, example.rfind("examples/navigation.txt")) + "docs/checking.md");
    const std::string out = dir.file("out.txt");
    for (const RuleInfo& rule : Rules()) {
        const std::string code(rule.code);
        EXPECT_NE(docs.find("\n## " + code + "\n"), std::string::npos) << code;
        ASSERT_EQ(shell("--explain " + code + " > " + out), 0) << code;
        const std::string text = ErrorsIn(out);
        EXPECT_EQ(text.rfind(code + ": " + std::string(TextOf(rule.title, Language::English)), 0),
                  0u)
            << text;
        EXPECT_NE(text.find(std::string(TextOf(rule.explanation, Language::English))),
                  std::string::npos)
            << code;
    }
    EXPECT_EQ(shell("--explain=TV000 > " + out + " 2> " + dir.file("err.txt")), 2);
}

// One command builds the page and gates on its data: the page is written whatever the
// findings, which go to standard error, and the exit status follows --fail-on.
TEST_F(CliRun, ChecksTheDataWhileConverting) {
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM Home,|index.htm|,_top>\n");
    const std::string page = dir.file("nav.htm");
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    const std::string redirect = " > " + out + " 2> " + err;
    EXPECT_EQ(shell(parts() + "--checked " + data + " " + page + redirect), 1);
    EXPECT_NE(ReadBytes(page).find("<LI><A HREF=\"index.htm\">Home</A></LI>"), std::string::npos);
    EXPECT_EQ(ErrorsIn(out), "");
    EXPECT_EQ(ErrorsIn(err), data + ":1:23: warning: the page drops \",_top\" after the address; "
                                    "delete it (--target gives every link a frame) [TV023]\n");
    std::filesystem::remove(page);
    EXPECT_EQ(
        shell(parts() + "--checked --fail-on=error --format=json " + data + " " + page + redirect),
        0);
    EXPECT_TRUE(std::filesystem::exists(page));
    EXPECT_EQ(ErrorsIn(err).rfind("{\"file\":", 0), 0u) << ErrorsIn(err);
    // Standard input cannot be read twice.
    EXPECT_EQ(shell(parts() + "--checked - " + page + " < " + data + redirect), 2);
}

TEST_F(CliRun, ChecksHostileDataFilesWithoutWritingAnything) {
    std::mt19937 random(5);
    std::string garbage(1 << 20, ' ');
    for (char& c : garbage) {
        c = static_cast<char>(random() % 256);
    }
    struct Case {
        const char* name;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"garbage.bin", garbage, 1},
        {"nuls.txt", std::string(1 << 20, '\0'), 1},
        {"crs.txt", std::string(1 << 20, '\r'), 0},
        {"one-line.txt", std::string(20 << 20, 'y'), 1},
    };
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        WriteBytes(path, c.text);
        EXPECT_EQ(shell("--check " + path + " > " + out + " 2> " + err), c.code) << c.name;
        EXPECT_EQ(ReadBytes(err), "") << c.name;
        std::istringstream reports(ErrorsIn(out));
        for (std::string report; std::getline(reports, report);) {
            ASSERT_EQ(report.rfind(path + ":", 0), 0u) << c.name << ": " << report;
        }
    }
}

TEST_F(CliRun, ConvertsBetweenPathsWithBlanksAndNonAsciiCharacters) {
    const std::string data = dir.file("Navigation \xC3\xBC\xE6\x97\xA5.txt");
    const std::string page = dir.file("Seite \xC3\xA9.htm");
    WriteBytes(data, "<ITEM Start,|index.html|>\n");
    ASSERT_EQ(shell(parts() + quote(data) + " " + quote(page)), 0);
    EXPECT_NE(ReadBytes(page).find("<LI><A HREF=\"index.html\">Start</A></LI>"), std::string::npos);
}

// Names with control characters are quoted as coreutils quotes them, so that a message
// stays on one line and a terminal shows the name instead of obeying it.
TEST(ShownNames, QuoteControlCharactersAsCoreutilsDoes) {
    const std::string names[] = {"\x1b[31mred.txt", "a\nb.txt",  "tab\there",   "end\n", "\r\n",
                                 "it's\x7f",        "\x01\x02x", "bell\a\b\f\v"};
    for (const std::string& name : names) {
        EXPECT_NE(cli::ShownName(name).find('\''), std::string::npos) << name;
        EXPECT_EQ(cli::ShownName(name).find_first_of("\n\r\x1b"), std::string::npos) << name;
    }
    for (const std::string name : {"plain.txt", "with blank.txt", "\xC3\xBC.txt", ""}) {
        EXPECT_EQ(cli::ShownName(name), name);
    }
    EXPECT_EQ(cli::ShownName("-x", cli::Quoting::Always), "'-x'");
#ifdef _WIN32
    GTEST_SKIP() << "coreutils' ls, the judge, and such names are Linux's";
#else
    TempDir dir;
    const std::string listed = dir.file("listed.txt");
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Each name alone in a folder, so that ls finds it without a shell's quoting.
        const std::string folder = dir.file(std::to_string(i));
        std::filesystem::create_directory(folder);
        WriteBytes(folder + "/" + names[i], "");
        const std::string command = "cd " + quote(folder) +
                                    " && LC_ALL=C ls --quoting-style=shell-escape-always > " +
                                    quote(listed);
        ASSERT_EQ(std::system(command.c_str()), 0) << names[i];
        std::string shown = ReadBytes(listed);
        ASSERT_FALSE(shown.empty());
        shown.pop_back();
        // ls quotes a name with a single quote in it its own way; the shell reads both
        // back as the name.
        if (names[i].find('\'') == std::string::npos) {
            EXPECT_EQ(cli::ShownName(names[i]), shown);
        }
        const std::string script = dir.file("echo.sh");
        WriteBytes(script, "printf %s " + cli::ShownName(names[i]) + " > " + quote(listed) + "\n");
        ASSERT_EQ(std::system(("bash " + quote(script)).c_str()), 0) << names[i];
        EXPECT_EQ(ReadBytes(listed), names[i]);
    }
#endif
}

TEST(CliArguments, TakesTheTreePageOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string err; // empty: taken
    };
    const Case cases[] = {
        {{"--page=tree", "--open=a.htm", "--encoding=UTF-8", "d", "o"}, ""},
        {{"--page", "list", "d", "o"}, ""},
        {{"--page=tree", "--open-all", "--encoding", "windows-1252", "d", "o"}, ""},
        {{"--page=tre", "d", "o"}, "unknown kind of page 'tre' (list or tree)"},
        {{"--page=tree", "--encoding=utf-16", "d", "o"},
         "unknown encoding 'utf-16' (utf-8 or windows-1252)"},
        {{"--open=a", "d", "o"}, "--open applies to --page=tree only"},
        {{"--page=list", "--open-all", "d", "o"}, "--open-all applies to --page=tree only"},
        {{"--encoding=utf-8", "d", "o"}, "--encoding applies to --page=tree only"},
        {{"--page=tree", "d"}, "expected DATAFILE and OUTPUTFILE"},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        const auto options = cli::Parse(c.args, err);
        EXPECT_EQ(options.has_value(), c.err.empty()) << c.args[0];
        if (!c.err.empty()) {
            EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "veskadel-cli: " + c.err);
        }
    }
    std::ostringstream err;
    const auto tree = cli::Parse({"--page=tree", "-t", "f\xC3\xA9", "d", "o"}, err);
    ASSERT_TRUE(tree.has_value());
    EXPECT_TRUE(tree->treePage);
    // The tree page is UTF-8: the frame name goes as given.
    EXPECT_EQ(tree->target, std::optional<std::string>("f\xC3\xA9"));
}

// The help names the tree page's options in both languages alike.
TEST(CliLanguage, NamesTheTreePageOptionsInBothLanguages) {
    for (const Language language : {Language::English, Language::German}) {
        const std::string_view usage = TextOf(Msg::CliUsageTreePage, language);
        for (const char* option : {"--page=", "--open=", "--open-all", "--encoding="}) {
            EXPECT_NE(usage.find(option), std::string_view::npos) << option;
        }
    }
}

TEST_F(CliRun, WritesTheTreePageWithItsOwnHeaderAndFooter) {
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<MENU M,|*|>\n<ITEM a,|a.htm|>\n</MENU>\n");
    const std::string page = dir.file("o.htm");
    const std::string ini = dir.file("site.ini");
    WriteBytes(ini,
               "[header]\r\n<P>site</P>\r\n[/header]\r\n[footer]\r\n<P>end</P>\r\n[/footer]\r\n");
    const std::string tree = "<nav class=\"tree\" aria-label=\"Navigation\">\r\n"
                             "<ul class=\"tree-root\">\r\n"
                             "<li class=\"tree-branch\"><details><summary>M</summary>\r\n<ul>\r\n"
                             "<li><a href=\"a.htm\">a</a></li>\r\n"
                             "</ul>\r\n</details></li>\r\n</ul>\r\n</nav>\r\n";
    auto run = [&](std::vector<std::string> args) {
        args.push_back(data);
        args.push_back(page);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::Run(args, out, err), 0) << err.str();
        return ReadBytes(page);
    };
    // Its own pair, not the window's settings, which are written for the list page.
    const std::string own = run({"--page=tree"});
    EXPECT_EQ(own.rfind("<!DOCTYPE html>\r\n<html lang=\"", 0), 0u) << own;
    EXPECT_NE(own.find("<meta charset=\"utf-8\">\r\n"), std::string::npos);
    EXPECT_NE(own.find("\r\n<body>\r\n" + tree + "</body>\r\n</html>\r\n"), std::string::npos);
    EXPECT_EQ(run({"--page=tree", "--no-settings"}), own);
    EXPECT_EQ(run({"--page=tree", "-s", ini}), "<P>site</P>\r\n" + tree + "<P>end</P>\r\n");
    EXPECT_EQ(run({"--page=tree", "-H", header, "-F", footer}),
              "<HTML><BODY>\r\n" + tree + "</BODY></HTML>\r\n");
    EXPECT_EQ(run({"--page=tree", "-s", ini, "-F", footer}),
              "<P>site</P>\r\n" + tree + "</BODY></HTML>\r\n");
    // The list page stays the list page.
    EXPECT_EQ(run({"--page=list", "-s", ini}), run({"-s", ini}));
    EXPECT_EQ(run({"-s", ini}).substr(0, 20), "<P>site</P>\r\n<UL>\r\n<");
}

// Data that can be read only once (a pipe, standard input) gives the tree page a file
// of the same bytes gives, the encoding and the open branches found from all of it.
TEST_F(CliRun, WritesTheSameTreePageFromPipesAsFromFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a POSIX shell and pipes";
#else
    const std::string cli =
        std::string("LC_ALL=C timeout 20 ") + VESKADEL_CLI + " --page=tree --open=x.htm -t f ";
    for (const std::string& bytes :
         {std::string("<MENU \xC3\xA9,|*|>\n<ITEM a,|x.htm|>\n</MENU>\n"),
          std::string("<MENU \xC3\xA9,|*|>\n<ITEM a,|x.htm|>\n</MENU>\n<ITEM \xE9,|y|>\n")}) {
        const std::string data = dir.file("nav.txt");
        WriteBytes(data, bytes);
        ASSERT_EQ(std::system((cli + data + " " + dir.file("file.htm")).c_str()), 0);
        const std::string expected = ReadBytes(dir.file("file.htm"));
        EXPECT_NE(expected.find("<details open>"), std::string::npos);
        for (const std::string& command :
             {cli + "- " + dir.file("pipe.htm") + " < " + data,
              "cat " + data + " | " + cli + "- " + dir.file("pipe.htm"),
              "bash -c '" + cli + "<(cat " + data + ") " + dir.file("pipe.htm") + "'"}) {
            ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
            EXPECT_EQ(ReadBytes(dir.file("pipe.htm")), expected) << command;
        }
    }
#endif
}

// What comes from a pipe waits for the second pass in a file, not in memory: under an
// address space far smaller than the data, every line reaches the page, and nothing of
// the copy is left in the temporary folder, whether the page was written or not.
TEST_F(CliRun, KeepsMemoryFlatForTreePagesFromPipes) {
#ifdef _WIN32
    GTEST_SKIP() << "the memory limit (ulimit -v) is POSIX";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    const std::string spool = dir.file("spool");
    std::filesystem::create_directory(spool);
    const std::string err = dir.file("err.txt");
    const std::string exit = dir.file("exit.txt");
    // Four million lines, 68 MB, against an address space of 100 MB; one arena of the C
    // library's, so that its spares for each thread do not count.
    const long lines = 4000000;
    const auto run = [&](long count, const std::string& options, const std::string& page) {
        const std::string command = "yes '<ITEM a,|x.htm|>' | head -n " + std::to_string(count) +
                                    " | (ulimit -v 100000; MALLOC_ARENA_MAX=1 TMPDIR=" + spool +
                                    " LC_ALL=C timeout 60 " + VESKADEL_CLI +
                                    " --no-settings --page=tree " + options + " - " + page +
                                    " 2> " + err + "; echo $? > " + exit + ") | wc -l";
        FILE* pipe = ::popen(command.c_str(), "r");
        long counted = -1;
        EXPECT_EQ(std::fscanf(pipe, "%ld", &counted), 1) << command;
        ::pclose(pipe);
        return std::make_pair(counted, std::stoi(ReadBytes(exit)));
    };
    for (const std::string options : {"", "--encoding=utf-8 --open=x.htm"}) {
        const long one = run(1, options, "-").first;
        EXPECT_EQ(run(lines, options, "-"), std::make_pair(one + lines - 1, 0)) << options;
        EXPECT_EQ(ErrorsIn(err), "") << options;
        EXPECT_TRUE(std::filesystem::is_empty(spool)) << options;
        // A page that cannot be written leaves nothing behind either.
        EXPECT_EQ(run(lines / 10, options, "/dev/full"), std::make_pair(0L, 1)) << options;
        EXPECT_NE(ErrorsIn(err).find("No space left on device"), std::string::npos)
            << options << ": " << ErrorsIn(err);
        EXPECT_TRUE(std::filesystem::is_empty(spool)) << options;
    }
#endif
#endif
}

TEST_F(CliRun, QuotesNamesWithControlCharactersInItsMessages) {
    const std::string red = dir.file("\x1b[31mred.txt");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Run({"--no-settings", red, dir.file("o.htm")}, out, err), 1);
    EXPECT_EQ(err.str().rfind("veskadel-cli: Datei " + cli::ShownName(red) + " kann nicht ge", 0),
              0u)
        << err.str();
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
#ifdef _WIN32
    GTEST_SKIP() << "Windows names hold no control characters";
#endif
    const std::string broken = dir.file("two\nlines.txt");
    WriteBytes(broken, "stray\n");
    std::ostringstream findings;
    EXPECT_EQ(cli::Run({"--no-settings", "--check", broken}, findings, err), 1);
    EXPECT_EQ(findings.str(), cli::ShownName(broken) +
                                  ":1:1: warning: line matches no marker; the page shows an empty "
                                  "line for it [TV001]\n");
}

} // namespace
} // namespace tarvanel
