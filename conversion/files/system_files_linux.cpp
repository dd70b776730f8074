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
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarvanel::sys {
namespace {

// An empty Handle holds -1, which stays -1 here, so a call on it fails with EBADF instead of
// touching another descriptor.
int fdOf(const Handle& handle) {
    return static_cast<int>(handle.native());
}

// Several errno values share one outcome. For example, EBUSY counts as Denied and EISDIR as
// NotSupported, and any value not listed here, ENOSPC among them, becomes Failed.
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
    case EINTR:
        return Outcome::Interrupted;
    case EAGAIN:
        return Outcome::WouldBlock;
    case EPIPE:
        return Outcome::ReaderGone;
    default:
        return Outcome::Failed;
    }
}

// The errno value is kept as code so that SystemText can give the system's words, and own and
// argument stay empty.
Status failed(int error) {
    return {outcomeOf(error), error, {}, {}};
}

Status lastFailed() {
    return failed(errno);
}

// errno is read only when done is false, so the expression's last evaluated step must be the call
// that failed; planned sets errno too, which lets "!planned(...) && call" report either failure.
Status doneIf(bool done) {
    return done ? Status{} : lastFailed();
}

// A failure that a test planned (fault_seam.h), as the system would report it.
bool planned(int error) {
    // A positive planned value sets errno and returns true, so the caller takes its failure path
    // exactly as if the system had failed. Zero or a negative value returns false.
    if (error > 0) {
        errno = error;
        return true;
    }
    return false;
}

// The device and inode numbers, which stay the same whatever name reaches the file.
FileId idOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FileKind kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileKind::Regular;
    case S_IFDIR:
        return FileKind::Folder;
    case S_IFCHR:
        return FileKind::CharacterDevice;
    case S_IFBLK:
        return FileKind::BlockDevice;
    case S_IFIFO:
        return FileKind::Pipe;
    case S_IFLNK:
        return FileKind::Link;
    default:
        return FileKind::Other;
    }
}

FileFacts factsOf(const struct stat& st) {
    FileFacts facts;
    facts.kind = kindOf(st.st_mode);
    facts.id = idOf(st);
    facts.size = static_cast<std::uint64_t>(st.st_size);
    // 07777 keeps the permission, set-id and sticky bits and drops the type bits, which kindOf has
    // already read. readOnly is left false.
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.links = st.st_nlink;
    return facts;
}

// A path through /proc that names the open file itself, used to give an O_TMPFILE file a name.
std::string selfPath(const Handle& file) {
    return "/proc/self/fd/" + std::to_string(fdOf(file));
}

mode_t modeFor(Access access) {
    // A new page asks for what the shell asks for; the umask or the folder's default ACL
    // make of it what they make of the shell's.
    return access == Access::AsNewFile ? 0666 : 0600;
}

} // namespace

// ---- Outcomes, handles and facts -----------------------------------------------------

std::string SystemText(long code) {
    // GNU strerror_r may return a static string instead of filling text; either way it is copied
    // into the std::string before text goes out of scope.
    char text[256];
    // The GNU form, which returns the text rather than filling the buffer.
    return ::strerror_r(static_cast<int>(code), text, sizeof text);
}

// Reads errno, so it must come straight after the failed call, before anything else can change
// errno.
Status LastFailure() {
    return lastFailed();
}

bool CloseNative(Handle::Native native) noexcept {
    // A nonzero result from close, such as a delayed write error, is reported as false.
    return ::close(static_cast<int>(native)) == 0;
}

Status FactsOf(const Handle& file, FileFacts& facts) {
    struct stat st {};
    if (::fstat(fdOf(file), &st) != 0) {
        return lastFailed();
    }
    facts = factsOf(st);
    return {};
}

Status FactsOfPath(const std::string& path, FileFacts& facts) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return lastFailed();
    }
    facts = factsOf(st);
    return {};
}

// stat already reports device and inode and opens nothing, so identity needs no separate call
// here.
Status IdentityOfPath(const std::string& path, FileFacts& facts) {
    return FactsOfPath(path, facts);
}

