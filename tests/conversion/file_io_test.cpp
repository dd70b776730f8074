#include "file_error.h"
#include "file_io.h"
#include "page_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kCreateTail = " kann nicht erstellt werden";

// Replaces the file at path with content; the failure's text and reason, or "".
std::string replaceWith(const std::string& path, const std::string& content) {
    try {
        OutputFile out(path);
        out.write(content);
        out.commit();
    } catch (const FileError& e) {
        return std::string(e.what()) + ": " + e.reason();
    }
    return {};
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
        EXPECT_EQ(replaceWith(page, "new page").rfind("Datei " + page + kCreateTail + ": ", 0), 0u);
    }
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_EQ(replaceWith(page, "new page"), "");
    EXPECT_EQ(ReadBytes(page), "new page");
    EXPECT_EQ(replaceWith(dir.file("fresh.htm"), "fresh"), "");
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
// replaced, in place.
TEST(OutputFile, WritesWhatAnOrdinaryUserMayWriteAndNothingElse) {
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
        bool written;
    };
    const Case cases[] = {
        {"read-only file", dir.file("read-only.htm"), 0444, false},
        {"writable file in a closed folder", closed + "/page.htm", 0666, true},
        {"another user's writable file in a sticky folder", sticky + "/page.htm", 0666, true},
        {"another user's writable file in the user's folder", own + "/page.htm", 0666, true},
        {"new file in a closed folder", closed + "/new.htm", 0, false},
        {"own new file", dir.file("new.htm"), 0, true},
    };
    for (const Case& c : cases) {
        if (c.mode != 0) {
            WriteBytes(c.path, "old page");
            ::chmod(c.path.c_str(), c.mode);
        }
        const ino_t before = inodeOf(c.path);
        const int result =
            AsNobody([&] { return replaceWith(c.path, "new page").empty() ? 0 : 1; });
        EXPECT_EQ(result, c.written ? 0 : 1) << c.what;
        if (c.mode != 0) {
            EXPECT_EQ(ReadBytes(c.path), c.written ? "new page" : "old page") << c.what;
            EXPECT_EQ(inodeOf(c.path), before) << c.what;
            EXPECT_EQ(modeOf(c.path), c.mode) << c.what;
            struct stat st {};
            ::stat(c.path.c_str(), &st);
            EXPECT_EQ(st.st_uid, 0u) << c.what;
        } else {
            EXPECT_EQ(std::filesystem::exists(c.path), c.written) << c.what;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(closed), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sticky), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own), {}), 1);
}

TEST(BuildPage, StopsAtAReadOnlySettingsFileAndNeverWritesOverItsData) {
    TempDir dir;
    OpenToEveryone(dir.path());
    const std::string data = dir.file("nav.txt");
    const std::string page = dir.file("nav.htm");
    WriteBytes(data, "<ITEM a,|b|>\n");
    WriteBytes(page, "old page");
    ::chmod(page.c_str(), 0666);
    const SettingsLocation settings{dir.file("veskadel.ini"), false};
    WriteBytes(settings.path, "[header]\r\n[/header]\r\n");
    ::chmod(settings.path.c_str(), 0444);
    struct Messages : Messenger {
        void showError(const std::string&) override { std::_Exit(3); }
        void showInformation(const std::string&) override {}
    };
    auto run = [&](const std::string& dataPath, const std::string& outputPath,
                   const std::string& expected) {
        return AsNobody([&] {
            Messages messages;
            try {
                BuildPage(dataPath, outputPath, {"h"}, {"f"}, false, "", messages, settings);
            } catch (const FileError& e) {
                return e.what() == expected ? 0 : 2;
            }
            return 1;
        });
    };
    EXPECT_EQ(run(data, page, "Datei " + settings.path + kCreateTail), 0);
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(ReadBytes(settings.path), "[header]\r\n[/header]\r\n");

    // In a folder closed to the user the page is written in place, which would
    // overwrite the data file while it is read.
    ::chmod(settings.path.c_str(), 0666);
    ::chmod(data.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(run(data, data, "Datei " + data + kCreateTail), 0);
    EXPECT_EQ(ReadBytes(data), "<ITEM a,|b|>\n");
    EXPECT_EQ(run(data, page, "none"), 1);
    EXPECT_NE(ReadBytes(page).find("<LI><A HREF=\"b\">a</A></LI>"), std::string::npos);
}

// Sets a switch under /proc/sys for the life of the object, and puts it back.
class KernelSwitch {
  public:
    KernelSwitch(std::string path, const std::string& value) : path_(std::move(path)) {
        old_ = ReadBytes(path_);
        std::ofstream out(path_);
        out << value;
        out.close();
        set_ = out.good() && ReadBytes(path_).rfind(value, 0) == 0;
    }
    ~KernelSwitch() {
        if (set_) {
            std::ofstream(path_) << old_;
        }
    }
    bool set() const { return set_; }

  private:
    std::string path_, old_;
    bool set_ = false;
};

TEST(OutputFile, LeavesALinkThatAnotherUserPlantedAlone) {
    KernelSwitch protection("/proc/sys/fs/protected_symlinks", "1");
    if (!protection.set()) {
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    }
    TempDir dir;
    const std::string secret = dir.file("secret.conf");
    WriteBytes(secret, "secret");
    const std::string pub = dir.file("pub");
    std::filesystem::create_directory(pub);
    ::chmod(pub.c_str(), 01777);
    const std::string planted = pub + "/out.html";
    std::filesystem::create_symlink(secret, planted);
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(replaceWith(planted, "page"),
              "Datei " + planted + kCreateTail + ": Permission denied");
    EXPECT_EQ(ReadBytes(secret), "secret");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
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
        const std::string failure = replaceWith(path, "page");
        EXPECT_EQ(failure.rfind("Datei " + path + kCreateTail + ": ", 0), 0u)
            << path << ": " << failure;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.htm")));
    ::close(listener);

    // A pipe with a reader, and a character device, are written in place.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(replaceWith(fifo, "through the pipe"), "");
    char received[64] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 16);
    EXPECT_STREQ(received, "through the pipe");
    ::close(reader);
    EXPECT_EQ(replaceWith("/dev/null", "page"), "");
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
    EXPECT_EQ(replaceWith(existing, "new"), "");
    EXPECT_EQ(replaceWith(fresh, "new"), "");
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

TEST(BuildPage, TouchesNothingWhenTheDataCannotBeRead) {
    TempDir dir;
    const SettingsLocation settings{dir.file("veskadel.ini"), false};
    const std::string page = dir.file("nav.htm");
    WriteBytes(page, "old page");
    struct : Messenger {
        void showError(const std::string&) override {}
        void showInformation(const std::string&) override { ADD_FAILURE() << "reported success"; }
    } messages;
    EXPECT_THROW(BuildPage("/proc/self/mem", page, {"h"}, {"f"}, false, "", messages, settings),
                 FileError);
    EXPECT_EQ(ReadBytes(page), "old page");
    EXPECT_EQ(dir.entryCount(), 1u);
}

#endif

} // namespace
} // namespace tarvanel
