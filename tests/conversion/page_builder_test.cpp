#include "fault_seam.h"
#include "file_error.h"
#include "page_builder.h"
#include "process_io.h"
#include "reference.h"
#include "stepwise_converter.h"
#include "target_frame.h"
#include "test_support.h"
#include "window_request.h"

#include <bit>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvanel {
namespace {

using testing::AssemblePage;
using testing::ReadBytes;
using testing::SplitLines;
using testing::TempDir;
using testing::WindowRequest;
using testing::WriteBytes;

const std::string kOpenTail = " kann nicht ge\xC3\xB6"
                              "ffnet werden";
const std::string kCreateTail = " kann nicht erstellt werden";

class BuildPageTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string data = dir.file("nav.txt");
    std::string output = dir.file("nav.htm");
    SettingsLocation settings{dir.file("veskadel.ini"), false};
    LineList header{"<HTML>", "<BODY>"};
    LineList footer{"</BODY>", "</HTML>"};
    // How the last run ended; Stopped before the first.
    RunEnd ended = RunEnd::Stopped;

    void run(const std::string& dataPath, const std::string& outputPath, bool withTarget = false,
             const std::string& frame = "") {
        ended = RunEnd::Stopped;
        ended = BuildPage(
            WindowRequest(dataPath, outputPath, header, footer, withTarget, frame, settings));
    }
    // The text of the FileError that a run throws; empty when it throws none.
    std::string failureOf(const std::string& dataPath, const std::string& outputPath) {
        try {
            run(dataPath, outputPath);
        } catch (const FileError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(BuildPageTest, WrapsTheConvertedLinesInHeaderAndFooter) {
    WriteBytes(data, "<ITEM Home,|index.html|>\r\nnothing here\n\n<MENU Tools,|*|>\r</MENU>");
    run(data, output);
    EXPECT_EQ(ReadBytes(output), "<HTML>\r\n<BODY>\r\n<UL>\r\n"
                                 "<LI><A HREF=\"index.html\">Home</A></LI>\r\n\r\n\r\n"
                                 "<BR><FONT SIZE=+2>Tools</FONT><UL>\r\n</UL>\r\n"
                                 "</UL>\r\n</BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(ended, RunEnd::Created);
    EXPECT_EQ(ReadBytes(settings.path), "[header]\r\n<HTML>\r\n<BODY>\r\n[/header]\r\n"
                                        "[footer]\r\n</BODY>\r\n</HTML>\r\n[/footer]\r\n");
}

TEST_F(BuildPageTest, WritesOnlyTheListMarkersForAnEmptyDataFile) {
    WriteBytes(data, "");
    header = {};
    footer = {};
    run(data, output);
    EXPECT_EQ(ReadBytes(output), "<UL>\r\n</UL>\r\n");
}

TEST_F(BuildPageTest, GivesOnePageLinePerDataLineAndIdenticalReruns) {
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += (i % 3 == 0) ? "<ITEM x,|y|>\n" : (i % 3 == 1) ? "plain\r\n" : "\r\n";
    }
    WriteBytes(data, text + "<ITEM last,|z|>");
    run(data, output);
    const std::string first = ReadBytes(output);
    const auto lines = SplitLines(first);
    ASSERT_EQ(lines.size(), 2u + 501u + 2u + 2u);
    EXPECT_EQ(lines[2], "<UL>");
    EXPECT_EQ(lines[503], "<LI><A HREF=\"z\">last</A></LI>");
    EXPECT_EQ(lines[504], "</UL>");
    run(data, output);
    EXPECT_EQ(ReadBytes(output), first);
}

TEST_F(BuildPageTest, UsesTheFrameOnlyWithTheTargetOption) {
    WriteBytes(data, "<ITEM Home,|index.html|>\n");
    TargetFrame = "before";
    run(data, output, false, "ignored");
    EXPECT_EQ(ReadBytes(output).find("TARGET"), std::string::npos);
    EXPECT_EQ(TargetFrame, "before");
    run(data, output, true, "content");
    EXPECT_NE(ReadBytes(output).find("<A HREF=\"index.html\" TARGET=\"content\">"),
              std::string::npos);
    EXPECT_EQ(TargetFrame, "content");
    TargetFrame.clear();
}

TEST_F(BuildPageTest, AsksForBothPathsOnceAndTouchesNothing) {
    for (const auto& [dataPath, outputPath] :
         std::vector<std::pair<std::string, std::string>>{{"", ""}, {"", output}, {data, ""}}) {
        run(dataPath, outputPath, true, "set anyway");
        EXPECT_EQ(ended, RunEnd::PathsMissing);
        EXPECT_EQ(TargetFrame, "set anyway");
    }
    EXPECT_EQ(dir.entryCount(), 0u);
    TargetFrame.clear();
}

TEST_F(BuildPageTest, ReportsAMissingDataFileAsTypedAndWritesNothing) {
    EXPECT_EQ(failureOf("nav.txt", output), "Datei nav.txt" + kOpenTail);
    // A name of nothing but blanks is quoted, so that it can be seen.
    EXPECT_EQ(failureOf("   ", output), "Datei \"   \"" + kOpenTail);
    // The data failure comes first even when the output could not be created either.
    EXPECT_EQ(failureOf(dir.file("missing.txt"), dir.file("no/such/folder.htm")),
              "Datei " + dir.file("missing.txt") + kOpenTail);
    EXPECT_EQ(dir.entryCount(), 0u);
    EXPECT_NE(ended, RunEnd::Created);
}

TEST_F(BuildPageTest, StopsBeforeThePageWhenTheSettingsCannotBeSaved) {
    WriteBytes(data, "<ITEM a,|b|>\n");
    WriteBytes(output, "old page");
    std::filesystem::create_directory(settings.path);
    EXPECT_EQ(failureOf(data, output), "Datei " + settings.path + kCreateTail);
    std::filesystem::remove(settings.path);
    faults::Inject(faults::Call::Write, ENOSPC); // the settings are written first
    EXPECT_EQ(failureOf(data, output), "Stream-Write-Fehler");
    faults::Clear();
    EXPECT_EQ(ReadBytes(output), "old page");
    EXPECT_EQ(dir.entryCount(), 2u);
}

TEST_F(BuildPageTest, SavesTheSettingsBeforeAnOutputThatCannotBeCreated) {
    WriteBytes(data, "<ITEM a,|b|>\n");
    std::filesystem::create_directory(dir.file("folder.htm"));
    const std::pair<std::string, std::string> bad[] = {
        {dir.file("missing/out.htm"), dir.file("missing/out.htm")},
        {dir.file("folder.htm"), dir.file("folder.htm")},
        {"   ", "\"   \""}, // quoted, so that it can be seen
    };
    for (const auto& [path, shown] : bad) {
        std::filesystem::remove(settings.path);
        EXPECT_EQ(failureOf(data, path), "Datei " + shown + kCreateTail);
        EXPECT_TRUE(std::filesystem::is_regular_file(settings.path));
    }
    EXPECT_FALSE(std::filesystem::exists("   "));
#ifndef _WIN32
    EXPECT_EQ(failureOf(data, "/dev/full"), "Stream-Write-Fehler");
#endif
    EXPECT_NE(ended, RunEnd::Created);
    EXPECT_EQ(dir.entryCount(), 3u);
}

TEST_F(BuildPageTest, KeepsTheOldPageWhenTheWriteFallsShort) {
#ifdef _WIN32
    GTEST_SKIP() << "file-size limits (setrlimit) are POSIX";
#else
    std::string text;
    // Several megabytes, so that the write fails while the data is still being read.
    for (int i = 0; i < 80000; ++i) {
        text += "<ITEM An entry with a longer label,|pages/entry.html|>\n";
    }
    WriteBytes(data, text);
    WriteBytes(output, "old page");

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024; // more than the settings, far less than the page
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const std::string failure = failureOf(data, output);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(failure, "Stream-Write-Fehler");
    EXPECT_EQ(ReadBytes(output), "old page");
    EXPECT_TRUE(std::filesystem::is_regular_file(settings.path)); // saved before the failure
    EXPECT_EQ(dir.entryCount(), 3u);
#endif
}

// However the data file is named as the output, the run stops before anything is
// written, and the data file and the settings stay as they were.
TEST_F(BuildPageTest, RefusesToWriteThePageOverItsOwnDataFile) {
    const std::string text = "<ITEM Entry,|e.html|>\n";
    WriteBytes(data, text);
    std::vector<std::string> names = {data, dir.path().string() + "/./nav.txt"};
#ifndef _WIN32
    std::filesystem::create_hard_link(data, dir.file("hard.txt"));
    std::filesystem::create_symlink("nav.txt", dir.file("soft.txt"));
    names.push_back(dir.file("hard.txt"));
    names.push_back(dir.file("soft.txt"));
#endif
    const std::size_t entries = dir.entryCount();
    for (const std::string& name : names) {
        EXPECT_EQ(failureOf(data, name), "Datei " + name + kCreateTail) << name;
        EXPECT_EQ(ReadBytes(data), text) << name;
        EXPECT_FALSE(std::filesystem::exists(settings.path)) << name;
        EXPECT_EQ(dir.entryCount(), entries) << name;
    }
}

// Nor does a page take the place of the settings file, which holds what the user typed:
// the run stops before it reads or saves anything.
TEST_F(BuildPageTest, RefusesToWriteThePageOverTheSettingsFile) {
    WriteBytes(data, "<ITEM Entry,|e.html|>\n");
    const std::string stored = "[header]\r\n<P>kept</P>\r\n[/header]\r\n[footer]\r\n[/footer]\r\n";
    std::vector<std::string> names = {settings.path, dir.path().string() + "/./veskadel.ini"};
#ifndef _WIN32
    names.push_back(dir.file("hard.ini"));
    names.push_back(dir.file("soft.ini"));
#endif
    for (const bool exists : {false, true}) {
        if (exists) {
            WriteBytes(settings.path, stored);
#ifndef _WIN32
            std::filesystem::create_hard_link(settings.path, dir.file("hard.ini"));
            std::filesystem::create_symlink("veskadel.ini", dir.file("soft.ini"));
#endif
        }
        for (const std::string& name : names) {
            if (!exists && name != names[0] && name != names[1]) {
                continue;
            }
            EXPECT_EQ(failureOf(data, name), "Datei " + name + kCreateTail) << name;
            EXPECT_EQ(std::filesystem::exists(settings.path), exists) << name;
            if (exists) {
                EXPECT_EQ(ReadBytes(settings.path), stored) << name;
            }
        }
    }
}

// A user who stops the run while the data is read finds everything as it was.
TEST_F(BuildPageTest, StopsWithNothingSavedOrWrittenWhenTheUserSaysSo) {
    WriteBytes(data, "<ITEM Entry,|e.html|>\n");
    WriteBytes(output, "old page");
    RunWatch stopped;
    stopped.stop = true;
    EXPECT_EQ(BuildPage(WindowRequest(data, output, header, footer, false, "", settings), &stopped),
              RunEnd::Stopped);
    EXPECT_EQ(ReadBytes(output), "old page");
    EXPECT_FALSE(std::filesystem::exists(settings.path));
#ifndef _WIN32
    // Through a pipe, whose reader waits for more: stopped once the watcher has seen a
    // megabyte read, and once it has seen the last byte, before the end comes.
    const std::string fifo = dir.file("feed");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string lines = [] {
        std::string text;
        while (text.size() < (2 << 20)) {
            text += "<ITEM Entry,|e.html|>\n";
        }
        return text;
    }();
    for (const std::size_t stopAt : {std::size_t{1} << 20, lines.size()}) {
        RunWatch watch;
        RunRequest request = WindowRequest(fifo, output, header, footer, false, "", settings);
        request.dataAccept = InputFile::Accept::Any;
        RunEnd end = RunEnd::Created;
        std::thread run([&] { end = BuildPage(request, &watch); });
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        std::uint64_t previous = 0;
        bool ordered = true;
        for (std::size_t at = 0; at < lines.size() && !watch.stop;) {
            const std::size_t n = std::min<std::size_t>(lines.size() - at, 64 << 10);
            ASSERT_EQ(::write(writer, lines.data() + at, n), static_cast<ssize_t>(n));
            at += n;
            if (at == stopAt) {
                while (watch.bytesRead.load() < stopAt) {
                    const std::uint64_t read = watch.bytesRead.load();
                    ordered = ordered && read >= previous;
                    previous = read;
                    std::this_thread::yield();
                }
                watch.stop = true;
            }
        }
        // Mid-way, the run sees the stop at its next read, which more data lets it make;
        // it may have closed its end by the time this is written.
        if (stopAt < lines.size()) {
            const auto ignored = ::signal(SIGPIPE, SIG_IGN);
            EXPECT_LE(::write(writer, lines.data(), 64 << 10), 64 << 10);
            ::signal(SIGPIPE, ignored);
        }
        ::close(writer);
        run.join();
        EXPECT_TRUE(ordered);
        EXPECT_EQ(end, RunEnd::Stopped) << stopAt;
        EXPECT_EQ(ReadBytes(output), "old page");
        EXPECT_FALSE(std::filesystem::exists(settings.path));
    }
    std::filesystem::remove(fifo);
#endif
    EXPECT_EQ(dir.entryCount(), 2u);
}

// What the page's data part must be for hostile data files, each big enough to span
// several of the portions that the data is read in.
TEST_F(BuildPageTest, ConvertsHostileDataFilesLineForLine) {
    std::mt19937 random(7);
    std::string garbage(3 << 20, ' ');
    for (char& c : garbage) {
        c = static_cast<char>(random() % 255 + 1); // no NUL, which would end the text
    }
    const std::string longLabel(50 << 20, 'x');
    std::string emptyLines;
    for (int i = 0; i < (1 << 20); ++i) {
        emptyLines += "\r\n";
    }
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // empty: as the in-memory split and conversion give it
    };
    const Case cases[] = {
        {"binary garbage", garbage, ""},
        {"garbage up to a NUL", garbage + '\0' + "<ITEM lost,|l|>\n", ""},
        {"nothing but NULs", std::string(1 << 20, '\0'), "<UL>\r\n</UL>\r\n"},
        {"nothing but CRs", std::string(1 << 20, '\r'), "<UL>\r\n" + emptyLines + "</UL>\r\n"},
        {"a single line of 50 MB", "<ITEM " + longLabel + ",|a.html|>",
         "<UL>\r\n<LI><A HREF=\"a.html\">" + longLabel + "</A></LI>\r\n</UL>\r\n"},
    };
    header = {};
    footer = {};
    for (const Case& c : cases) {
        WriteBytes(data, c.text);
        run(data, output);
        std::string expected = c.expected;
        if (expected.empty()) {
            const PageParts parts{header, footer, false, ""};
            for (const std::string_view line : AssemblePage(SplitLines(c.text), parts)) {
                expected.append(line).append("\r\n");
            }
        }
        const std::string page = ReadBytes(output);
        EXPECT_TRUE(page == expected)
            << c.what << ": " << page.size() << " bytes, not " << expected.size();
    }
}

// Lines longer than a portion, lines across portions and breaks at their edges, at a
// portion size small enough for every line to be long: the page must be what the
// step-by-step form gives for each line of the text, read from a file, which the long
// lines' ranges are read again from, and from a pipe, which they are copied from.
TEST_F(BuildPageTest, ConvertsLinesLongerThanAPortionAsIfHeldWhole) {
    const std::string pieces[] = {"<ITEM ", "<MENU ", "</MENU>", "<SHOW ", " ",    ",",  "|",
                                  "=",      ">",      "*",       "|*|",    "<",    "<|", "\r",
                                  "\n",     "\r\n",   "ITEM",    "MENU>",  "/MENU"};
    std::mt19937 random(31);
    for (const std::size_t portionSize : {std::size_t{16}, std::size_t{64}, std::size_t{333}}) {
        for (int round = 0; round < 40; ++round) {
            std::string text;
            const int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) {
                text += pieces[random() % std::size(pieces)];
                if (random() % 3 == 0) {
                    text += std::string(random() % (3 * portionSize), 'y');
                }
            }
            if (round % 10 == 9) {
                text += '\0' + text; // nothing after a NUL counts
            }
            const bool withTarget = round % 2 == 0;
            std::string expected = "<HTML>\r\n<BODY>\r\n<UL>\r\n";
            for (const std::string& line : testing::SplitLinesBytewise(text)) {
                testing::AppendConvertedLineStepwise(expected, line, withTarget, "f");
                expected += "\r\n";
            }
            expected += "</UL>\r\n</BODY>\r\n</HTML>\r\n";
            const std::string what =
                ::testing::PrintToString(text) + " in portions of " + std::to_string(portionSize);
            WriteBytes(data, text);
            RunRequest request =
                WindowRequest(data, output, header, footer, withTarget, "f", settings);
            request.portionSize = portionSize;
            ASSERT_EQ(BuildPage(request), RunEnd::Created);
            ASSERT_EQ(ReadBytes(output), expected) << what;
#ifndef _WIN32
            const std::string fifo = dir.file("feed");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            request.dataPath = fifo;
            request.dataAccept = InputFile::Accept::Any;
            // The run stops reading at a NUL, and may close its end before all is written.
            const auto ignored = ::signal(SIGPIPE, SIG_IGN);
            std::thread writer([&] {
                const int fd = ::open(fifo.c_str(), O_WRONLY);
                for (std::size_t at = 0; fd >= 0 && at < text.size();) {
                    const std::size_t n =
                        std::min<std::size_t>(text.size() - at, random() % 50 + 1);
                    if (::write(fd, text.data() + at, n) != static_cast<ssize_t>(n)) {
                        break;
                    }
                    at += n;
                }
                ::close(fd);
            });
            const RunEnd end = BuildPage(request);
            writer.join();
            ::signal(SIGPIPE, ignored);
            std::filesystem::remove(fifo);
            ASSERT_EQ(end, RunEnd::Created);
            ASSERT_EQ(ReadBytes(output), expected) << "through a pipe: " << what;
#endif
        }
    }
}

TEST_F(BuildPageTest, WorksWithNonAsciiPaths) {
    const std::string folder = dir.file("D\xC3\xA4ten \xE6\x97\xA5\xE6\x9C\xAC");
    // Made by the program's own file layer: the standard library may read the bytes of a
    // name in another code page than the system's calls do.
    ASSERT_TRUE(MakeFolders(folder));
    const std::string nonAsciiData = folder + "/Navi \xC3\xBC.txt";
    const std::string nonAsciiOutput = folder + "/Seite \xC3\xA9.htm";
    WriteBytes(nonAsciiData, "<ITEM \xC3\x9C,|\xC3\xBC.html|>\n");
    run(nonAsciiData, nonAsciiOutput);
    EXPECT_NE(ReadBytes(nonAsciiOutput).find("<LI><A HREF=\"\xC3\xBC.html\">\xC3\x9C</A></LI>"),
              std::string::npos);
    const std::string missing = folder + "/fehlt \xC3\xB6.txt";
    EXPECT_EQ(failureOf(missing, nonAsciiOutput), "Datei " + missing + kOpenTail);
}

TEST_F(BuildPageTest, KeepsPermissionsAndWritesThroughALink) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions and symbolic links";
#else
    WriteBytes(data, "<ITEM a,|b|>\n");
    const std::string real = dir.file("real.htm");
    WriteBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink("real.htm", output);
    run(data, output);
    EXPECT_TRUE(std::filesystem::is_symlink(output));
    EXPECT_NE(ReadBytes(real).find("<LI><A HREF=\"b\">a</A></LI>"), std::string::npos);
    struct stat st {};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

TEST_F(BuildPageTest, CreatesANewPageWithTheUsualPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "the umask is POSIX";
#else
    WriteBytes(data, "");
    const mode_t old = ::umask(022);
    run(data, output);
    ::umask(old);
    struct stat st {};
    ::stat(output.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
#endif
}

// A run takes no more threads than there are processors it may run on, as taskset or a
// job object allows: counting the machine's would put several on one processor.
TEST(ProcessorsToRunOn, CountsThoseTheProcessMayRunOn) {
#ifdef _WIN32
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system));
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), allowed & (~allowed + 1)));
    EXPECT_EQ(ProcessorsToRunOn(), 1u);
    SetProcessAffinityMask(GetCurrentProcess(), allowed);
    EXPECT_EQ(ProcessorsToRunOn(), static_cast<unsigned>(std::popcount(std::uint64_t{allowed})));
