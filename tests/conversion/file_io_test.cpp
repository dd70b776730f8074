#include "fault_seam.h"
#include "file_access.h"
#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "process_io.h"
#include "test_support.h"
#include "window_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::ReplaceWith;
using testing::TempDir;
using testing::WriteBytes;

const std::string kCreateTail = " kann nicht erstellt werden";

// The names Windows takes for its devices in every folder and for a file's streams, and
// names beside them that are files.
TEST(SystemNames, TellDevicesAndStreamsFromFiles) {
    const struct {
        std::string name;
        bool device, stream;
    } cases[] = {
        {"CON", true, false},
        {"aux.htm", true, false},
        {"Com1", true, false},
        {"LPT9.txt", true, false},
        {"PRN  .htm", true, false},
        {"COM\xC2\xB9", true, false},
        {"lpt\xC2\xB3.htm", true, false},
        {"CONIN$", true, false},
        {"conout$.txt", true, false},
        {"COM0.htm", false, false},
        {"COM10.htm", false, false},
        {"COM\xC2\xB4.htm", false, false}, // an acute accent, no digit
        {"CONSOLE.htm", false, false},
        {"NUL", false, false},
        {"seite.htm:strom", false, true},
        {"nav.txt::$DATA", false, true},
        {"C:\\site\\seite.htm:strom", false, true},
        {"\\\\?\\C:\\site\\seite.htm:strom", false, true},
        {"C:\\site\\seite.htm", false, false},
        {"c:seite.htm", false, false},
        {"\\\\?\\C:\\seite.htm", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(access::NamesDevice(c.name), c.device) << c.name;
        EXPECT_EQ(access::NamesStream(c.name), c.stream) << c.name;
    }
}

// A page whose name was given to another file while it was written leaves both alone,
// on every system.
TEST(OutputFile, RefusesToReplaceAFileThatTookItsName) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    try {
        OutputFile out(page);
        out.write("new page");
        std::filesystem::rename(page, dir.file("moved.htm"));
        WriteBytes(page, "someone else's");
        out.commit();
        ADD_FAILURE() << "replaced a file that took the page's name";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "another file took its name while it was written");
    }
    EXPECT_EQ(ReadBytes(page), "someone else's");
    EXPECT_EQ(ReadBytes(dir.file("moved.htm")), "old page");
    EXPECT_EQ(dir.entryCount(), 2u);
}

// A page and the window's settings with another name in another folder are written into
// the file itself, on every system, so that the other name shows them too.
TEST(OutputFile, WritesAFileWithOtherNamesIntoTheFileItself) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("far"));
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM a,|b|>\n");
    for (const std::string name : {"page.htm", "veskadel.ini"}) {
        const std::string file = dir.file(name);
        const std::string elsewhere = dir.file("far/" + name);
        WriteBytes(file, "old content");
        std::filesystem::create_hard_link(file, elsewhere);
        std::string expected = "new page";
        if (name == "page.htm") {
            EXPECT_EQ(ReplaceWith(file, expected), "");
        } else {
            BuildPage(testing::WindowRequest(data, dir.file("nav.htm"), {"h"}, {"f"}, false, "",
                                             SettingsLocation(file, false)));
            expected = "[header]\r\nh\r\n[/header]\r\n[footer]\r\nf\r\n[/footer]\r\n";
        }
        EXPECT_EQ(ReadBytes(file), expected) << name;
        EXPECT_EQ(ReadBytes(elsewhere), expected) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("far")), {}), 2);
}

#ifdef _WIN32

