// The POSIX side of file access: every system call that the conversion makes on files.
#include "file_io.h"

#include "file_error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvanel {
namespace {

std::string reasonOf(int code) {
    char text[256];
    // The GNU form, which returns the text rather than filling the buffer.
    return ::strerror_r(code, text, sizeof text);
}

std::string lastReason() {
    return reasonOf(errno);
}

// Names of temporary files that exist at this moment, so that an interruption can
// remove them. Only an unnamed temporary file that could not be made, or the moment
// between naming one and renaming it over its target, puts a name here.
struct PendingName {
    std::atomic<bool> taken{false};
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1] = {};
};
std::array<PendingName, 16> pendingNames;

int rememberName(int folder, const std::string& name) {
    for (std::size_t i = 0; i < pendingNames.size(); ++i) {
        bool expected = false;
        if (pendingNames[i].taken.compare_exchange_strong(expected, true)) {
            const std::size_t length = std::min(name.size(), std::size_t{NAME_MAX});
            std::memcpy(pendingNames[i].name, name.data(), length);
            pendingNames[i].name[length] = '\0';
            pendingNames[i].folder.store(folder);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void forgetName(int& slot) {
    if (slot >= 0) {
        pendingNames[static_cast<std::size_t>(slot)].folder.store(-1);
        pendingNames[static_cast<std::size_t>(slot)].taken.store(false);
        slot = -1;
    }
}

extern "C" void removeTemporaryFilesAndExit(int signal) {
    for (PendingName& pending : pendingNames) {
        const int folder = pending.folder.load();
        if (folder >= 0) {
            ::unlinkat(folder, pending.name, 0);
        }
    }
    ::_exit(128 + signal);
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Waits until fd can take (or give) more, for descriptors that a parent left
// non-blocking.
void waitFor(int fd, short events) {
    pollfd poll{fd, events, 0};
    ::poll(&poll, 1, -1);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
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

// A hidden name for a temporary file beside name, within the system's limit on the
// length of a name.
std::string temporaryName(const std::string& name) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    constexpr std::size_t kExtra = 1 + 1 + 8 + 4; // ".", ".", eight digits, ".tmp"
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFULL));
    return "." + name.substr(0, NAME_MAX - kExtra) + "." + digits + ".tmp";
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Splits a path at its last '/': the folder ("." when there is none) and the name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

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
        reason = "another program is writing it";
    }
    if (!reason.empty()) {
        close();
        throw FileError::cannotOpen(path, reason);
    }
}

InputFile InputFile::standardInput() {
    InputFile file;
    file.native_ = STDIN_FILENO;
    file.owned_ = false;
    file.path_ = "-";
    return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : native_(other.native_), owned_(other.owned_), path_(std::move(other.path_)) {
    other.native_ = -1;
}

InputFile::~InputFile() {
    close();
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    const int fd = static_cast<int>(native_);
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, size);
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

// ---- Writing ---------------------------------------------------------------------

struct Destination::State {
    std::string path; // as given, for messages
    int target = -1;  // the existing file as opened, or -1 for a new one
    bool ownsTarget = true;
    struct stat targetStat {};
    int folder = -1;            // the folder the temporary file is in (O_PATH)
    std::string name;           // the target's name in that folder
    int temp = -1;              // the temporary file; -1 when writing in place
    std::string tempName;       // its name while it has one
    int slot = -1;              // where tempName is remembered for interruptions
    mode_t mode = 0;            // the mode the new content gets
    bool truncateFirst = false; // in place over a regular file: truncate before writing

    ~State() {
        if (!tempName.empty() && folder >= 0) {
            ::unlinkat(folder, tempName.c_str(), 0);
        }
        forgetName(slot);
        closeQuietly(temp);
        closeQuietly(folder);
        if (ownsTarget) {
            closeQuietly(target);
        }
    }

    [[noreturn]] void refuse(const std::string& reason) const {
        throw FileError::cannotCreate(path, reason);
    }

    // Makes the temporary file in folder; false (errno set) when it cannot.
    bool createTemporary() {
        temp = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (temp >= 0) {
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return false;
        }
        // A file system without unnamed files: a hidden one, removed if the run fails.
        return nameTemporary(false);
    }

    // Gives the temporary file a fresh hidden name, trying other names while one is
    // taken: by creating it (link false, temp not open yet) or by linking the open
    // unnamed file to it. False (errno set) when it cannot.
    bool nameTemporary(bool link) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (nameTemporaryOnce(link)) {
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    bool nameTemporaryOnce(bool link) {
        std::string candidate = temporaryName(name);
        slot = rememberName(folder, candidate);
        if (link) {
            if (!linkUnnamed(candidate)) {
                forgetName(slot);
                return false;
            }
        } else {
            temp = ::openat(folder, candidate.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (temp < 0) {
                forgetName(slot);
                return false;
            }
        }
        tempName = std::move(candidate);
        return true;
    }

    // Links the unnamed temporary file into folder as as.
    bool linkUnnamed(const std::string& as) const {
        const std::string self = "/proc/self/fd/" + std::to_string(temp);
        if (::linkat(AT_FDCWD, self.c_str(), folder, as.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        // Without /proc, the direct form, which needs a privilege.
        return errno == ENOENT && ::linkat(temp, "", folder, as.c_str(), AT_EMPTY_PATH) == 0;
    }

    void prepareNewFile() {
        auto [folderPath, fileName] = splitPath(path);
        if (fileName.empty() || fileName == "." || fileName == "..") {
            refuse(reasonOf(EISDIR));
        }
        name = std::move(fileName);
        folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            refuse(lastReason());
        }
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // The open found nothing, yet the name is there: a link to nowhere, which
            // is not followed to make a file wherever it points.
            refuse("a symbolic link to a missing file");
        }
        if (!createTemporary()) {
            refuse(lastReason());
        }
        mode = newFileMode();
    }

    void prepareReplacement() {
        mode = targetStat.st_mode & 07777;
        // The folder of the file that was actually opened, as the system names it.
        char real[PATH_MAX + 1];
        const std::string self = "/proc/self/fd/" + std::to_string(target);
        const ssize_t n = ::readlink(self.c_str(), real, PATH_MAX);
        if (n > 0 && real[0] == '/') {
            auto [folderPath, fileName] = splitPath(std::string(real, static_cast<std::size_t>(n)));
            name = std::move(fileName);
            folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (folder >= 0 && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(st, targetStat) && createTemporary()) {
                return;
            }
        }
        // No temporary file can be made beside it: the file is written in place.
        closeQuietly(folder);
        truncateFirst = true;
    }

    void write(const char* data, std::size_t size) {
        if (truncateFirst) {
            if (::ftruncate(target, 0) != 0) {
                throw FileError::writeFailed(lastReason());
            }
            truncateFirst = false;
        }
        if (!writeAll(temp >= 0 ? temp : target, data, size)) {
            throw FileError::writeFailed(lastReason());
        }
    }

    // Copies the temporary file's content into the target itself, for a target whose
    // name cannot be replaced although the file may be written.
    void copyIntoTarget(bool synced) {
        if (::ftruncate(target, 0) != 0 || ::lseek(target, 0, SEEK_SET) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        std::string buffer(1 << 20, '\0');
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(temp, buffer.data(), buffer.size(), at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 || !writeAll(target, buffer.data(), static_cast<std::size_t>(n))) {
                throw FileError::writeFailed(lastReason());
            }
            if (n == 0) {
                break;
            }
            at += n;
        }
        if (synced && ::fsync(target) != 0) {
            throw FileError::writeFailed(lastReason());
        }
    }

    void commit(bool synced) {
        if (temp < 0) {
            if (truncateFirst) {
                write("", 0);
            }
            if (synced && S_ISREG(targetStat.st_mode) && ::fsync(target) != 0) {
                throw FileError::writeFailed(lastReason());
            }
            if (ownsTarget) {
                const int fd = target;
                target = -1;
                if (::close(fd) != 0) {
                    throw FileError::writeFailed(lastReason());
                }
            }
            return;
        }
        if (synced && ::fsync(temp) != 0) {
            throw FileError::writeFailed(lastReason());
        }
        if (target >= 0) {
            // Keep the replaced file's owner and permissions. Changing the owner only
            // works for root and is not needed otherwise.
            [[maybe_unused]] const int ignored =
                ::fchown(temp, targetStat.st_uid, targetStat.st_gid);
        }
        ::fchmod(temp, mode);
        if (target < 0) {
            placeNewFile();
        } else {
            replaceTarget(synced);
        }
        const int fd = temp;
        temp = -1;
        if (::close(fd) != 0) {
            throw FileError::writeFailed(lastReason());
        }
    }

    void placeNewFile() {
        // Linking fails rather than replace whatever took the name meanwhile.
        const bool placed = tempName.empty()
                                ? linkUnnamed(name)
                                : ::linkat(folder, tempName.c_str(), folder, name.c_str(), 0) == 0;
        if (!placed) {
            refuse(lastReason());
        }
        if (!tempName.empty()) {
            ::unlinkat(folder, tempName.c_str(), 0);
            tempName.clear();
            forgetName(slot);
        }
    }

    void replaceTarget(bool synced) {
        struct stat made {};
        if (::fstat(temp, &made) != 0 || made.st_uid != targetStat.st_uid ||
            made.st_gid != targetStat.st_gid) {
            // The replacement could not take the file's owner or group (it is another
            // user's file that this one may write): written in place, the file keeps them.
            copyIntoTarget(synced);
            return;
        }
        if (tempName.empty() && !nameTemporary(true)) {
            copyIntoTarget(synced);
            return;
        }
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(st, targetStat)) {
            refuse("another file took its name while it was written");
        }
        if (::renameat(folder, tempName.c_str(), folder, name.c_str()) == 0) {
            tempName.clear();
            forgetName(slot);
            return;
        }
        if (errno != EPERM && errno != EACCES && errno != EBUSY) {
            refuse(lastReason());
        }
        // A sticky folder lets nobody but the owner replace a file, though others
        // may write it: the content goes into the file itself.
        ::unlinkat(folder, tempName.c_str(), 0);
        tempName.clear();
        forgetName(slot);
        copyIntoTarget(synced);
    }
};

Destination::Destination() : state_(std::make_unique<State>()) {}

Destination::Destination(const std::string& path) : Destination() {
    State& s = *state_;
    s.path = path;
    // Opened for writing along the path as given, without truncating, so that the
    // system applies its permissions and its protection against planted links exactly
    // as it does for a shell's ">>".
    s.target = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (s.target < 0) {
        if (errno != ENOENT) {
            s.refuse(lastReason());
        }
        s.prepareNewFile();
        return;
    }
    if (::fstat(s.target, &s.targetStat) != 0) {
        s.refuse(lastReason());
    }
    const mode_t type = s.targetStat.st_mode & S_IFMT;
    if (type == S_IFREG) {
        s.prepareReplacement();
        return;
    }
    if (type != S_IFCHR && type != S_IFIFO) {
        s.refuse(type == S_IFBLK ? "a block device is not written" : "not a file");
    }
    // A pipe (whose reader is there, or the open would have failed) or a character
    // device is written in place, blocking as usual. No other copy of the tool may
    // write the same pipe at the same time, which would mix two pages in it; a
    // character device such as /dev/null or a terminal is shared by nature.
    if (!clearNonBlocking(s.target) ||
        (type == S_IFIFO && ::flock(s.target, LOCK_EX | LOCK_NB) != 0)) {
        s.refuse(type == S_IFIFO ? "another program is writing this pipe" : lastReason());
    }
}

Destination Destination::descriptor(int fd, const std::string& name) {
    Destination destination;
    destination.state_->path = name;
    destination.state_->target = fd;
    destination.state_->ownsTarget = false;
    if (::fstat(fd, &destination.state_->targetStat) != 0) {
        throw FileError::cannotCreate(name, lastReason());
    }
    return destination;
}

Destination::Destination(Destination&& other) noexcept = default;
Destination::~Destination() = default;

void Destination::write(const char* data, std::size_t size) {
    state_->write(data, size);
}

void Destination::commit(bool synced) {
    state_->commit(synced);
}

bool Destination::overwrites(const InputFile& input) const {
    const State& s = *state_;
    struct stat in {};
    return s.temp < 0 && s.target >= 0 && S_ISREG(s.targetStat.st_mode) &&
           ::fstat(static_cast<int>(input.native_), &in) == 0 && sameFile(in, s.targetStat);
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

std::string SystemText(std::string_view utf8) {
    return std::string(utf8);
}

void WriteText(int fd, std::string_view text) {
    writeAll(fd, text.data(), text.size());
}

void UseBinaryStandardStreams() {
    // POSIX streams are bytes already.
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
}

} // namespace tarvanel
