// The system's protections of shared folders apply to the pages written there exactly
// as to the user's own shell commands. These tests change kernel settings for the whole
// machine, so they run alone (RUN_SERIAL), and put every setting back.
#include "file_error.h"
#include "file_io.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvanel {
namespace {

using testing::ReadBytes;
using testing::ReplaceWith;
using testing::TempDir;
using testing::WriteBytes;

// Sets a switch under /proc/sys for the life of the object. A guard process puts the
// old value back once the test lets go of it: when the object goes, or when the test's
// process ends in any other way, killed by its timeout included.
class KernelSwitch {
  public:
    KernelSwitch(std::string path, const std::string& value) : path_(std::move(path)) {
        const std::string old = ReadBytes(path_);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        guard_ = ::fork();
        if (guard_ == 0) {
            guard(ends[0], old);
        }
        ::close(ends[0]);
        if (guard_ < 0) {
            ::close(ends[1]);
            return;
        }
        held_ = ends[1];
        std::ofstream out(path_);
        out << value;
        out.close();
        set_ = out.good() && ReadBytes(path_).rfind(value, 0) == 0;
    }
    ~KernelSwitch() {
        if (held_ >= 0) {
            ::close(held_);
            ::waitpid(guard_, nullptr, 0);
        }
    }
    KernelSwitch(const KernelSwitch&) = delete;
    KernelSwitch& operator=(const KernelSwitch&) = delete;
    bool set() const { return set_; }

  private:
    // Waits, in a session of its own that the signals to the test's group pass by, until
    // the last holder of the pipe's other end has closed it, then writes the old value.
    [[noreturn]] void guard(int pipe, const std::string& old) {
        ::setsid();
        ::dup2(pipe, 0);
        ::close_range(1, ~0U, 0); // keeps no other guard's pipe open
        char byte;
        while (::read(0, &byte, 1) < 0 && errno == EINTR) {
        }
        const int fd = ::open(path_.c_str(), O_WRONLY);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, old.data(), old.size());
            ::close(fd);
            ::_exit(written == static_cast<ssize_t>(old.size()) ? 0 : 1);
        }
        ::_exit(1);
    }

    std::string path_;
    pid_t guard_ = -1;
    int held_ = -1;
    bool set_ = false;
};

// A test killed while it holds a setting, as by its timeout, leaves the setting as it was.
TEST(KernelProtection, PutsASettingBackWhenItsTestIsKilled) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to set fs.protected_regular";
    }
    const std::string path = "/proc/sys/fs/protected_regular";
    const std::string old = ReadBytes(path);
    const std::string other = old.rfind('0', 0) == 0 ? "1" : "0";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t test = ::fork();
    if (test == 0) {
        ::close(ready[0]);
        KernelSwitch protection(path, other);
        const char said = protection.set() ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char said = 0;
    const bool told = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    const bool changed = ReadBytes(path).rfind(other, 0) == 0;
    ::kill(test, SIGKILL);
    ::waitpid(test, nullptr, 0);
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        back = ReadBytes(path) == old;
        if (!back) {
            ::usleep(50000);
        }
    }
    if (!back) {
        std::ofstream(path) << old; // so that this test's own failure changes nothing
    }
    if (told && said == 'n') {
        GTEST_SKIP() << "fs.protected_regular cannot be set here";
    }
    ASSERT_TRUE(told);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(back) << "the setting stayed changed after its test was killed";
}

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