// Another program's hold on a file: open with the given access and sharing.
class Holder {
  public:
    Holder(const std::string& path, DWORD access, DWORD sharing)
        : handle_(::CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() { ::CloseHandle(handle_); }
    bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

TEST(InputFile, IsRefusedWhileAnotherProgramWritesTheFile) {
    TempDir dir;
    const std::string data = dir.file("nav.txt");
    WriteBytes(data, "<ITEM a,|b|>\n");
    {
        Holder writer(data, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.holds());
        try {
            InputFile in(data);
            ADD_FAILURE() << "opened a file that another program writes";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        }
    }
    Holder reader(data, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.holds());
    InputFile in(data);
    char buffer[32];
    EXPECT_EQ(in.read(buffer, sizeof buffer), 13u);
}

TEST(OutputFile, KeepsAPageThatAnotherProgramHoldsOpen) {
    TempDir dir;
    const std::string page = dir.file("nav.htm");
    WriteBytes(page, "old page");
    {
        Holder other(page, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(ReplaceWith(page, "new page").rfind("Datei " + page + kCreateTail + ": ", 0), 0u);
    }
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_EQ(ReplaceWith(page, "new page"), "");
    EXPECT_EQ(ReadBytes(page), "new page");
    EXPECT_EQ(ReplaceWith(dir.file("fresh.htm"), "fresh"), "");
    EXPECT_EQ(ReadBytes(dir.file("fresh.htm")), "fresh");
    EXPECT_EQ(dir.entryCount(), 2u);
}

#else

using testing::AsNobody;
using testing::OpenToEveryone;
using testing::UnnamedFilesOf;

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// What an ordinary user may write is decided by the system, as for a shell's ">>": a
// read-only file is refused, and a writable one is written even where it cannot be
// replaced, in place. A file the user may replace keeps what it had, or gives nobody more.
TEST(OutputFile, WritesWhatAnOrdinaryUserMayWriteAndNothingElse) {
    if (!testing::CanActAsAnotherUser()) {
        GTEST_SKIP() << "needs root to set up another user's files";
    }
    TempDir dir;
    OpenToEveryone(dir.path());
    const std::string closed = dir.file("closed");
    const std::string sticky = dir.file("sticky");
    std::filesystem::create_directory(closed);
    std::filesystem::create_directory(sticky);
    ::chmod(closed.c_str(), 0755);
    ::chmod(sticky.c_str(), 01777);
    const std::string own = dir.file("own");
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    struct Case {
        const char* what;
        std::string path;
        mode_t mode; // 0: no file there yet
        uid_t owner; // of the old file
        bool written;
        bool inPlace;     // the old file itself takes the page
        mode_t modeAfter; // with the owner nobody and nobody's group, when replaced
    };
    const Case cases[] = {
        {"read-only file", dir.file("read-only.htm"), 0444, 0, false, true, 0},
        {"writable file in a closed folder", closed + "/page.htm", 0666, 0, true, true, 0},
        {"another user's writable file in a sticky folder", sticky + "/page.htm", 0666, 0, true,
         true, 0},
        {"another user's writable file in the user's folder", own + "/page.htm", 0666, 0, true,
         true, 0},
        // The old group is not one of the user's, so a replacement could not keep it: the
        // page is written into the file, which keeps its group, as the shell's write does.
        {"own file of a foreign group", own + "/group.htm", 0664, 65534, true, true, 0},
        {"new file in a closed folder", closed + "/new.htm", 0, 0, false, false, 0},
        {"own new file", dir.file("new.htm"), 0, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        if (c.mode != 0) {
            WriteBytes(c.path, "old page");
            ::chmod(c.path.c_str(), c.mode);
            ASSERT_EQ(::chown(c.path.c_str(), c.owner, 0), 0);
        }
        const ino_t before = inodeOf(c.path);
        const int result =
            AsNobody([&] { return ReplaceWith(c.path, "new page").empty() ? 0 : 1; });
        EXPECT_EQ(result, c.written ? 0 : 1) << c.what;
        if (c.mode == 0) {
            EXPECT_EQ(std::filesystem::exists(c.path), c.written) << c.what;
            continue;
        }
        EXPECT_EQ(ReadBytes(c.path), c.written ? "new page" : "old page") << c.what;
        struct stat st {};
        ::stat(c.path.c_str(), &st);
        if (c.inPlace) {
            EXPECT_EQ(st.st_ino, before) << c.what;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
            EXPECT_EQ(st.st_uid, c.owner) << c.what;
        } else {
            EXPECT_EQ(st.st_mode & 07777, c.modeAfter) << c.what;
            EXPECT_EQ(st.st_uid, c.owner) << c.what;
            EXPECT_EQ(st.st_gid, 65534u) << c.what;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(closed), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sticky), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own), {}), 2);
}

// The settings file is replaced whole or not at all: never written in place, unless it
// has other names.
TEST(BuildPage, NeverWritesTheSettingsInPlace) {
    if (!testing::CanActAsAnotherUser()) {
        GTEST_SKIP() << "needs root to set up a folder closed to another user";
    }
    TempDir dir;
    OpenToEveryone(dir.path());
    const std::string data = dir.file("nav.txt");
    const std::string page = dir.file("nav.htm");
    WriteBytes(data, "<ITEM a,|b|>\n");
    WriteBytes(page, "old page");
    const SettingsLocation settings{dir.file("veskadel.ini"), false};
    WriteBytes(settings.path, "[header]\r\n[/header]\r\n");
    for (const std::string& path : {data, page, settings.path}) {
        ::chmod(path.c_str(), 0666);
    }
    ::chmod(dir.path().c_str(), 0755); // closed to nobody, whose files are writable
    const int result = AsNobody([&] {
        try {
            BuildPage(testing::WindowRequest(data, page, {"h"}, {"f"}, false, "", settings));
        } catch (const FileError& e) {
            return e.what() == "Datei " + settings.path + kCreateTail ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(ReadBytes(settings.path), "[header]\r\n[/header]\r\n");
}

// Each failure the seam makes, and what the user is left with.
TEST(OutputFile, FailsCleanlyWhereTheSystemFails) {
    using faults::Call;
    struct Case {
        const char* what;
        Call call;
        int error;
        int skip;
        bool existing;        // an old page is there
        std::string failure;  // "" for success
        bool inPlace = false; // the page must be written in place
    };
    const Case cases[] = {
        {"disk full", Call::Write, ENOSPC, 0, true, "Stream-Write-Fehler: No space left on device"},
        {"interrupted write", Call::Write, EINTR, 0, true, ""},
        {"short write", Call::Write, faults::kShortWrite, 0, true, ""},
        {"new page on a full disk", Call::Write, ENOSPC, 0, false,
         "Stream-Write-Fehler: No space left on device"},
        {"sync fails", Call::Sync, EIO, 0, true, "Stream-Write-Fehler: Input/output error"},
        {"rename refused", Call::Rename, EPERM, 0, true, ""}, // written in place instead
        {"rename fails otherwise", Call::Rename, EIO, 0, true,
         "Datei PAGE" + kCreateTail + ": Input/output error"},
        {"no temporary file beside", Call::CreateTemporary, EACCES, 0, true, ""}, // in place
        {"no room for a temporary file", Call::CreateTemporary, ENOSPC, 0, true,
         "Datei PAGE" + kCreateTail + ": No space left on device"},
        {"in place on a full disk", Call::Write, ENOSPC, 0, true,
         "Stream-Write-Fehler: No space left on device", true},
        {"lock refused", Call::Lock, ENOLCK, 0, true,
         "Datei PAGE" + kCreateTail + ": it cannot be locked: No locks available", true},
        {"truncation refused", Call::Truncate, EIO, 0, true,
         "Stream-Write-Fehler: Input/output error", true},
        {"owner cannot be kept", Call::Chown, EPERM, 0, true, ""},
    };
    const std::string content = std::string(3 << 20, 'n') + "end";
    for (const Case& c : cases) {
        TempDir dir;
        const std::string page = dir.file("page.htm");
        if (c.existing) {
            WriteBytes(page, "old page");
            if (c.call == Call::Chown) {
                ASSERT_EQ(::chown(page.c_str(), ::geteuid(), ::getegid()), 0);
            }
        }
        faults::Inject(c.call, c.error, c.skip);
        if (c.inPlace) {
            faults::Inject(Call::CreateTemporary, EACCES); // as in a closed folder
        }
        std::string failure = ReplaceWith(page, content);
        faults::Clear();
        if (const auto at = failure.find(page); at != std::string::npos) {
            failure.replace(at, page.size(), "PAGE");
        }
        EXPECT_EQ(failure, c.failure) << c.what;
        if (c.existing) {
            EXPECT_TRUE(ReadBytes(page) == (c.failure.empty() ? content : "old page")) << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(page)) << c.what;
        }
        EXPECT_EQ(dir.entryCount(), c.existing ? 1u : 0u) << c.what;
    }
}

// A mode that cannot be given to the new file (a security module refuses the change) is
// no reason to replace the page with a file that others may not read: the page keeps
// its mode, written in place where the replacement cannot keep it.
TEST(OutputFile, KeepsTheModeWhereItCannotBeSet) {
    using faults::Call;
    for (const int error : {EACCES, EPERM, EROFS}) {
        TempDir dir;
        const std::string page = dir.file("page.htm");
        WriteBytes(page, "old page");
        ASSERT_EQ(::chmod(page.c_str(), 0644), 0);
        faults::Inject(Call::Chmod, error);
        const std::string failure = ReplaceWith(page, "new page");
        faults::Clear();
        struct stat st {};
        ASSERT_EQ(::stat(page.c_str(), &st), 0);
        EXPECT_EQ(failure, "") << std::strerror(error);
        EXPECT_EQ(ReadBytes(page), "new page") << std::strerror(error);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << std::strerror(error);
        EXPECT_EQ(dir.entryCount(), 1u) << std::strerror(error);
    }
}

// The settings file's name is synced along with its content.
TEST(SaveSettings, SyncsTheFolderAfterTheRename) {
    TempDir dir;
    const SettingsLocation settings{dir.file("veskadel.ini"), false};
    faults::Inject(faults::Call::Sync, EIO, 1); // the file's sync passes, the folder's fails
    EXPECT_THROW(SaveSettings({"h"}, {"f"}, settings), FileError);
    faults::Clear();
    faults::Inject(faults::Call::Rename, EPERM);
    WriteBytes(settings.path, "[header]\r\nold\r\n[/header]\r\n");
    try {
        SaveSettings({"h"}, {"f"}, settings);
        ADD_FAILURE() << "a settings file was written in place";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Datei " + settings.path + kCreateTail);
    }
    faults::Clear();
    EXPECT_EQ(ReadBytes(settings.path), "[header]\r\nold\r\n[/header]\r\n");
    EXPECT_EQ(dir.entryCount(), 1u);
}

// Where a page must be written in place, the old page stays exactly as it was until the
// data was read to its end and the settings were saved.
TEST(BuildPage, WritesInPlaceOnlyAfterEverythingElseSucceeded) {
    TempDir dir;
    const std::string data = dir.file("nav.txt");
    const std::string page = dir.file("nav.htm");
    std::string text;
    while (text.size() < (6 << 20)) {
        text += "<ITEM Entry,|e.html|>\r\n";
    }
    WriteBytes(data, text);
    const std::string oldPage = "old page\r\n" + std::string(1 << 20, 'o');
    struct Case {
        const char* what;
        bool settingsFail;
        int readFailsAfter; // reads that succeed before one fails; -1: none fails
    };
    const Case cases[] = {
        {"a read error after 4 MiB", false, 16},
        {"settings that cannot be saved", true, -1},
    };
    for (const Case& c : cases) {
        WriteBytes(page, oldPage);
        SettingsLocation settings{dir.file("veskadel.ini"), false};
        if (c.settingsFail) {
            settings.path = dir.file("settings-folder");
            std::filesystem::create_directory(settings.path);
        }
        faults::Inject(faults::Call::CreateTemporary, EACCES); // as in a closed folder
        if (c.readFailsAfter >= 0) {
            faults::Inject(faults::Call::Read, EIO, c.readFailsAfter);
        }
        EXPECT_THROW(
            BuildPage(testing::WindowRequest(data, page, {"h"}, {"f"}, false, "", settings)),
            FileError)
            << c.what;
        faults::Clear();
        EXPECT_TRUE(ReadBytes(page) == oldPage) << c.what;
        std::filesystem::remove_all(dir.file("settings-folder"));
        std::filesystem::remove(dir.file("veskadel.ini"));
    }
    EXPECT_EQ(dir.entryCount(), 2u);
}

// Interrupted while a page that must be written in place is still being made, the run
// ends with the old page exactly as it was and no temporary file anywhere.
TEST(BuildPage, KeepsAPageInPlaceWholeWhenInterrupted) {
    TempDir dir;
    const std::string fifo = dir.file("data");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string page = dir.file("page.htm");
    const std::string oldPage = "old page\r\n" + std::string(1 << 20, 'o');
    WriteBytes(page, oldPage);
    const std::string temporary = dir.file("tmp");
    std::filesystem::create_directory(temporary);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", temporary.c_str(), 1);
        faults::Inject(faults::Call::CreateTemporary, EACCES); // as in a closed folder
        RemoveTemporaryFilesOn(Interruptions::Terminal);
        RunRequest request;
        request.dataPath = fifo;
        request.dataAccept = InputFile::Accept::Any;
        request.outputPath = page;
        request.header = {"h"};
        request.footer = {"f"};
        BuildPage(request);
        ::_exit(0);
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::string lines;
    while (lines.size() < (8 << 20)) {
        lines += "<ITEM An entry with a label,|pages/entry.html|>\n";
    }
    // Once the pipe took this, the run has read all but a pipe's worth of it.
    EXPECT_TRUE(::write(writer, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size()));
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_TRUE(ReadBytes(page) == oldPage);
    EXPECT_EQ(dir.entryCount(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary), {}), 0);
}

// Ten writers of one page that must be written in place take turns: the page is one of
// theirs, whole.
TEST(OutputFile, WritersInPlaceTakeTurns) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    // All start together, once the pipe that holds them back is closed.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (char writer = 'a'; writer < 'a' + 10; ++writer) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            faults::Inject(faults::Call::CreateTemporary, EACCES); // as in a closed folder
            OutputFile out(page);
            out.write(std::string(8 << 20, writer));
            char go;
            [[maybe_unused]] const ssize_t n = ::read(start[0], &go, 1);
            try {
                out.commit();
            } catch (const FileError&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t writer : writers) {
        int status = 0;
        ::waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string result = ReadBytes(page);
    ASSERT_EQ(result.size(), 8u << 20);
    EXPECT_EQ(result.find_first_not_of(result[0]), std::string::npos)
        << "a page mixed from several writers";
    EXPECT_EQ(dir.entryCount(), 1u);
}

// A page written in place waits for another program's lock on it. The wait ends at once
// on an interruption, with the page as it was, and when the caller gives it up.
TEST(OutputFile, EndsTheWaitForALockOnAnInterruption) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    const int holder = ::open(page.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        RemoveTemporaryFilesOn(Interruptions::Terminal);
        faults::Inject(faults::Call::CreateTemporary, EACCES); // as in a closed folder
        OutputFile out(page);
        out.write("new page");
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        out.commit([&] { return true; });
        ::_exit(0);
    }
    ::close(ready[1]);
    char r;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::usleep(200'000); // well into the wait
    ::kill(child, SIGINT);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 300 && ended == 0; ++i) {
        ended = ::waitpid(child, &status, WNOHANG);
        ::usleep(10'000);
    }
    if (ended == 0) {
        ADD_FAILURE() << "the wait for the lock went on for 3 s after Ctrl-C";
        ::flock(holder, LOCK_UN); // lets it go on, to show what it then does
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
    EXPECT_EQ(ReadBytes(page), "old page");

    faults::Inject(faults::Call::CreateTemporary, EACCES);
    OutputFile out(page);
    faults::Clear();
    out.write("new page");
    int tries = 0;
    try {
        out.commit([&] { return ++tries < 3; });
        ADD_FAILURE() << "wrote a page that another program holds locked";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "the wait for another program's lock on it was ended");
    }
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(ReadBytes(page), "old page");
    ::close(holder);
    ::close(ready[0]);
    EXPECT_EQ(dir.entryCount(), 1u);
}

// An interruption that lands on any thread of the process while a page is copied in place
// on another (the window's run thread, say) waits for the copy to end: the page is never
// left half-copied.
TEST(OutputFile, HoldsAnInterruptionOnAnyThreadWhileCopyingInPlace) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    const std::string oldPage(1 << 20, 'o');
    const std::string newPage = std::string(96 << 20, 'n') + "end";
    for (int round = 0; round < 3; ++round) {
        WriteBytes(page, oldPage);
        const pid_t child = ::fork();
        if (child == 0) {
            RemoveTemporaryFilesOn(Interruptions::Session);
            std::thread run([&] {
                faults::Inject(faults::Call::CreateTemporary, EACCES); // as in a closed folder
                OutputFile out(page, OutputFile::Durability::Unsynced);
                out.write(newPage);
                out.commit();
            });
            run.join();
            ::_exit(0);
        }
        // Sent as soon as the copy has begun to change the page, to the process: the
        // system gives it to whichever thread it likes, the idle main one among them.
        struct stat st {};
        for (int i = 0; i < 20000; ++i) {
            if (::stat(page.c_str(), &st) == 0 &&
                st.st_size != static_cast<off_t>(oldPage.size())) {
                break;
            }
            ::usleep(100);
        }
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        const std::string result = ReadBytes(page);
        EXPECT_TRUE(result == oldPage || result == newPage)
            << "a page of " << result.size() << " bytes, round " << round;
    }
    EXPECT_EQ(dir.entryCount(), 1u);
}

// While another program keeps exchanging the page's name with another file's, a run
// either replaces the file it opened or fails, and never removes or leaves a file.
TEST(OutputFile, TouchesNoOtherFileWhileNamesAreExchanged) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    const std::string other = dir.file("other.htm");
    WriteBytes(page, "page 0");
    WriteBytes(other, "other");
    int failures = 0;
    for (int round = 1; round <= 150; ++round) {
        const std::multiset<std::string> before{ReadBytes(page), ReadBytes(other)};
        std::atomic<bool> stop{false};
        std::thread racer([&] {
            while (!stop.load()) {
                ::renameat2(AT_FDCWD, page.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
            }
        });
        const std::string content = "page " + std::to_string(round);
        const bool written = ReplaceWith(page, content).empty();
        stop = true;
        racer.join();
        ASSERT_EQ(dir.entryCount(), 2u) << "round " << round;
        const std::multiset<std::string> after{ReadBytes(page), ReadBytes(other)};
        if (written) {
            // The new page took the place of one of the two.
            EXPECT_EQ(after.count(content), 1u) << "round " << round;
            std::multiset<std::string> kept = after;
            kept.erase(kept.find(content));
            EXPECT_EQ(before.count(*kept.begin()), 1u) << "round " << round;
        } else {
            ++failures;
            EXPECT_EQ(after, before) << "round " << round;
        }
    }
    std::printf("%d of 150 runs met a changed name and failed\n", failures);
}

// A page that another program renames away and back while a run opens it is written or
// refused, and the run leaves nothing of its own, such as an empty file under the name.
TEST(OutputFile, LeavesNoFileWhenThePageIsRenamedAwayWhileOpened) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    const std::string away = dir.file("away.htm");
    // Never over another file, so that a file a run made under the name stays to be seen.
    auto move = [](const std::string& from, const std::string& to) {
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    };
    int refused = 0;
    for (int round = 0; round < 12; ++round) {
        std::filesystem::remove(away);
        WriteBytes(page, "old page");
        std::atomic<bool> stop{false};
        std::thread racer([&] {
            while (!stop.load()) {
                move(page, away);
                move(away, page);
            }
        });
        for (int run = 0; run < 250; ++run) {
            refused += ReplaceWith(page, "new page").empty() ? 0 : 1;
        }
        stop = true;
        racer.join();
        // What is left is the page under one of its two names, or a page a run made while
        // the name was free beside the old one under the other: never a file of the run's
        // own making, such as an empty one of mode 000, and no temporary file.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "page.htm" || name == "away.htm") << name;
            struct stat st {};
            ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
            EXPECT_NE(st.st_mode & 0777, 0u) << "a file of mode 000 under " << name;
            EXPECT_GT(st.st_size, 0) << name;
        }
    }
    std::printf("%d of 3000 runs were refused\n", refused);
}

