// The Linux side of file access: every system call that the conversion makes on files,
// and the process set-up of process_io.h.
#include "file_error.h"
#include "file_io.h"
#include "file_io_internal.h"
#include "process_io.h"
#include "system_faults.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvanel {
namespace {

using faults::Call;

std::string reasonOf(int code) {
    char text[256];
    // The GNU form, which returns the text rather than filling the buffer.
    return ::strerror_r(code, text, sizeof text);
}

std::string lastReason() {
    return reasonOf(errno);
}

// A descriptor that closes itself.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes it and says whether the system took everything written to it.
    bool close() noexcept { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_ = -1;
};

// The calls that a test can make fail (system_faults.h): each returns -1 with errno set
// where a failure was planned, or makes the call.
bool planned(Call call) {
    if (const int error = faults::Take(call); error > 0) {
        errno = error;
        return true;
    }
    return false;
}

ssize_t writeSome(int fd, const char* data, std::size_t size) {
    if (const int error = faults::Take(Call::Write); error != 0) {
        if (error == faults::kShortWrite) {
            return ::write(fd, data, std::max<std::size_t>(size / 2, 1));
        }
        errno = error;
        return -1;
    }
    return ::write(fd, data, size);
}

int sync(int fd) {
    return planned(Call::Sync) ? -1 : ::fsync(fd);
}

// Whether a failed mode change of a file the run made says that its file system holds no
// modes at all.
bool keepsNoModes(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Waits until fd can take (or give) more, for descriptors that a parent left
// non-blocking.
void waitFor(int fd, short events) {
    pollfd poll{fd, events, 0};
    ::poll(&poll, 1, -1);
}

bool clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Writes everything; false (errno set) when the system took less.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = writeSome(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(fd, POLLOUT);
            continue;
        }
        if (n == 0) {
            errno = ENOSPC;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a new file gets: 0666 less the umask. The umask is read from the process's
// status where the system shows it, because setting it to read it back is not safe
// while other threads create files.
mode_t newFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Splits a path at its last '/': the folder ("." when there is none) and the name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A folder, opened so that it can be synced where it may be read.
Fd openFolder(int base, const std::string& path) {
    if (planned(Call::OpenFolder)) {
        return Fd();
    }
    const int fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) {
        return Fd(fd);
    }
    return Fd(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Makes a folder's new entries reach the disk; a folder that may not be read cannot be
// synced, and is left to the system.
void syncFolder(int folder) {
    if (sync(folder) != 0 && errno != EBADF && errno != EINVAL) {
        throw FileError::writeFailed(lastReason());
    }
}

// The folder that holds the file at path and its name there, with every link on the
// way followed, found without /proc and within PATH_MAX at each step. Empty when the
// name no longer holds the file that was opened.
std::optional<std::pair<Fd, std::string>> folderHolding(const std::string& path,
                                                        const struct stat& opened) {
    Fd base;
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        auto [folderPath, name] = splitPath(current);
        if (name.empty() || name == "." || name == "..") {
            return std::nullopt;
        }
        Fd folder = openFolder(base ? base.get() : AT_FDCWD, folderPath);
        struct stat st {};
        if (!folder || ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!sameFile(st, opened)) {
                return std::nullopt;
            }
            return std::make_pair(std::move(folder), std::move(name));
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(folder.get(), name.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
            return std::nullopt;
        }
        current.assign(target, static_cast<std::size_t>(n));
        base = std::move(folder); // a relative link is read from the link's folder
    }
    return std::nullopt;
}

// Whether the system lets nothing in folder be renamed or removed (chattr +a).
bool appendOnly(int folder) {
    int flags = 0;
    return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// The user's folder for temporary files.
Fd userTemporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    Fd folder =
        openFolder(AT_FDCWD, tmpdir != nullptr && tmpdir[0] == '/' ? std::string(tmpdir) : "/tmp");
    return folder ? std::move(folder) : openFolder(AT_FDCWD, "/tmp");
}

// A file of mode 0600 for new content: unnamed where the file system allows it, so that
// nothing is left behind however the program ends, and otherwise a hidden name beside
// the target's, remembered so that an interruption removes it. It takes a name only at
// the last moment, and removes the name it holds when dropped.
class TemporaryFile {
  public:
    // False (errno set) when no file can be made in folder.
    bool make(int folder, const std::string& targetName) {
        folder_ = folder;
        targetName_ = targetName;
        if (planned(Call::CreateTemporary)) {
            return false;
        }
        fd_.reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd_ && ::access(selfPath().c_str(), F_OK) == 0) {
            return true;
        }
        // No unnamed files here, or no /proc to name one through later: a hidden one.
        fd_.reset();
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            return false;
        }
        return takeHiddenName([&](const std::string& name) {
            fd_.reset(::openat(folder_, name.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return static_cast<bool>(fd_);
        });
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Gives the unnamed file a hidden name, so that it can be renamed; false (errno set)
    // when it cannot.
    bool giveName() {
        return !name_.empty() ||
               takeHiddenName([&](const std::string& name) { return linkAs(name); });
    }

    // Links the unnamed file into its folder as name; fails rather than replace anything.
    bool linkAs(const std::string& name) const {
        if (planned(Call::Link)) {
            return false;
        }
        return ::linkat(AT_FDCWD, selfPath().c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    }

    // The hidden name no longer names this file (it was renamed away or exchanged).
    void nameMoved() {
        name_.clear();
        pending_.forget();
    }

    // Removes its name; the open file stays.
    void dropName() noexcept {
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
            nameMoved();
        }
    }

    // Lets the file go: its name, if it has one, and the file itself.
    void discard() noexcept {
        dropName();
        fd_.reset();
    }

    // Closes the file once its content is in place; false when the system did not take
    // all of it.
    bool close() noexcept { return !fd_ || fd_.close(); }

    ~TemporaryFile() { dropName(); }

  private:
    std::string selfPath() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

    // Tries fresh hidden names with make(name) while a name is taken.
    template <class Make> bool takeHiddenName(Make make) {
        static thread_local std::mt19937_64 random(std::random_device{}());
        constexpr std::size_t kExtra = 1 + 1 + 8 + 4; // ".", ".", eight digits, ".tmp"
        for (int attempt = 0; attempt < 100; ++attempt) {
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08llx",
                          static_cast<unsigned long long>(random() & 0xFFFFFFFFULL));
            std::string name =
                "." + targetName_.substr(0, NAME_MAX - kExtra) + "." + digits + ".tmp";
            PendingName pending(folder_, name.data(), name.size());
            if (make(name)) {
                name_ = std::move(name);
                pending_ = std::move(pending);
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    Fd fd_;
    int folder_ = -1; // the folder's owner keeps it open
    std::string targetName_;
    std::string name_;
    PendingName pending_;
};

// Keeps catchable interruptions waiting while a file is written in place, so that the
// file is never left half-copied by one; they take effect when it is done.
class InterruptionsHeld {
  public:
    InterruptionsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~InterruptionsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

  private:
    sigset_t old_;
};

// Every extended attribute of a file (its ACL among them), by name.
std::optional<std::vector<std::pair<std::string, std::string>>> attributesOf(int fd) {
    std::vector<std::pair<std::string, std::string>> attributes;
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
        if (errno == ENOTSUP) {
            return attributes;
        }
        return std::nullopt;
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
        return std::nullopt;
    }
    names.resize(static_cast<std::size_t>(listed));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        std::string value(static_cast<std::size_t>(std::max<ssize_t>(n, 0)), '\0');
        if (n < 0 || ::fgetxattr(fd, name.c_str(), value.data(), value.size()) != n) {
            return std::nullopt;
        }
        attributes.emplace_back(name, std::move(value));
    }
    return attributes;
}

enum class Plan { NewFile, Replacement, InPlace, Stream };

class LinuxDestination final : public Destination::State {
  public:
    LinuxDestination(const std::string& path, Destination::Fallback fallback)
        : path_(path), fallback_(fallback) {
        // Opened for writing along the path as given, as a shell's ">>" opens it, so that
        // the system applies its permissions and its protections of shared folders
        // (fs.protected_symlinks, fs.protected_regular, fs.protected_fifos) exactly as
        // for the user's own commands. O_CREAT is what makes the last two apply; it is
        // only used once the file is known to exist, so that nothing is created here.
        Fd probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!probe) {
            if (errno != ENOENT) {
                refuse(lastReason());
            }
            planNewFile();
            return;
        }
        struct stat probed {};
        ::fstat(probe.get(), &probed);
        target_.reset(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        if (!target_) {
            refuse(lastReason());
        }
        if (::fstat(target_.get(), &targetStat_) != 0) {
            refuse(lastReason());
        }
        if (!sameFile(probed, targetStat_)) {
            refuse("another file took its name while it was opened");
        }
        switch (targetStat_.st_mode & S_IFMT) {
        case S_IFREG:
            planExisting();
            return;
        case S_IFCHR:
        case S_IFIFO:
            planStream();
            return;
        case S_IFBLK:
            refuse("a block device is not written");
        default:
            refuse("not a file");
        }
    }

    // An open descriptor, written as it is.
    LinuxDestination(int fd, const std::string& name)
        : path_(name), fallback_(Destination::Fallback::InPlace), plan_(Plan::Stream),
          borrowed_(fd) {
        if (::fstat(fd, &targetStat_) != 0) {
            refuse(lastReason());
        }
    }

    void write(const char* data, std::size_t size) override {
        const int fd = plan_ == Plan::Stream ? streamFd() : temp_.fd();
        if (!writeAll(fd, data, size)) {
            throw FileError::writeFailed(lastReason());
        }
    }

    void commit(bool synced) override {
        switch (plan_) {
        case Plan::NewFile:
            commitNewFile(synced);
            break;
        case Plan::Replacement:
            commitReplacement(synced);
            break;
        case Plan::InPlace:
            copyIntoTarget(synced);
            break;
        case Plan::Stream:
            if (synced && S_ISREG(targetStat_.st_mode) && sync(streamFd()) != 0) {
                throw FileError::writeFailed(lastReason());
            }
            break;
        }
        if (!temp_.close() || (target_ && !target_.close())) {
            throw FileError::writeFailed(lastReason());
        }
    }

    bool isFileOf(std::intptr_t input) const override {
        struct stat in {};
        return plan_ != Plan::NewFile && ::fstat(static_cast<int>(input), &in) == 0 &&
               sameFile(in, targetStat_);
    }

  private:
    [[noreturn]] void refuse(const std::string& reason) const {
        throw FileError::cannotCreate(path_, reason);
    }

    int streamFd() const { return borrowed_ >= 0 ? borrowed_ : target_.get(); }

    void planNewFile() {
        auto [folderPath, name] = splitPath(path_);
        if (name.empty() || name == "." || name == "..") {
            refuse(reasonOf(EISDIR));
        }
        name_ = std::move(name);
        folder_ = openFolder(AT_FDCWD, folderPath);
        if (!folder_) {
            refuse(lastReason());
        }
        struct stat st {};
        if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // The open found nothing, yet the name is there: a link to nowhere, which
            // is not followed to make a file wherever it points.
            refuse("a symbolic link to a missing file");
        }
        if (!temp_.make(folder_.get(), name_)) {
            refuse(lastReason());
        }
        mode_ = newFileMode();
        plan_ = Plan::NewFile;
    }

    void planExisting() {
        mode_ = targetStat_.st_mode & 07777;
        auto holder = folderHolding(path_, targetStat_);
        if (!holder) {
            planInPlace("its folder cannot be found");
            return;
        }
        folder_ = std::move(holder->first);
        name_ = std::move(holder->second);
        if (appendOnly(folder_.get())) {
            planInPlace("its folder lets no file be replaced");
            return;
        }
        if (!temp_.make(folder_.get(), name_)) {
            if (errno != EACCES && errno != EPERM && errno != EROFS) {
                refuse(lastReason());
            }
            planInPlace(lastReason());
            return;
        }
        if (!keepOwnerAndGroup()) {
            planInPlace("another user owns it");
            return;
        }
        plan_ = Plan::Replacement;
    }

    // Gives the new file the old one's owner and group; false when the owner cannot be
    // kept. A group the user may not give stays the user's own, with no more rights than
    // everyone has, so that nobody gains access by the replacement.
    bool keepOwnerAndGroup() {
        struct stat made {};
        ::fstat(temp_.fd(), &made);
        if (made.st_uid == targetStat_.st_uid && made.st_gid == targetStat_.st_gid) {
            return true;
        }
        if (!planned(Call::Chown) &&
            ::fchown(temp_.fd(), targetStat_.st_uid, targetStat_.st_gid) == 0) {
            return true;
        }
        if (made.st_uid != targetStat_.st_uid) {
            return false;
        }
        const mode_t others = mode_ & 07;
        mode_ = (mode_ & ~static_cast<mode_t>(070)) | ((mode_ & 070) & (others << 3));
        return true;
    }

    void planInPlace(const std::string& why) {
        if (fallback_ == Destination::Fallback::None) {
            refuse(why);
        }
        // The new content is collected elsewhere and copied in only at commit, when the
        // data was read to its end and everything else has succeeded.
        temp_.discard();
        folder_ = userTemporaryFolder();
        if (!folder_ || !temp_.make(folder_.get(), name_.empty() ? "page" : name_)) {
            refuse(lastReason());
        }
        plan_ = Plan::InPlace;
    }

    void planStream() {
        if (fallback_ == Destination::Fallback::None) {
            refuse("not a regular file");
        }
        // A pipe (whose reader is there, or the open would have failed) or a character
        // device is written in place, blocking as usual. No other copy of the tool may
        // write the same pipe at the same time, which would mix two pages in it; a
        // character device such as /dev/null or a terminal is shared by nature.
        if (!clearNonBlocking(target_.get())) {
            refuse(lastReason());
        }
        if (S_ISFIFO(targetStat_.st_mode) && ::flock(target_.get(), LOCK_EX | LOCK_NB) != 0) {
            refuse(errno == EWOULDBLOCK ? "another program is writing this pipe" : lastReason());
        }
        plan_ = Plan::Stream;
    }

    void applyMetadata() {
        // A file system that keeps no modes (FAT) gives every file the mount's, as it
        // gives the file the shell writes; only the owner of the new file could be refused
        // otherwise, and that is the run itself.
        if (::fchmod(temp_.fd(), mode_) != 0 && !keepsNoModes(errno)) {
            refuse(lastReason());
        }
        if (plan_ != Plan::Replacement) {
            return;
        }
        // Extended attributes (an ACL among them) are kept, or the file is not replaced.
        const auto attributes = attributesOf(target_.get());
        if (!attributes) {
            refuse("its extended attributes cannot be read: " + lastReason());
        }
        for (const auto& [name, value] : *attributes) {
            if (planned(Call::SetAttribute) ||
                ::fsetxattr(temp_.fd(), name.c_str(), value.data(), value.size(), 0) != 0) {
                const int error = errno;
                std::string now(value.size(), '\0');
                if (::fgetxattr(temp_.fd(), name.c_str(), now.data(), now.size()) !=
                        static_cast<ssize_t>(value.size()) ||
                    now != value) {
                    refuse("its extended attribute " + name +
                           " cannot be kept: " + reasonOf(error));
                }
            }
        }
    }

    void commitNewFile(bool synced) {
        if (synced && sync(temp_.fd()) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        applyMetadata();
        // The name is taken only if nothing took it meanwhile.
        if (temp_.name().empty()) {
            if (!temp_.linkAs(name_)) {
                refuse(errno == EEXIST ? "another file took its name while it was written"
                                       : lastReason());
            }
        } else if (!renameNoReplace()) {
            refuse(errno == EEXIST ? "another file took its name while it was written"
                                   : lastReason());
        }
        if (synced) {
            syncFolder(folder_.get());
        }
    }

    bool renameNoReplace() {
        if (planned(Call::Rename)) {
            return false;
        }
        const char* from = temp_.name().c_str();
        if (::renameat2(folder_.get(), from, folder_.get(), name_.c_str(), RENAME_NOREPLACE) == 0) {
            temp_.nameMoved();
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return false;
        }
        if (::linkat(folder_.get(), from, folder_.get(), name_.c_str(), 0) == 0) {
            temp_.dropName();
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP) {
            return false;
        }
        // Without hard links either (FAT), the name is checked and then taken, as the
        // shell's > would take it.
        struct stat st {};
        if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return false;
        }
        if (errno != ENOENT || ::renameat(folder_.get(), from, folder_.get(), name_.c_str()) != 0) {
            return false;
        }
        temp_.nameMoved();
        return true;
    }

    void commitReplacement(bool synced) {
        if (synced && sync(temp_.fd()) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        applyMetadata();
        if (!temp_.giveName()) {
            refuseOrCopyIn(synced);
            return;
        }
        // The two names are exchanged, so that the old file is replaced only while its
        // name still holds it: another file that took the name meanwhile is put back.
        const int folder = folder_.get();
        const char* from = temp_.name().c_str();
        if (!planned(Call::Rename) &&
            ::renameat2(folder, from, folder, name_.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat st {};
            if (::fstatat(folder, from, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(st, targetStat_)) {
                ::renameat2(folder, from, folder, name_.c_str(), RENAME_EXCHANGE);
                refuse("another file took its name while it was written");
            }
            temp_.dropName(); // the old file, now under the hidden name
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system that cannot exchange names: checked, then renamed.
            struct stat st {};
            if (::fstatat(folder, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(st, targetStat_)) {
                refuse("another file took its name while it was written");
            }
            if (::renameat(folder, from, folder, name_.c_str()) != 0) {
                refuseOrCopyIn(synced);
                return;
            }
            temp_.nameMoved();
        } else {
            refuseOrCopyIn(synced);
            return;
        }
        if (synced) {
            syncFolder(folder);
        }
    }

    // The rename was refused (a sticky folder lets nobody but the owner replace a
    // file, though others may write it): the file is written in place where that is
    // allowed.
    void refuseOrCopyIn(bool synced) {
        const int error = errno;
        temp_.dropName();
        if (fallback_ == Destination::Fallback::None ||
            (error != EPERM && error != EACCES && error != EBUSY)) {
            refuse(reasonOf(error));
        }
        plan_ = Plan::InPlace;
        copyIntoTarget(synced);
    }

    // Copies the finished content into the target itself, under an exclusive lock, so
    // that writers of the same file take turns instead of mixing their pages. Each part
    // copied is freed in the temporary file, so that the copy needs room for one page,
    // as a shell's ">" does.
    void copyIntoTarget(bool synced) {
        InterruptionsHeld held;
        const int target = target_.get();
        const int temp = temp_.fd();
        for (;;) {
            if (!planned(Call::Lock) && ::flock(target, LOCK_EX) == 0) {
                break;
            }
            if (errno != EINTR) {
                refuse("it cannot be locked: " + lastReason());
            }
        }
        if (planned(Call::Truncate) || ::ftruncate(target, 0) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        std::vector<char> buffer(1 << 20);
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(temp, buffer.data(), buffer.size(), at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                throw FileError::writeFailed(lastReason());
            }
            if (n == 0) {
                break;
            }
            if (::lseek(target, at, SEEK_SET) != at ||
                !writeAll(target, buffer.data(), static_cast<std::size_t>(n))) {
                throw FileError::writeFailed(lastReason());
            }
            ::fallocate(temp, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, n);
            at += n;
        }
        if (synced && sync(target) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        ::flock(target, LOCK_UN);
    }

    std::string path_; // as given, for messages
    Destination::Fallback fallback_;
    Plan plan_ = Plan::NewFile;
    Fd target_;         // the existing file as opened
    int borrowed_ = -1; // an open descriptor that is not this object's to close
    struct stat targetStat_ {};
    Fd folder_;        // the folder of the temporary file
    std::string name_; // the target's name in its folder
    TemporaryFile temp_;
    mode_t mode_ = 0; // the mode the new content gets
};

} // namespace

std::unique_ptr<Destination::State> OpenDestination(const std::string& path,
                                                    Destination::Fallback fallback) {
    return std::make_unique<LinuxDestination>(path, fallback);
}

std::unique_ptr<Destination::State> OpenDescriptor(int fd, const std::string& name) {
    return std::make_unique<LinuxDestination>(fd, name);
}

void RemovePendingFile(std::intptr_t folder, const char* name) noexcept {
    ::unlinkat(static_cast<int>(folder), name, 0);
}

// ---- Reading ---------------------------------------------------------------------

InputFile::InputFile(const std::string& path, Accept accept) : path_(path) {
    // O_NONBLOCK keeps a pipe without a writer from hanging the open where only regular
    // files are read. Where pipes are read, one is opened the usual way, which waits
    // for its writer, so that its data is not taken for an empty file; it is not opened
    // and closed first, which would make a writer already waiting lose its reader.
    struct stat named {};
    const bool pipe =
        accept == Accept::Any && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipe ? 0 : O_NONBLOCK));
    if (fd < 0) {
        throw FileError::cannotOpen(path, lastReason());
    }
    native_ = fd;
    struct stat st {};
    std::string reason;
    if (::fstat(fd, &st) != 0) {
        reason = lastReason();
    } else if (S_ISDIR(st.st_mode)) {
        reason = reasonOf(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        if (accept == Accept::RegularFile) {
            reason = "not a regular file";
        } else if (!clearNonBlocking(fd)) {
            reason = lastReason();
        }
    } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        reason = errno == EWOULDBLOCK ? "another program is writing it" : lastReason();
    }
    if (!reason.empty()) {
        close();
        throw FileError::cannotOpen(path, reason);
    }
}

std::intptr_t StandardInputHandle() {
    return STDIN_FILENO;
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    const int fd = static_cast<int>(native_);
    while (fd >= 0) {
        const ssize_t n = planned(Call::Read) ? -1 : ::read(fd, buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(fd, POLLIN);
        } else if (errno != EINTR) {
            throw FileError::cannotOpen(path_, lastReason());
        }
    }
    return 0;
}

void InputFile::close() noexcept {
    if (native_ >= 0 && owned_) {
        ::close(static_cast<int>(native_));
    }
    native_ = -1;
}

// ---- Paths -----------------------------------------------------------------------

PathKind KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return PathKind::Missing;
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty() || KindOf(folder) == PathKind::Folder) {
        return true;
    }
    const auto [parent, name] = splitPath(folder);
    if (parent != folder && !MakeFolders(parent)) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExecutablePath() {
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string_view FolderSeparators() {
    return "/";
}

std::string PerUserSettingsFolder(const std::string& programDirectory) {
    // The copy installed for every user of the machine, where they may not write.
    if (programDirectory != TARVANEL_INSTALL_BINDIR "/") {
        return {};
    }
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/tarvanel/";
    }
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/tarvanel/";
    }
    // Without HOME (a service, env -i), the home folder the password database names: never
    // the program folder that every user shares.
    if (const passwd* user = ::getpwuid(::geteuid());
        user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
        return std::string(user->pw_dir) + "/.config/tarvanel/";
    }
    return {};
}

std::string_view ReasonForOwnDataFile() {
    return "it is the data file";
}

std::string_view ReasonForSettingsFile() {
    return "it is the settings file";
}

// ---- The process -----------------------------------------------------------------

namespace {

extern "C" void removeTemporaryFilesAndExit(int signal) {
    RemovePendingFiles();
    ::_exit(128 + signal);
}

} // namespace

std::optional<std::vector<std::string>> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::optional<std::string> TextForPage(std::string_view argument) {
    return std::string(argument);
}

bool WriteText(int fd, std::string_view text) {
    return writeAll(fd, text.data(), text.size());
}

void UseBinaryStandardStreams() {
    // Linux streams are bytes already.
}

void EndQuietlyWhenTheReaderGoes() {
    ::signal(SIGPIPE, SIG_DFL);
}

void RemoveTemporaryFilesOn(Interruptions interruptions) {
    struct sigaction action {};
    action.sa_handler = removeTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    const std::initializer_list<int> terminal = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    const std::initializer_list<int> session = {SIGHUP, SIGTERM};
    for (const int signal : interruptions == Interruptions::Terminal ? terminal : session) {
        ::sigaction(signal, &action, nullptr);
    }
    // A write beyond the file size limit then fails with EFBIG and is reported like any
    // other failed write, with the temporary file removed.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tarvanel
