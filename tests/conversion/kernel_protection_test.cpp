// The system's protections of shared folders apply to the pages written there exactly
// as to the user's own shell commands. These tests change kernel settings for the whole
// machine, so they run alone (RUN_SERIAL), and put every setting back.
#include "file_error.h"
#include "file_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::ReplaceWith;
using testing::TempDir;
using testing::WriteBytes;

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

// Whether "printf x >> path" succeeds, as the shell's own test of the same file.
bool shellAppends(const std::string& path) {
    return std::system(("timeout 10 sh -c 'printf x >> \"" + path + "\"' 2>/dev/null").c_str()) ==
           0;
}

TEST(KernelProtection, LeavesALinkThatAnotherUserPlantedAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to set fs.protected_symlinks and plant another user's link";
    }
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
    EXPECT_EQ(ReplaceWith(planted, "page"),
              "Datei " + planted + " kann nicht erstellt werden: Permission denied");
    EXPECT_EQ(ReadBytes(secret), "secret");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

// A file or named pipe that another user planted in a sticky, world-writable folder is
// written exactly when the shell's ">>" may write it, under each protection setting.
TEST(KernelProtection, WritesPlantedFilesExactlyWhenTheShellMay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to set fs.protected_regular and plant another user's files";
    }
    struct Case {
        const char* setting;
        const char* value;
        bool fifo;
        bool written;
    };
    const Case cases[] = {
        {"protected_regular", "0", false, true},
        {"protected_regular", "1", false, false},
        {"protected_fifos", "0", true, true},
        {"protected_fifos", "1", true, false},
    };
    for (const Case& c : cases) {
        KernelSwitch protection(std::string("/proc/sys/fs/") + c.setting, c.value);
        if (!protection.set()) {
            GTEST_SKIP() << "fs." << c.setting << " cannot be set here";
        }
        TempDir dir;
        const std::string pub = dir.file("pub");
        std::filesystem::create_directory(pub);
        ::chmod(pub.c_str(), 01777);
        const std::string planted = pub + (c.fifo ? "/pipe" : "/page.htm");
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
        } else {
            WriteBytes(planted, "planted");
            ::chmod(planted.c_str(), 0666);
        }
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        // A reader keeps the pipe open, so that neither writer waits for one.
        const int reader = c.fifo ? ::open(planted.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const bool shell = shellAppends(planted);
        const std::string failure = ReplaceWith(planted, "page");
        if (reader >= 0) {
            ::close(reader);
        }
        EXPECT_EQ(shell, c.written) << c.setting << "=" << c.value;
        EXPECT_EQ(failure.empty(), shell) << c.setting << "=" << c.value << ": " << failure;
        if (!c.fifo) {
            EXPECT_EQ(ReadBytes(planted), shell ? "page" : "planted") << c.setting;
        }
    }
}

} // namespace
} // namespace tarvanel