// Ten writers of different pages replace one page at once, in rounds: the page is whole
// and one of theirs, and it is the page of a writer that succeeded, never of one that
// failed.
TEST(OutputFile, LeavesThePageOfAWriterThatSucceeded) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    for (int round = 0; round < 20; ++round) {
        WriteBytes(page, "old page");
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::map<pid_t, std::string> writers;
        for (int writer = 0; writer < 10; ++writer) {
            const std::string content = "page of writer " + std::to_string(writer) + " " +
                                        std::string(64 << 10, static_cast<char>('a' + writer));
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(start[1]);
                char go;
                [[maybe_unused]] const ssize_t n = ::read(start[0], &go, 1);
                ::_exit(ReplaceWith(page, content).empty() ? 0 : 1);
            }
            writers[child] = content;
        }
        ::close(start[0]);
        ::close(start[1]);
        std::set<std::string> succeeded;
        for (const auto& [writer, content] : writers) {
            int status = 0;
            ::waitpid(writer, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            if (WEXITSTATUS(status) == 0) {
                succeeded.insert(content);
            }
        }
        EXPECT_EQ(succeeded.count(ReadBytes(page)), 1u) << "round " << round;
        EXPECT_EQ(dir.entryCount(), 1u) << "round " << round;
    }
}

// The reason the commit of out fails with, or "" when it succeeds.
std::string CommitFailure(OutputFile& out) {
    try {
        out.commit();
    } catch (const FileError& e) {
        return e.reason();
    }
    return {};
}