#else
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(ProcessorsToRunOn(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(ProcessorsToRunOn(), static_cast<unsigned>(CPU_COUNT(&allowed)));
#endif
}

TEST(AssemblePage, MatchesTheStreamedPage) {
    TempDir dir;
    const LineList header{"h"}, footer{"f"};
    const PageParts parts{header, footer, true, "x"};
    const std::string text = "<ITEM a,|b|>\nplain\n<SHOW =u|v>";
    WriteBytes(dir.file("d"), text);
    InputFile in(dir.file("d"));
    RunRequest request;
    request.dataPath = dir.file("d");
    request.outputPath = dir.file("o");
    request.header = header;
    request.footer = footer;
    request.withTarget = true;
    request.frameName = "x";
    EXPECT_EQ(BuildPage(request), RunEnd::Created);
    EXPECT_EQ(SplitLines(ReadBytes(dir.file("o"))), AssemblePage(SplitLines(text), parts));
}

TEST(ReportText, AddsAFullStopAfterCharactersAboveIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Stream-Write-Fehler", "Stream-Write-Fehler."},
        {"done.", "done."},
        {"what!", "what!"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"umlaut \xE4", "umlaut \xE4."},
    };
    for (const auto& [text, report] : cases) {
        EXPECT_EQ(ReportText(text), report);
    }
}

} // namespace
} // namespace tarvanel
