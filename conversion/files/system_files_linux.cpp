// The Linux primitives of file access (system_files.h).
#include "fault_seam.h"
#include "system_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tarvanel::sys {
namespace {

int fdOf(const Handle& handle) {
    return static_cast<int>(handle.native());
}

Outcome outcomeOf(int error) {
    switch (error) {
    case ENOENT:
        return Outcome::Missing;
    case EEXIST:
        return Outcome::Exists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
        return Outcome::Denied;
    case EOPNOTSUPP:
    case EINVAL:
    case ENOSYS:
    case EISDIR:
        return Outcome::NotSupported;
    default:
        return Outcome::Failed;
    }
}

Status failed(int error) {
    return {outcomeOf(error), error, {}};
}

Status lastFailed() {
    return failed(errno);
}

// A failure that a test planned (fault_seam.h), as the system would report it.
bool planned(int error) {
    if (error > 0) {
        errno = error;
        return true;
    }
    return false;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileId idOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Whether the file named in folder is the one whose id is given.
bool holds(int folder, const std::string& name, const FileId& id) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && idOf(st) == id;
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

ssize_t writeSome(int fd, const char* data, std::size_t size) {
    if (const int error = TARVANEL_FAULT(Write); error != 0) {
        if (error < 0) { // a short write
            return ::write(fd, data, std::max<std::size_t>(size / 2, 1));
        }
        errno = error;
        return -1;
    }
    return ::write(fd, data, size);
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
Handle openFolder(int base, const std::string& path) {
    if (planned(TARVANEL_FAULT(OpenFolder))) {
        return Handle();
    }
    const int fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) {
        return Handle(fd);
    }
    return Handle(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The folder that holds the file at path and its name there, with every link on the
// way followed, found without /proc and within PATH_MAX at each step.
Status folderHolding(const std::string& path, const FileId& opened, Place& place) {
    Handle base;
    std::string current = path;
    for (int links = 0; links < 40; ++links) {
        auto [folderPath, name] = splitPath(current);
        if (name.empty() || name == "." || name == "..") {
            return failed(EISDIR);
        }
        Handle folder = openFolder(base ? fdOf(base) : AT_FDCWD, folderPath);
        struct stat st {};
        if (!folder || ::fstatat(fdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return lastFailed();
        }
        if (!S_ISLNK(st.st_mode)) {
            if (idOf(st) != opened) {
                return Failure(Outcome::Changed, "another file took its name");
            }
            place.folder = std::move(folder);
            place.name = std::move(name);
            return {};
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(fdOf(folder), name.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
            return failed(ENAMETOOLONG);
        }
        current.assign(target, static_cast<std::size_t>(n));
        base = std::move(folder); // a relative link is read from the link's folder
    }
    return failed(ELOOP);
}

std::string selfPath(const Handle& file) {
    return "/proc/self/fd/" + std::to_string(fdOf(file));
}

// Whether the process has a capability in its effective set.
bool capable(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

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

// Whether a failed mode change of a file the run made says that its file system holds no
// modes at all (FAT), where every file gets the mount's, as the shell's does.
bool keepsNoModes(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

// Whether the system lets nothing in folder be renamed or removed (chattr +a); found
// without reading the folder where the system tells, so that a write-only folder tells.
std::optional<bool> appendOnly(int folder) {
    struct statx sx {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        return (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
    }
    int flags = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0) {
        return (flags & FS_APPEND_FL) != 0;
    }
    return errno == ENOTTY || errno == ENOTSUP ? std::optional(false) : std::nullopt;
}

} // namespace

// ---- Outcomes and handles ----------------------------------------------------------

std::string ReasonOf(const Status& status) {
    if (!status.text.empty()) {
        return status.text;
    }
    char text[256];
    // The GNU form, which returns the text rather than filling the buffer.
    return ::strerror_r(static_cast<int>(status.code), text, sizeof text);
}

Status LastFailure() {
    return lastFailed();
}

bool CloseNative(Handle::Native native) noexcept {
    return ::close(static_cast<int>(native)) == 0;
}

// ---- Reading -------------------------------------------------------------------------

Status OpenInput(const std::string& path, bool anyStream, Handle& file) {
    // O_NONBLOCK keeps a pipe without a writer from hanging the open where only regular
    // files are read. Where pipes are read, one is opened the usual way, which waits
    // for its writer, so that its data is not taken for an empty file; it is not opened
    // and closed first, which would make a writer already waiting lose its reader.
    struct stat named {};
    const bool pipe = anyStream && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    file = Handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (pipe ? 0 : O_NONBLOCK)));
    if (!file) {
        return lastFailed();
    }
    const int fd = fdOf(file);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return lastFailed();
    }
    if (S_ISDIR(st.st_mode)) {
        return failed(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        if (!anyStream) {
            return Failure(Outcome::Denied, "not a regular file");
        }
        return clearNonBlocking(fd) ? Status{} : lastFailed();
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Failure(Outcome::Denied, "another program is writing it")
                                    : lastFailed();
    }
    return {};
}

Handle::Native StandardInput() {
    return STDIN_FILENO;
}

Status Read(const Handle& file, char* buffer, std::size_t size, std::size_t& read) {
    const int fd = fdOf(file);
    for (;;) {
        const ssize_t n = planned(TARVANEL_FAULT(Read)) ? -1 : ::read(fd, buffer, size);
        if (n >= 0) {
            read = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(fd, POLLIN);
        } else if (errno != EINTR) {
            return lastFailed();
        }
    }
}

// ---- The target ----------------------------------------------------------------------

Status OpenTarget(const std::string& path, Target& target) {
    // Opened for writing along the path as given, as a shell's ">>" opens it, so that the
    // system applies its permissions and its protections of shared folders
    // (fs.protected_symlinks, fs.protected_regular, fs.protected_fifos) exactly as for
    // the user's own commands. O_CREAT is what makes the last two apply; it is only used
    // once the file is known to exist, so that nothing is created here.
    Handle probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!probe) {
        if (errno == ENOENT) {
            target.kind = TargetKind::Missing;
            return {};
        }
        return lastFailed();
    }
    struct stat probed {};
    if (::fstat(fdOf(probe), &probed) != 0) {
        return lastFailed();
    }
    target.file = Handle(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!target.file) {
        return lastFailed();
    }
    struct stat st {};
    if (::fstat(fdOf(target.file), &st) != 0) {
        return lastFailed();
    }
    if (!sameFile(probed, st)) {
        // The name was taken away between the two opens, and the second one may have made
        // an empty file of it: such a file, of the run's own, goes again.
        if (S_ISREG(st.st_mode) && st.st_size == 0 && (st.st_mode & 07777) == 0 &&
            st.st_uid == ::geteuid() && st.st_nlink == 1) {
            if (const auto [folderPath, name] = splitPath(path); !name.empty()) {
                Handle folder = openFolder(AT_FDCWD, folderPath);
                if (folder && holds(fdOf(folder), name, idOf(st))) {
                    ::unlinkat(fdOf(folder), name.c_str(), 0);
                }
            }
        }
        return Failure(Outcome::Changed, "another file took its name while it was opened");
    }
    target.id = idOf(st);
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        target.kind = TargetKind::File;
        return {};
    case S_IFCHR:
    case S_IFIFO:
        target.kind = TargetKind::Stream;
        target.pipe = S_ISFIFO(st.st_mode);
        return {};
    case S_IFBLK:
        return Failure(Outcome::Denied, "a block device is not written");
    default:
        return Failure(Outcome::Denied, "not a file");
    }
}

Status OpenToWriteInPlace(const std::string&, Target&) {
    // The target is open for writing already.
    return {};
}

Status DescriptorHandle(int fd, Handle& file) {
    file = Handle(fd, false);
    return {};
}

Status PlaceOf(const std::string& path, const Target& target, Place& place) {
    if (target.kind != TargetKind::Missing) {
        return folderHolding(path, target.id, place);
    }
    auto [folderPath, name] = splitPath(path);
    if (name.empty() || name == "." || name == "..") {
        return failed(EISDIR);
    }
    place.folder = openFolder(AT_FDCWD, folderPath);
    if (!place.folder) {
        return lastFailed();
    }
    place.name = std::move(name);
    struct stat st {};
    if (::fstatat(fdOf(place.folder), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // The open found nothing, yet the name is there: a link to nowhere, which is not
        // followed to make a file wherever it points.
        return Failure(Outcome::Denied, "a symbolic link to a missing file");
    }
    return {};
}

Status AllowsReplacement(const Place& place) {
    const std::optional<bool> appendOnlyFolder = appendOnly(fdOf(place.folder));
    if (!appendOnlyFolder) {
        return Failure(Outcome::Denied, "whether its folder lets files be replaced cannot be told");
    }
    return *appendOnlyFolder ? Failure(Outcome::Denied, "its folder lets no file be replaced")
                             : Status{};
}

Status UserTemporaryFolder(Place& place) {
    const char* tmpdir = std::getenv("TMPDIR");
    place.folder =
        openFolder(AT_FDCWD, tmpdir != nullptr && tmpdir[0] == '/' ? std::string(tmpdir) : "/tmp");
    if (!place.folder) {
        place.folder = openFolder(AT_FDCWD, "/tmp");
    }
    return place.folder ? Status{} : lastFailed();
}

// ---- Temporary files -----------------------------------------------------------------

namespace {

mode_t modeFor(Access access) {
    // A new page asks for what the shell asks for; the umask or the folder's default ACL
    // make of it what they make of the shell's.
    return access == Access::AsNewFile ? 0666 : 0600;
}

} // namespace

Status CreateUnnamed(const Place& place, Access access, Handle& file) {
    if (planned(TARVANEL_FAULT(CreateTemporary))) {
        return lastFailed();
    }
    file = Handle(::openat(fdOf(place.folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, modeFor(access)));
    if (!file) {
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT
                   ? failed(EOPNOTSUPP)
                   : lastFailed();
    }
    // It can only be named later through /proc.
    if (::access(selfPath(file).c_str(), F_OK) != 0) {
        file.reset();
        return failed(EOPNOTSUPP);
    }
    return {};
}

Status CreateNamed(const Place& place, const std::string& name, Access access, Handle& file,
                   bool& deletedOnClose) {
    deletedOnClose = false;
    if (planned(TARVANEL_FAULT(CreateTemporary))) {
        return lastFailed();
    }
    file = Handle(::openat(fdOf(place.folder), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeFor(access)));
    return file ? Status{} : lastFailed();
}

Status LinkUnnamed(const Handle& file, const Place& place, const std::string& name) {
    if (planned(TARVANEL_FAULT(Link))) {
        return lastFailed();
    }
    return ::linkat(AT_FDCWD, selfPath(file).c_str(), fdOf(place.folder), name.c_str(),
                    AT_SYMLINK_FOLLOW) == 0
               ? Status{}
               : lastFailed();
}

Status KeepOnClose(Handle&) {
    return {};
}

Status RemoveIfHolds(const Place& place, const std::string& name, const Handle& file) {
    struct stat st {};
    if (::fstat(fdOf(file), &st) != 0 || !holds(fdOf(place.folder), name, idOf(st))) {
        return Failure(Outcome::Changed, "the name holds another file");
    }
    return ::unlinkat(fdOf(place.folder), name.c_str(), 0) == 0 ? Status{} : lastFailed();
}

PendingName Remember(const Place& place, const std::string& name) {
    return PendingName(place.folder.native(), name.data(), name.size());
}

void RemoveNow(std::intptr_t folder, const char* name) noexcept {
    ::unlinkat(static_cast<int>(folder), name, 0);
}

std::size_t NameLimit() {
    return NAME_MAX;
}

// ---- Putting a file in place ---------------------------------------------------------

Status RenameNoReplace(const Place& place, const std::string& from) {
    if (planned(TARVANEL_FAULT(Rename))) {
        return lastFailed();
    }
    const int folder = fdOf(place.folder);
    const char* to = place.name.c_str();
    if (::renameat2(folder, from.c_str(), folder, to, RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return lastFailed();
    }
    if (::linkat(folder, from.c_str(), folder, to, 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP) {
        return lastFailed();
    }
    // Without hard links either (FAT), the name is checked and then taken, as the
    // shell's > would take it.
    struct stat st {};
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return failed(EEXIST);
    }
    if (errno != ENOENT || ::renameat(folder, from.c_str(), folder, to) != 0) {
        return lastFailed();
    }
    return {};
}

Status Replace(const Place& place, const std::string& from, const Target& target,
               const Handle& fromFile) {
    if (planned(TARVANEL_FAULT(Rename))) {
        return lastFailed();
    }
    const int folder = fdOf(place.folder);
    const char* to = place.name.c_str();
    struct stat mine {};
    if (::fstat(fdOf(fromFile), &mine) != 0) {
        return lastFailed();
    }
    // The two names are exchanged, so that the old file is replaced only while its name
    // still holds it. If another file had taken the name, the names are exchanged again
    // until the hidden name holds either the old file, which is then removed as a rename
    // over it would have removed it, or the run's own file, which is then left to be
    // removed: whatever others do to the names meanwhile, no file but the old one is
    // ever removed, and only by a run that put its page in its place.
    if (::renameat2(folder, from.c_str(), folder, to, RENAME_EXCHANGE) == 0) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (holds(folder, from, target.id)) {
                ::unlinkat(folder, from.c_str(), 0);
                return {};
            }
            if (holds(folder, from, idOf(mine))) {
                break;
            }
            ::renameat2(folder, from.c_str(), folder, to, RENAME_EXCHANGE);
        }
        return Failure(Outcome::Changed, "another file took its name while it was written");
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return lastFailed();
    }
    // A file system that cannot exchange names: checked, then renamed.
    if (!holds(folder, to, target.id)) {
        return Failure(Outcome::Changed, "another file took its name while it was written");
    }
    return ::renameat(folder, from.c_str(), folder, to) == 0 ? Status{} : lastFailed();
}

Status KeepAccessOf(const Target& target, Handle& file) {
    const int fd = fdOf(file);
    struct stat old {};
    struct stat made {};
    if (::fstat(fdOf(target.file), &old) != 0 || ::fstat(fd, &made) != 0) {
        return lastFailed();
    }
    // The shell's write keeps the owner and the group.
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        if (planned(TARVANEL_FAULT(Chown)) || ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            return Failure(Outcome::Denied, made.st_uid != old.st_uid ? "another user owns it"
                                                                      : "its group cannot be kept");
        }
    }
    // And every attribute but a file capability, which any write takes away.
    const auto attributes = attributesOf(fdOf(target.file));
    if (!attributes) {
        return Failure(Outcome::Denied, "its extended attributes cannot be read");
    }
    // Nothing the new file got from its folder (a default ACL) that the old one lacks.
    if (const auto inherited = attributesOf(fd)) {
        for (const auto& attribute : *inherited) {
            const std::string& name = attribute.first;
            const bool kept = std::any_of(attributes->begin(), attributes->end(),
                                          [&](const auto& old) { return old.first == name; });
            if (!kept && ::fremovexattr(fd, name.c_str()) != 0) {
                return Failure(Outcome::Denied, "the attribute " + name + " cannot be left out");
            }
        }
    }
    for (const auto& [name, value] : *attributes) {
        if (name == "security.capability") {
            continue;
        }
        if (planned(TARVANEL_FAULT(SetAttribute)) ||
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            std::string now(value.size(), '\0');
            if (::fgetxattr(fd, name.c_str(), now.data(), now.size()) !=
                    static_cast<ssize_t>(value.size()) ||
                now != value) {
                return Failure(Outcome::Denied, "its extended attribute " + name +
                                                    " cannot be kept");
            }
        }
    }
    // The mode last, since a change of owner clears the set-id bits. A write by a user
    // without CAP_FSETID clears set-user-ID, and set-group-ID where the group may run it.
    mode_t mode = old.st_mode & 07777;
    if (!capable(CAP_FSETID)) {
        mode &= ~static_cast<mode_t>(S_ISUID);
        if ((mode & S_IXGRP) != 0) {
            mode &= ~static_cast<mode_t>(S_ISGID);
        }
    }
    if (::fchmod(fd, mode) != 0 && !keepsNoModes(errno)) {
        return lastFailed();
    }
    return {};
}

// ---- Contents ------------------------------------------------------------------------

Status WriteAll(const Handle& file, const char* data, std::size_t size) {
    const int fd = fdOf(file);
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
            return failed(ENOSPC);
        }
        if (n < 0) {
            return lastFailed();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read) {
    for (;;) {
        const ssize_t n = planned(TARVANEL_FAULT(CopyRead))
                              ? -1
                              : ::pread(fdOf(file), buffer, size, static_cast<off_t>(at));
        if (n >= 0) {
            read = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) {
            return lastFailed();
        }
    }
}

Status WriteAt(const Handle& file, std::uint64_t at, const char* data, std::size_t size) {
    if (::lseek(fdOf(file), static_cast<off_t>(at), SEEK_SET) != static_cast<off_t>(at)) {
        return lastFailed();
    }
    return WriteAll(file, data, size);
}

Status Truncate(const Handle& file) {
    return !planned(TARVANEL_FAULT(Truncate)) && ::ftruncate(fdOf(file), 0) == 0 ? Status{} : lastFailed();
}

void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept {
    ::fallocate(fdOf(file), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(size));
}

Status Sync(const Handle& file) {
    return !planned(TARVANEL_FAULT(Sync)) && ::fsync(fdOf(file)) == 0 ? Status{} : lastFailed();
}

Status SyncFolder(const Place& place) {
    // A folder that may not be read cannot be synced, and is left to the system.
    if (!planned(TARVANEL_FAULT(Sync)) && ::fsync(fdOf(place.folder)) == 0) {
        return {};
    }
    return errno == EBADF || errno == EINVAL ? Status{} : lastFailed();
}

Status PrepareStream(Target& target) {
    // A pipe (whose reader is there, or the open would have failed) or a character
    // device is written in place, blocking as usual. No other copy of the tool may write
    // the same pipe at the same time, which would mix two pages in it; a character
    // device such as /dev/null or a terminal is shared by nature.
    const int fd = fdOf(target.file);
    if (!clearNonBlocking(fd)) {
        return lastFailed();
    }
    if (target.pipe && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Failure(Outcome::Denied, "another program is writing this pipe")
                                    : lastFailed();
    }
    return {};
}

Status TryLock(const Handle& file) {
    if (planned(TARVANEL_FAULT(Lock))) {
        return lastFailed();
    }
    if (::flock(fdOf(file), LOCK_EX | LOCK_NB) == 0) {
        return {};
    }
    return errno == EWOULDBLOCK || errno == EINTR ? failed(EEXIST) : lastFailed();
}

void Unlock(const Handle& file) noexcept {
    ::flock(fdOf(file), LOCK_UN);
}

void Pause() noexcept {
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
}

Status IdOf(const Handle& file, FileId& id) {
    struct stat st {};
    if (::fstat(fdOf(file), &st) != 0) {
        return lastFailed();
    }
    id = idOf(st);
    return {};
}

const char kFolderSeparators[] = "/";
const char kFolderEnds[] = "/";

} // namespace tarvanel::sys