// Waits up to a second for done, as long as another run takes when nothing holds it up.
void awaitBriefly(const std::atomic<bool>& done) {
    for (int waited = 0; waited < 100 && !done.load(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A writer whose page was replaced by another's while it wrote, and a third writer of the
// same page that has just exchanged names with it and is held up before it gives the name
// back: the first neither displaces the page in place nor leaves any page behind under
// its hidden name, whatever order the three end in.
TEST(OutputFile, LeavesThePageInPlaceWhileALateWriterIsHeldUp) {
    using faults::Call;
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    std::optional<OutputFile> first(std::in_place, page);
    first->write("page of the first");
    std::optional<OutputFile> third(std::in_place, page);
    third->write("page of the third");
    ASSERT_EQ(ReplaceWith(page, "page of the second"), "");
    const std::thread::id firstThread = std::this_thread::get_id();
    std::atomic<int> firstRenames{0};
    std::atomic<int> thirdRenames{0};
    std::atomic<bool> thirdHeld{false};
    std::atomic<bool> firstDone{false};
    std::atomic<bool> thirdDone{false};
    std::string thirdFailure;
    std::thread late;
    faults::Before(Call::Rename, [&] {
        if (std::this_thread::get_id() == firstThread) {
            // The first writer has exchanged names once and gives the name back now:
            // meanwhile the third commits.
            if (++firstRenames == 2) {
                late = std::thread([&] {
                    thirdFailure = CommitFailure(*third);
                    thirdDone = true;
                });
                for (int waited = 0; waited < 100 && !thirdHeld && !thirdDone; ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        } else if (++thirdRenames == 2) {
            // The third has exchanged names and is held up before it exchanges them
            // again, until the first is done.
            thirdHeld = true;
            for (int waited = 0; waited < 200 && !firstDone; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    });
    const std::string firstFailure = CommitFailure(*first);
    firstDone = true;
    first.reset();
    if (late.joinable()) {
        late.join();
    } else {
        thirdFailure = CommitFailure(*third);
    }
    faults::Clear();
    third.reset();
    EXPECT_EQ(firstFailure, "another file took its name while it was written");
    EXPECT_EQ(thirdFailure, "another file took its name while it was written");
    EXPECT_EQ(ReadBytes(page), "page of the second");
    EXPECT_EQ(dir.entryCount(), 1u);
}

// Another program gives the page's name to its own file just before a run exchanges the
// names, and a second run opens the first one's file in the moment it holds the name and
// replaces it: the first gives the name back to the program's file and the second
// replaces nothing, so that neither leaves a file behind, nor does either report a page
// that is not in place.
TEST(OutputFile, WaitsForAPageThatHoldsTheNameOnlyForAMoment) {
    using faults::Call;
    TempDir dir;
    const std::string page = dir.file("page.htm");
    const std::string other = dir.file("other.htm");
    WriteBytes(page, "old page");
    WriteBytes(other, "another program's page");
    std::optional<OutputFile> first(std::in_place, page);
    first->write("page of the first");
    const std::thread::id firstThread = std::this_thread::get_id();
    std::atomic<int> firstRenames{0};
    std::atomic<bool> secondDone{false};
    std::string secondFailure;
    std::thread second;
    faults::Before(Call::Rename, [&] {
        if (std::this_thread::get_id() != firstThread) {
            return;
        }
        const int rename = ++firstRenames;
        if (rename == 1) {
            std::filesystem::rename(other, page);
        } else if (rename == 2) {
            second = std::thread([&] {
                secondFailure = ReplaceWith(page, "page of the second");
                secondDone = true;
            });
            awaitBriefly(secondDone);
        }
    });
    const std::string firstFailure = CommitFailure(*first);
    first.reset();
    if (second.joinable()) {
        second.join();
    }
    faults::Clear();
    EXPECT_GE(firstRenames.load(), 2) << "the names were never exchanged back";
    EXPECT_EQ(firstFailure, "another file took its name while it was written");
    EXPECT_EQ(ReadBytes(page),
              secondFailure.empty() ? "page of the second" : "another program's page");
    EXPECT_EQ(dir.entryCount(), 1u);
}

// A run that opened the page, but found the name given to another writer's page before it
// planned how to write it, replaces that page instead of writing into the file that lost
// the name, where nobody would see it.
TEST(OutputFile, ReplacesThePageThatTookTheNameWhileItWasOpened) {
    using faults::Call;
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    std::atomic<int> folders{0};
    faults::Before(Call::OpenFolder, [&] {
        if (++folders == 1) {
            EXPECT_EQ(ReplaceWith(page, "page of another"), "");
        }
    });
    const std::string failure = ReplaceWith(page, "new page");
    faults::Clear();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(page), "new page");
    EXPECT_EQ(dir.entryCount(), 1u);
}

// A page to be copied in place that another writer replaced meanwhile is left to it: the
// run fails rather than copy into the file that lost the name.
TEST(OutputFile, CopiesNothingInPlaceIntoAPageThatLostItsName) {
    using faults::Call;
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    faults::Inject(Call::CreateTemporary, EACCES); // no temporary file beside it
    std::optional<OutputFile> out(std::in_place, page);
    faults::Clear();
    out->write("new page");
    ASSERT_EQ(ReplaceWith(page, "page of another"), "");
    EXPECT_EQ(CommitFailure(*out), "another file took its name while it was written");
    out.reset();
    EXPECT_EQ(ReadBytes(page), "page of another");
    EXPECT_EQ(dir.entryCount(), 1u);
}

// The files of a folder, each with what it holds.
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    return files;
}

// A run killed with SIGKILL at each moment that docs/writing-pages.md names leaves what it
// says there, and nothing else: a hidden file beside the page holding the new page or
// the old one, or a page with other names torn, or nothing.
TEST(OutputFile, LeavesWhatTheDocsSayWhenKilledAtEachMoment) {
    using faults::Call;
    const std::string newPage = "new page " + std::string(3 << 20, 'n');
    struct Moment {
        const char* what;
        bool linked;        // the page has another name beside it
        bool noUnnamed;     // the file system makes no unnamed files
        Call killedBefore;  // the call the run is killed just before
        int skipped;        // calls of that kind that go through first
        const char* hidden; // what a hidden file beside the page holds: "", "old", "new"
        const char* page;   // what the page holds then: "old", "new", "torn"
    };
    const Moment moments[] = {
        {"while the data is read", false, false, Call::Write, 1, "", "old"},
        {"while the data is read, no unnamed files", false, true, Call::Write, 1, "part", "old"},
        {"before the names are exchanged", false, false, Call::Rename, 0, "new", "old"},
        {"after the names were exchanged", false, false, Call::Remove, 0, "old", "new"},
        {"while a page with another name is copied in", true, false, Call::CopyRead, 1, "", "torn"},
    };
    for (const Moment& m : moments) {
        TempDir dir;
        const std::string page = dir.file("page.htm");
        WriteBytes(page, "old page");
        if (m.linked) {
            std::filesystem::create_hard_link(page, dir.file("other.htm"));
        }
        const pid_t child = ::fork();
        if (child == 0) {
            if (m.noUnnamed) {
                faults::Inject(Call::CreateTemporary, EOPNOTSUPP);
            }
            auto calls = std::make_shared<int>(0);
            faults::Before(m.killedBefore, [&m, calls] {
                if ((*calls)++ == m.skipped) {
                    ::raise(SIGKILL);
                }
            });
            OutputFile out(page);
            for (std::size_t at = 0; at < newPage.size(); at += 4096) {
                out.write(std::string_view(newPage).substr(at, 4096));
            }
            out.commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << m.what << ": " << status;
        std::map<std::string, std::string> files = filesIn(dir.path());
        const std::string pageNow = files["page.htm"];
        if (std::string(m.page) == "torn") {
            EXPECT_LT(pageNow.size(), newPage.size()) << m.what;
            EXPECT_EQ(pageNow, newPage.substr(0, pageNow.size())) << m.what;
            EXPECT_EQ(files["other.htm"], pageNow) << m.what;
        } else {
            EXPECT_EQ(pageNow, std::string(m.page) == "new" ? newPage : "old page") << m.what;
        }
        files.erase("page.htm");
        files.erase("other.htm");
        if (*m.hidden == '\0') {
            EXPECT_TRUE(files.empty()) << m.what << ": " << files.begin()->first;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << m.what;
        const auto& [name, held] = *files.begin();
        EXPECT_EQ(name.rfind(".page.htm.", 0), 0u) << m.what << ": " << name;
        EXPECT_EQ(name.size(), std::string(".page.htm.XXXXXXXX.tmp").size()) << name;
        if (std::string(m.hidden) == "part") {
            EXPECT_FALSE(held.empty()) << m.what;
            EXPECT_EQ(held, newPage.substr(0, held.size())) << m.what;
        } else {
            EXPECT_EQ(held, std::string(m.hidden) == "new" ? newPage : "old page") << m.what;
        }
    }
}

// The replaced page keeps its access control list, as a shell's ">" keeps it.
TEST(OutputFile, KeepsTheAccessControlList) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    if (std::system(("setfacl -m g::---,u:1001:rw- '" + page + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "setfacl is missing or the file system has no ACLs";
    }
    auto acl = [&] { return testing::CommandOutput("getfacl -cp '" + page + "' | grep -v '^#'"); };
    const std::string before = acl();
    ASSERT_NE(before.find("user:1001:rw-"), std::string::npos);
    const ino_t inode = inodeOf(page);
    EXPECT_EQ(ReplaceWith(page, "new page"), "");
    EXPECT_NE(inodeOf(page), inode);
    EXPECT_EQ(acl(), before);
    EXPECT_EQ(ReadBytes(page), "new page");
}

// A folder that lets no file be renamed or removed (chattr +a) gets the page in place
// and keeps no temporary file.
TEST(OutputFile, WritesInPlaceInAnAppendOnlyFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a folder append-only";
    }
    TempDir dir;
    const std::string folder = dir.file("log");
    std::filesystem::create_directory(folder);
    const std::string page = folder + "/page.htm";
    WriteBytes(page, "old page");
    if (std::system(("chattr +a '" + folder + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "the file system has no append-only folders";
    }
    const std::string failure = ReplaceWith(page, "new page");
    std::system(("chattr -a '" + folder + "'").c_str());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(page), "new page");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(OutputFile, RefusesTargetsThatCannotTakeAPage) {
    TempDir dir;
    const std::string nowhere = dir.file("nowhere.htm");
    std::filesystem::create_symlink(dir.file("missing/page.htm"), nowhere);
    std::filesystem::create_symlink(dir.file("missing.htm"), dir.file("dangling.htm"));
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> refused = {
        nowhere,    dir.file("dangling.htm"), fifo,
        socketPath, dir.path().string(),      dir.file("missing/page.htm")};
    const std::string block = dir.file("block");
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) {
        refused.push_back(block);
    }
    for (const std::string& path : refused) {
        const std::string failure = ReplaceWith(path, "page");
        EXPECT_EQ(failure.rfind("Datei " + path + kCreateTail + ": ", 0), 0u)
            << path << ": " << failure;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.htm")));
    ::close(listener);

    // A pipe with a reader, and a character device, are written in place.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ReplaceWith(fifo, "through the pipe"), "");
    char received[64] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 16);
    EXPECT_STREQ(received, "through the pipe");
    ::close(reader);
    EXPECT_EQ(ReplaceWith("/dev/null", "page"), "");
}

TEST(OutputFile, KeepsItsTemporaryFilePrivateAndUnnamed) {
    TempDir dir;
    const std::string page = dir.file("page.htm");
    WriteBytes(page, "old page");
    ::chmod(page.c_str(), 0644);
    {
        OutputFile out(page);
        out.write(std::string(3 << 20, 'x'));
        const auto unnamed = UnnamedFilesOf("self", dir.path());
        ASSERT_EQ(unnamed.size(), 1u);
        EXPECT_EQ(modeOf(unnamed[0]), 0600u);
        EXPECT_EQ(dir.entryCount(), 1u);
        EXPECT_EQ(ReadBytes(page), "old page");
        out.commit();
    }
    EXPECT_EQ(modeOf(page), 0644u);
    EXPECT_EQ(ReadBytes(page).size(), 3u << 20);
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_TRUE(UnnamedFilesOf("self", dir.path()).empty());
}

TEST(OutputFile, ReplacesAndCreatesFilesWithLongNames) {
    TempDir dir;
    const std::string existing = dir.file(std::string(246, 'e') + ".htm");
    const std::string fresh = dir.file(std::string(251, 'n') + ".htm");
    WriteBytes(existing, "old");
    EXPECT_EQ(ReplaceWith(existing, "new"), "");
    EXPECT_EQ(ReplaceWith(fresh, "new"), "");
    EXPECT_EQ(ReadBytes(existing), "new");
    EXPECT_EQ(ReadBytes(fresh), "new");
    EXPECT_EQ(dir.entryCount(), 2u);
}

TEST(InputFile, TreatsAReadErrorAsAFailureToOpen) {
    InputFile memory("/proc/self/mem"); // opens, but reading at offset 0 fails
    char buffer[16];
    try {
        memory.read(buffer, sizeof buffer);
        ADD_FAILURE() << "read succeeded";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        EXPECT_EQ(std::string(e.what()) + ": " + e.reason(),
                  "Datei /proc/self/mem kann nicht ge\xC3\xB6"
                  "ffnet werden: Input/output error");
    }
}

// Points the user's folder for temporary files at folder while it lives.
class TemporaryFolderAt {
  public:
    explicit TemporaryFolderAt(const std::string& folder) { set(folder.c_str()); }
    ~TemporaryFolderAt() { set(nullptr); }

  private:
    static void set(const char* folder) {
        folder != nullptr ? ::setenv("TMPDIR", folder, 1) : ::unsetenv("TMPDIR");
    }
};

// A copy reads back byte for byte from its start, unnamed or under a hidden name where
// the system cannot make an unnamed file, and leaves no name behind; any failure of
// the system is a failure to read the data.
TEST(SpooledData, ReadsBackWhatWasWrittenAndLeavesNothing) {
    TempDir dir;
    const TemporaryFolderAt temporary(testing::PathText(dir.path()));
    std::string bytes;
    for (int i = 0; bytes.size() < (3 << 20); ++i) {
        bytes += "<ITEM " + std::to_string(i) + std::string(i % 300, '\xE9') + ",|x|>\n";
    }
    for (const bool unnamed : {true, false}) {
        if (!unnamed) {
            faults::Inject(faults::Call::CreateTemporary, EOPNOTSUPP);
        }
        {
            SpooledData spool("-");
            faults::Clear();
            EXPECT_EQ(dir.entryCount(), unnamed ? 0u : 1u);
            for (std::size_t at = 0; at < bytes.size(); at += 100000) {
                spool.write(std::string_view(bytes).substr(at, 100000));
            }
            std::string back;
            char buffer[70000];
            while (const std::size_t n = spool.read(buffer, sizeof buffer)) {
                back.append(buffer, n);
            }
            EXPECT_TRUE(back == bytes) << back.size() << " of " << bytes.size();
        }
        EXPECT_EQ(dir.entryCount(), 0u) << unnamed;
    }
    const struct {
        faults::Call call;
        int error;
    } failures[] = {{faults::Call::CreateTemporary, ENOSPC},
                    {faults::Call::Write, ENOSPC},
                    {faults::Call::CopyRead, EIO}};
    for (const auto& failure : failures) {
        faults::Inject(failure.call, failure.error);
        try {
            SpooledData spool("nav.txt");
            spool.write("<ITEM a,|b|>\n");
            char buffer[16];
            spool.read(buffer, sizeof buffer);
            ADD_FAILURE() << "no failure for " << failure.error;
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
            EXPECT_EQ(e.path(), "nav.txt");
            EXPECT_EQ(e.reason(), std::strerror(failure.error));
        }
        faults::Clear();
        EXPECT_EQ(dir.entryCount(), 0u) << failure.error;
    }
}

TEST(BuildPage, TouchesNothingWhenTheDataCannotBeRead) {
    TempDir dir;
    const SettingsLocation settings{dir.file("veskadel.ini"), false};
    const std::string page = dir.file("nav.htm");
    WriteBytes(page, "old page");
    EXPECT_THROW(BuildPage(testing::WindowRequest("/proc/self/mem", page, {"h"}, {"f"}, false, "",
                                                  settings)),
                 FileError);
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(dir.entryCount(), 1u);
}

#endif

} // namespace
} // namespace tarvanel
