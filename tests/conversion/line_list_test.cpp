/*
 * Tests how bytes become lines and how line lists are read and written. CR, LF and CR LF each end
 * a line, a NUL ends the whole text, and a break at the very end adds no empty line. One table of
 * cases is checked against SplitLines, against LineSplitter fed in chunks of every size at every
 * scan level, against PortionReader portions split on their own, and against LineList::readFile.
 * Further tests cover CR LF output, case-blind lookup, refused non-regular files, and what stays
 * on disk when a write fails.
 */
#include "chunked_source.h"
#include "file_error.h"
#include "line_list.h"
#include "reference.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvanel {
namespace {

using testing::ChunkedSource;
using testing::ReadBytes;
using testing::SplitLines;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Lines lines;
};

// Worked example: "a\n\rb" gives "a", "" and "b", because LF and then CR are two separate breaks.
// "ab\r\0\ncd" gives only "ab", because nothing after the NUL counts.
const std::vector<SplitCase> kSplitCases = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\r", {"a"}},
    {"a\r\nb", {"a", "b"}},
    {"a\rb\nc", {"a", "b", "c"}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\r\n", {"a", ""}},
    {"\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"a\n\nb\n", {"a", "", "b"}},
    {std::string("a\0b\nc", 5), {"a"}},
    {std::string("\0abc", 4), {}},
    {std::string("a\n\0", 3), {"a"}},
    {std::string("ab\r\0\ncd", 7), {"ab"}},
    // Long enough to be scanned a vector at a time; bytes that differ from CR, LF and NUL
    // only in their top bit are not breaks.
    {"0123456789abcdef\r\n0123456789\n\x8a\x8d\x80\xff tail\r",
     {"0123456789abcdef", "0123456789", "\x8a\x8d\x80\xff tail"}},
    {std::string("01234567\0", 9), {"01234567"}},
    // A CR LF across the end of a 64-byte block, and breaks at a block's first byte.
    {std::string(63, 'a') + "\r\n" + std::string(63, 'b') + "\n\r" + "c",
     {std::string(63, 'a'), std::string(63, 'b'), "", "c"}},
};

TEST(SplitLines, FollowsTheLineBreakRules) {
    for (const auto& c : kSplitCases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << ::testing::PrintToString(c.text);
    }
}

// Chunk sizes run from one byte up to the whole text. A CR LF split across two feeds must still
// count as one break, and finish must emit the last line when no break ends it.
TEST(LineSplitter, GivesTheSameLinesForAnyChunkingAndScanLevel) {
    for (const ScanLevel level : ScanLevelsHere()) {
        for (const auto& c : kSplitCases) {
            for (std::size_t chunk = 1; chunk <= c.text.size(); ++chunk) {
                Lines lines;
                LineSplitter splitter(level);
                auto emit = [&](std::string_view line) { lines.emplace_back(line); };
                for (std::size_t at = 0; at < c.text.size(); at += chunk) {
                    splitter.feed(std::string_view(c.text).substr(at, chunk), emit);
                }
                splitter.finish(emit);
                EXPECT_EQ(lines, c.lines)
                    << "chunk " << chunk << " of " << ::testing::PrintToString(c.text) << ", level "
                    << int(level);
            }
        }
    }
}

TEST(PortionReader, GivesPortionsThatSplitIntoTheSameLinesOnTheirOwn) {
    for (const auto& c : kSplitCases) {
        // Portion sizes go up to one past the text's length so that a single portion can hold it
        // all. Step is the most that each read of ChunkedSource returns, so portions and reads
        // fall out of line with each other.
        for (std::size_t portionSize = 1; portionSize <= c.text.size() + 1; ++portionSize) {
            for (std::size_t step = 1; step <= c.text.size() + 1; step += 3) {
                ChunkedSource source{c.text, step};
                PortionReader reader(source, portionSize);
                ByteBuffer portion;
                Lines lines;
                // Each portion is split on its own. The lines match only if every portion ends on
                // a line boundary and no CR LF or NUL rule spans two portions.
                while (reader.next(portion)) {
                    for (auto& line : SplitLines(portion.view())) {
                        lines.push_back(std::move(line));
                    }
                }
                EXPECT_EQ(lines, c.lines) << "portions of " << portionSize << ", reads of " << step
                                          << ": " << ::testing::PrintToString(c.text);
            }
        }
    }
}

TEST(LineList, ReadsAFileByTheSameRules) {
    TempDir dir;
    for (const auto& c : kSplitCases) {
        WriteBytes(dir.file("data.txt"), c.text);
        EXPECT_EQ(testing::LinesOf(LineList::readFile(dir.file("data.txt"))), c.lines);
    }
}

TEST(LineList, WritesEveryLineWithCrLf) {
    TempDir dir;
    const std::string path = dir.file("out.txt");
    // Bytes above 127 are written unchanged. Writing an empty list afterwards leaves an empty
    // file, and an entry count of one shows nothing was left beside it.
    LineList({"a", "", "b\xE4"}).writeFile(path);
    EXPECT_EQ(ReadBytes(path), "a\r\n\r\nb\xE4\r\n");
    LineList().writeFile(path);
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(LineList, LooksUpWholeLinesIgnoringCase) {
    // The first match wins, so "[Header]" at index 1 beats the exact "[header]" at index 3. "
    // [header]" never matches because the whole line is compared, blanks included.
    const LineList list{"x", "[Header]", " [header]", "[header]"};
    EXPECT_EQ(list.indexOf("[header]"), 1);
    EXPECT_EQ(list.indexOf("[HEADER]"), 1);
    EXPECT_EQ(list.indexOf("[footer]"), -1);
    EXPECT_EQ(list.indexOf("x "), -1);
    LineList appended;
    appended.append("one");
    appended.append("two");
    EXPECT_EQ(appended.indexOf("TWO"), 1);
}

TEST(LineList, RefusesToReadWhatIsNotARegularFile) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes and /dev/zero are POSIX";
#else
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // A missing file, a directory, a named pipe, an endless device and an empty path all throw the
    // same FileError message.
    for (const std::string& path : {dir.file("missing.txt"), dir.path().string(), dir.file("pipe"),
                                    std::string("/dev/zero"), std::string()}) {
        try {
            LineList::readFile(path);
            ADD_FAILURE() << "read " << path;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Datei " + path +
                                                 " kann nicht ge\xC3\xB6"
                                                 "ffnet werden");
        }
    }
#endif
}