Status IdOf(const Handle& file, FileId& id) {
    FileFacts facts;
    const Status found = FactsOf(file, facts);
    // id is assigned even when fstat fails; it is then the default {0, 0}.
    id = facts.id;
    return found;
}

std::uint32_t CurrentUser() {
    // The effective user id, the one that st_uid is compared with.
    return ::geteuid();
}

bool MayKeepSetIdBits() {
    // Version 3 with pid 0 asks for the calling thread's capabilities, in _LINUX_CAPABILITY_U32S_3
    // words of 32 bits each.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // When the query fails, set-id bits are not assumed to be kept.
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // Capability n is bit n % 32 of word n / 32; for example, capability 33 is bit 1 of word 1.
    return (data[CAP_FSETID / 32].effective & (1u << (CAP_FSETID % 32))) != 0;
}

const char kFolderSeparators[] = "/";
const char kFolderEnds[] = "/";
const bool kDeviceNamesInEveryFolder = false;
const bool kStreamsInNames = false;
// The extended attribute that holds a file's capabilities.
const char kAttributeDroppedByWrites[] = "security.capability";
// renameat2 offers RENAME_EXCHANGE, though a file system may still refuse it, which ExchangeNames
// reports as NotSupported.
const bool kNamesExchange = true;

// ---- Reading -------------------------------------------------------------------------

Status OpenForReading(const std::string& path, bool waitForWriter, Handle& file) {
    // O_NONBLOCK keeps a pipe without a writer from hanging the open.
    file = Handle(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (waitForWriter ? 0 : O_NONBLOCK)));
    // A failed open returns -1, which is kNone, so the Handle tests false and errno is still the
    // one open set.
    return file ? Status{} : lastFailed();
}

Status TryLockShared(const Handle& file) {
    if (::flock(fdOf(file), LOCK_SH | LOCK_NB) == 0) {
        return {};
    }
    // flock's EWOULDBLOCK is reported as EEXIST, which outcomeOf turns into Exists as the header
    // promises.
    return errno == EWOULDBLOCK ? failed(EEXIST) : lastFailed();
}

Status MakeBlocking(const Handle& file) {
    const int flags = ::fcntl(fdOf(file), F_GETFL);
    // The current flags are read first and only O_NONBLOCK is cleared, so flags such as O_APPEND
    // survive. If F_GETFL fails, the && stops there and its errno is reported.
    return doneIf(flags >= 0 && ::fcntl(fdOf(file), F_SETFL, flags & ~O_NONBLOCK) == 0);
}

Handle::Native StandardInput() {
    return STDIN_FILENO;
}

Status ReadSome(const Handle& file, char* buffer, std::size_t size, std::size_t& read) {
    // An EINTR or EAGAIN failure comes back as Interrupted or WouldBlock, which say the read may
    // be tried again.
    const ssize_t n = planned(TARVANEL_FAULT(Read)) ? -1 : ::read(fdOf(file), buffer, size);
    if (n < 0) {
        return lastFailed();
    }
    read = static_cast<std::size_t>(n);
    return {};
}

void WaitUntilReady(const Handle& file, bool forWriting) noexcept {
    // A timeout of -1 waits without limit. The result is ignored, so poll may also return on an
    // error or a signal without the stream being ready.
    pollfd poll{fdOf(file), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    ::poll(&poll, 1, -1);
}

// ---- The target ----------------------------------------------------------------------

Status OpenTarget(const std::string& path, Target& target) {
    // Opened for writing along the path as given, as a shell's ">>" opens it, so that the
    // system applies its permissions and its protections of shared folders
    // (fs.protected_symlinks, fs.protected_regular, fs.protected_fifos) exactly as for
    // the user's own commands. O_CREAT is what makes the last two apply; it is only used
    // once the file is known to exist, so that nothing is created here.
    Handle probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Without O_CREAT this first open fails with ENOENT when nothing has the name, which becomes
    // Missing. O_NONBLOCK keeps it from waiting for a pipe's reader.
    struct stat probed {};
    if (!probe || ::fstat(fdOf(probe), &probed) != 0) {
        return lastFailed();
    }
    // Mode 0 applies only if the name vanished after the probe and this open creates a file in its
    // place.
    target.file =
        Handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!target.file) {
        // What the first open found is no longer reachable by that name.
        return errno == ENOENT ? Status{Outcome::Changed, ENOENT, {}, {}} : lastFailed();
    }
    struct stat st {};
    if (::fstat(fdOf(target.file), &st) != 0) {
        return lastFailed();
    }
    target.facts = factsOf(st);
    // The two opens reached the same file only when both device and inode match. Any difference,
    // including a file the second open just created, is Changed with code 0, since no call failed.
    return idOf(probed) == idOf(st) ? Status{} : Status{Outcome::Changed, 0, {}, {}};
}

Status OpenToWriteInPlace(const std::string&, Target&) {
    // The target is open for writing already.
    return {};
}

Status DescriptorHandle(int fd, Handle& file) {
    // Not owned, so reset and close leave the descriptor open.
    file = Handle(fd, false);
    return {};
}

// Examples: "a/b/c" gives {"a/b", "c"}, "/x" gives {"/", "x"}, "name" gives {".", "name"}, and
// "dir/" gives {"dir", ""}.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Status OpenFolder(const Place* base, const std::string& folderPath, Place& folder) {
    if (planned(TARVANEL_FAULT(OpenFolder))) {
        return lastFailed();
    }
    // Opened so that it can be synced where it may be read.
    const int at = base != nullptr ? fdOf(base->folder) : AT_FDCWD;
    folder.folder = Handle(::openat(at, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.folder && errno == EACCES) {
        // A folder that may not be read is opened by path only. That handle still serves as the
        // folder of the *at calls, but fsync refuses it, which SyncFolder turns into NotSupported.
        folder.folder = Handle(::openat(at, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return folder.folder ? Status{} : lastFailed();
}

Status LookAt(const Place& folder, const std::string& name, FileFacts& facts) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link report itself as FileKind::Link instead of its target.
    if (::fstatat(fdOf(folder.folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastFailed();
    }
    facts = factsOf(st);
    return {};
}

Status ReadLinkAt(const Place& folder, const std::string& name, std::string& target) {
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(fdOf(folder.folder), name.c_str(), text, sizeof text);
    if (n < 0) {
        return lastFailed();
    }
    // readlinkat neither ends the text with NUL nor reports cutting it short. A result that fills
    // the whole buffer may be cut, so it is refused as ENAMETOOLONG, and so is an empty result.
    if (n == 0 || static_cast<std::size_t>(n) >= sizeof text) {
        return failed(ENAMETOOLONG);
    }
    target.assign(text, static_cast<std::size_t>(n));
    return {};
}

Status IsAppendOnly(const Place& folder, bool& appendOnly) {
    // Told without reading the folder where the system tells, so that a write-only folder
    // tells too.
    const int fd = fdOf(folder.folder);
    struct statx sx {};
    // An empty path with AT_EMPTY_PATH looks at the descriptor itself, which works even for a
    // folder opened by path only. The mask says whether the file system reports the append flag at
    // all.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        appendOnly = (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
        return {};
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        appendOnly = (flags & FS_APPEND_FL) != 0;
        return {};
    }
    // A file system without such flags has no append-only folders.
    appendOnly = false;
    // ENOTTY or ENOTSUP mean the file system has no such flags; any other failure is reported,
    // with appendOnly already false.
    return errno == ENOTTY || errno == ENOTSUP ? Status{} : lastFailed();
}

Status UserTemporaryFolder(Place& place) {
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR counts only when it is absolute and opens. Otherwise /tmp is opened, and its status
    // is the result.
    if (tmpdir == nullptr || tmpdir[0] != '/' || !OpenFolder(nullptr, tmpdir, place)) {
        return OpenFolder(nullptr, "/tmp", place);
    }
    return {};
}

// ---- Temporary files -----------------------------------------------------------------

Status CreateUnnamed(const Place& place, Access access, Handle& file) {
    if (planned(TARVANEL_FAULT(CreateTemporary))) {
        return lastFailed();
    }
    file =
        Handle(::openat(fdOf(place.folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, modeFor(access)));
    if (!file) {
        // Each of these errors means O_TMPFILE cannot be used here, so all are reported as
        // EOPNOTSUPP and the caller gets NotSupported.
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
    // Linux removes nothing when a handle closes, so this stays false.
    deletedOnClose = false;
    if (planned(TARVANEL_FAULT(CreateTemporary))) {
        return lastFailed();
    }
    // O_EXCL fails with EEXIST when anything, a link included, already has the name, so nothing is
    // replaced.
    file = Handle(::openat(fdOf(place.folder), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeFor(access)));
    return file ? Status{} : lastFailed();
}

Status LinkUnnamed(const Handle& file, const Place& place, const std::string& name) {
    if (planned(TARVANEL_FAULT(Link))) {
        return lastFailed();
    }
    // AT_SYMLINK_FOLLOW makes linkat name the file that the /proc link stands for, not the link. A
    // name that is already taken fails with EEXIST.
    return doneIf(::linkat(AT_FDCWD, selfPath(file).c_str(), fdOf(place.folder), name.c_str(),
                           AT_SYMLINK_FOLLOW) == 0);
}

Status KeepOnClose(Handle&) {
    // CreateNamed never asks for removal on close, so there is nothing to take back.
    return {};
}

Status RemoveName(const Place& place, const std::string& name) {
    return doneIf(!planned(TARVANEL_FAULT(Remove)) &&
                  ::unlinkat(fdOf(place.folder), name.c_str(), 0) == 0);
}

PendingName Remember(const Place& place, const std::string& name) {
    // Only the descriptor's number is stored, so place.folder must stay open while the PendingName
    // lives, or RemoveNow may reach another folder.
    return PendingName(place.folder.native(), name.data(), name.size());
}

void RemoveNow(std::intptr_t folder, const char* name) noexcept {
    ::unlinkat(static_cast<int>(folder), name, 0);
}

std::size_t NameLimit() {
    // NAME_MAX limits one component of a path, counted in bytes.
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
    // EINVAL or ENOSYS mean the kernel or file system lacks RENAME_NOREPLACE. Any other error,
    // EEXIST among them, is the answer.
    if (errno != EINVAL && errno != ENOSYS) {
        return lastFailed();
    }
    // A hard link fails with EEXIST when the name is taken, so linking and then removing from does
    // the same without replacing anything.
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
    // Any entry, even a dangling link, counts as taken.
    if (::fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return failed(EEXIST);
    }
    // When fstatat failed with something other than ENOENT, the && stops there and that error is
    // reported.
    return doneIf(errno == ENOENT && ::renameat(folder, from.c_str(), folder, to) == 0);
}

Status ExchangeNames(const Place& place, const std::string& from) {
    if (planned(TARVANEL_FAULT(Rename))) {
        return lastFailed();
    }
    const int folder = fdOf(place.folder);
    // Both names must exist. A file system that cannot exchange them answers EINVAL, which
    // outcomeOf turns into NotSupported.
    return doneIf(::renameat2(folder, from.c_str(), folder, place.name.c_str(), RENAME_EXCHANGE) ==
                  0);
}

Status RenameOver(const Place& place, const std::string& from) {
    const int folder = fdOf(place.folder);
    // renameat replaces the old file in one step, but on Linux it keeps none of the replaced
    // file's attributes or permissions.
    return doneIf(::renameat(folder, from.c_str(), folder, place.name.c_str()) == 0);
}

// ---- Access --------------------------------------------------------------------------

Status SetOwner(const Handle& file, std::uint32_t owner, std::uint32_t group) {
    return doneIf(!planned(TARVANEL_FAULT(Chown)) && ::fchown(fdOf(file), owner, group) == 0);
}

Status SetMode(const Handle& file, std::uint32_t mode) {
    return doneIf(!planned(TARVANEL_FAULT(Chmod)) &&
                  ::fchmod(fdOf(file), static_cast<mode_t>(mode)) == 0);
}

Status AttributeNames(const Handle& file, std::string& names) {
    names.clear();
    const int fd = fdOf(file);
    // A first call with no buffer asks for the size of the list. ENOTSUP means the file system
    // keeps no attributes, which gives an empty list.
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP ? Status{} : lastFailed();
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
        return lastFailed();
    }
    // The second call may return less than the first one measured, so names is cut to what was
    // actually listed.
    names.resize(static_cast<std::size_t>(listed));
    return {};
}

Status GetAttribute(const Handle& file, const std::string& name, std::string& value) {
    const int fd = fdOf(file);
    const ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (n < 0) {
        return lastFailed();
    }
    value.assign(static_cast<std::size_t>(n), '\0');
    // Succeeds only when the second read returns exactly the length that the first one measured.
    return doneIf(::fgetxattr(fd, name.c_str(), value.data(), value.size()) == n);
}

Status SetAttribute(const Handle& file, const std::string& name, const std::string& value) {
    return doneIf(!planned(TARVANEL_FAULT(SetAttribute)) &&
                  ::fsetxattr(fdOf(file), name.c_str(), value.data(), value.size(), 0) == 0);
}

Status RemoveAttribute(const Handle& file, const std::string& name) {
    return doneIf(::fremovexattr(fdOf(file), name.c_str()) == 0);
}

// ---- Contents ------------------------------------------------------------------------

Status WriteSome(const Handle& file, const char* data, std::size_t size, std::size_t& written) {
    ssize_t n = 0;
    // A negative planned value writes half of size, at least 1 byte; size 10 writes 5 and size 1
    // writes 1. A positive value fails with that errno.
    if (const int error = TARVANEL_FAULT(Write); error < 0) {
        n = ::write(fdOf(file), data, std::max<std::size_t>(size / 2, 1)); // a short write
    } else if (planned(error)) {
        n = -1;
    } else {
        n = ::write(fdOf(file), data, size);
    }
    if (n < 0) {
        return lastFailed();
    }
    if (n == 0) {
        // A write that takes no bytes is reported as ENOSPC, which outcomeOf maps to Failed.
        return failed(ENOSPC);
    }
    written = static_cast<std::size_t>(n);
    return {};
}

Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read) {
    // pread does not move the file offset, so it does not disturb the position that WriteSome and
    // SeekTo use.
    const ssize_t n = planned(TARVANEL_FAULT(CopyRead))
                          ? -1
                          : ::pread(fdOf(file), buffer, size, static_cast<off_t>(at));
    if (n < 0) {
        return lastFailed();
    }
    read = static_cast<std::size_t>(n);
    return {};
}

Status SeekTo(const Handle& file, std::uint64_t at) {
    // Succeeds only when lseek lands exactly at the requested position.
    return doneIf(::lseek(fdOf(file), static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at));
}

Status Truncate(const Handle& file) {
    // Cuts the file to length 0 and leaves the file offset where it was.
    return doneIf(!planned(TARVANEL_FAULT(Truncate)) && ::ftruncate(fdOf(file), 0) == 0);
}

void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept {
    ::fallocate(fdOf(file), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(size));
}

Status Sync(const Handle& file) {
    return doneIf(!planned(TARVANEL_FAULT(Sync)) && ::fsync(fdOf(file)) == 0);
}

Status SyncFolder(const Place& place) {
    if (!planned(TARVANEL_FAULT(Sync)) && ::fsync(fdOf(place.folder)) == 0) {
        return {};
    }
    // A folder opened only by path (one that may not be read) cannot be synced.
    return errno == EBADF ? failed(EOPNOTSUPP) : lastFailed();
}

Status TryLock(const Handle& file) {
    if (planned(TARVANEL_FAULT(Lock))) {
        return lastFailed();
    }
    if (::flock(fdOf(file), LOCK_EX | LOCK_NB) == 0) {
        return {};
    }
    // A lock held by another open of the file gives EWOULDBLOCK, which is reported as EEXIST so
    // that the caller gets Exists.
    return errno == EWOULDBLOCK ? failed(EEXIST) : lastFailed();
}

void Unlock(const Handle& file) noexcept {
    ::flock(fdOf(file), LOCK_UN);
}

void Pause() noexcept {
    // 20,000,000 nanoseconds is 20 ms. A signal may cut the sleep short, and the result is
    // ignored.
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
}

} // namespace tarvanel::sys