// Writes that fall short: the old content stays and nothing is left beside it.
TEST(LineList, KeepsTheOldFileWhenAWriteFallsShort) {
#ifdef _WIN32
    GTEST_SKIP() << "file-size limits (setrlimit) are POSIX";
#else
    TempDir dir;
    const std::string path = dir.file("out.txt");
    WriteBytes(path, "old content");
    const LineList big(Lines(2000, std::string(100, 'x')));

    // With SIGXFSZ ignored, passing the file-size limit makes the write return an error instead of
    // ending the process. The list holds 2000 lines of 102 bytes each, 204000 bytes in all, far
    // past the 4096-byte limit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    std::string failure;
    try {
        big.writeFile(path);
    } catch (const FileError& e) {
        failure = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(failure, "Stream-Write-Fehler");
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(dir.entryCount(), 1u);
#endif
}

TEST(LineList, ReportsAFullDeviceAsWriteFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is Linux";
#else
    try {
        LineList(Lines(10, "line")).writeFile("/dev/full");
        ADD_FAILURE() << "no failure";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "Stream-Write-Fehler");
    }
#endif
}

TEST(OutputFile, SharesACharacterDeviceButNotAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/null and named pipes are POSIX";
#else
    // Two runs may write to /dev/null at once.
    OutputFile first("/dev/null");
    EXPECT_NO_THROW(OutputFile("/dev/null").commit());
    first.commit();

    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening the reader non-blocking lets this open return, and then opening the pipe for writing
    // finds a reader.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile writer(pipe);
    try {
        // While the first writer holds the pipe, a second one is refused when it opens.
        OutputFile(pipe).commit();
        ADD_FAILURE() << "a second writer was let into the pipe";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + pipe + " kann nicht erstellt werden");
    }
    writer.commit();
    ::close(reader);
#endif
}

} // namespace
} // namespace tarvanel
