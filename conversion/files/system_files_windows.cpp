// The Windows primitives of file access (system_files.h). The program's paths are UTF-8;
// they are widened strictly, here only, for the system's wide-character calls, so that a
// name reaches the file system exactly as it was typed or not at all.
#include "fault_seam.h"
#include "system_files.h"
#include "windows_text.h"

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <io.h>

namespace tarvanel::sys {
namespace {

using windows::ShownUtf8;
using windows::ToWide;

HANDLE handleOf(const Handle& handle) {
    return reinterpret_cast<HANDLE>(handle.native());
}

Handle::Native nativeOf(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? Handle::kNone : reinterpret_cast<Handle::Native>(h);
}

Outcome outcomeOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Outcome::Missing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Outcome::Exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return Outcome::Denied;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return Outcome::NotSupported;
    default:
        return Outcome::Failed;
    }
}

Status failed(DWORD error) {
    return {outcomeOf(error), static_cast<long>(error), {}, {}};
}

Status lastFailed() {
    return failed(::GetLastError());
}

Status doneIf(bool done) {
    return done ? Status{} : lastFailed();
}

// A failure that a test planned (fault_seam.h), as the system would report it.
bool planned(int error) {
    if (error > 0) {
        ::SetLastError(static_cast<DWORD>(error));
        return true;
    }
    return false;
}

std::wstring wideOf(const std::string& text) {
    std::wstring wide;
    ToWide(text, wide);
    return wide;
}

std::wstring placed(const Place& place, const std::string& name) {
    return wideOf(place.folderPath + name);
}

// Opens a name to look at it, without access, which no other program's sharing can
// refuse; folders too.
HANDLE look(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What the system says of a path's attributes, with the path as the wide calls take it.
Status attributesOf(const std::string& path, std::wstring& wide, DWORD& attributes) {
    if (!ToWide(path, wide)) {
        return lastFailed();
    }
    attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES ? Status{} : lastFailed();
}

FileId idOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Marks an open file to be removed by the system when its last handle is closed,
// however the process ends, or takes that mark back.
bool removeOnClose(HANDLE h, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

} // namespace

// ---- Outcomes, handles and facts -----------------------------------------------------

std::string SystemText(long code) {
    return windows::ReasonOfCode(static_cast<unsigned long>(code));
}

Status LastFailure() {
    return lastFailed();
}

bool CloseNative(Handle::Native native) noexcept {
    return ::CloseHandle(reinterpret_cast<HANDLE>(native)) != 0;
}

Status FactsOf(const Handle& file, FileFacts& facts) {
    facts = FileFacts();
    switch (::GetFileType(handleOf(file))) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        facts.kind = FileKind::CharacterDevice;
        return {};
    case FILE_TYPE_PIPE:
        facts.kind = FileKind::Pipe;
        return {};
    default:
        return ::GetLastError() == NO_ERROR ? Status{} : lastFailed();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(file), &info)) {
        return lastFailed();
    }
    facts.kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    facts.id = idOf(info);
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.links = info.nNumberOfLinks;
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return {};
}

Status FactsOfPath(const std::string& path, FileFacts& facts) {
    std::wstring wide;
    DWORD attributes = 0;
    if (Status found = attributesOf(path, wide, attributes); !found) {
        return found;
    }
    facts = FileFacts();
    facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return {};
}

Status IdentityOfPath(const std::string& path, FileFacts& facts) {
    std::wstring wide;
    if (!ToWide(path, wide)) {
        return lastFailed();
    }
    const Handle looked(nativeOf(look(wide)));
    return looked ? FactsOf(looked, facts) : lastFailed();
}

Status IdOf(const Handle& file, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(file), &info)) {
        return lastFailed();
    }
    id = idOf(info);
    return {};
}

std::uint32_t CurrentUser() {
    return 0; // FileFacts keep no owner here
}

bool MayKeepSetIdBits() {
    return true; // there are none
}

const char kFolderSeparators[] = "\\";
const char kFolderEnds[] = "\\/:";
const bool kDeviceNamesInEveryFolder = true;
const bool kStreamsInNames = true;
const char kAttributeDroppedByWrites[] = "";
const bool kNamesExchange = false;

// ---- Reading -------------------------------------------------------------------------

Status OpenForReading(const std::string& path, bool, Handle& file) {
    std::wstring wide;
    if (!ToWide(path, wide)) {
        return lastFailed();
    }
    if (wide.empty()) {
        return failed(ERROR_PATH_NOT_FOUND);
    }
    // Shared with other readers only, so that a file another program writes is refused.
    file = Handle(nativeOf(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file ? Status{} : lastFailed();
}

Status TryLockShared(const Handle&) {
    // The sharing of the open refuses a file that another program writes.
    return {};
}

Status MakeBlocking(const Handle&) {
    return {};
}

Handle::Native StandardInput() {
    return nativeOf(::GetStdHandle(STD_INPUT_HANDLE));
}

Status ReadSome(const Handle& file, char* buffer, std::size_t size, std::size_t& read) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (planned(TARVANEL_FAULT(Read)) || !::ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
        // A pipe whose writer has closed it has simply ended.
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            read = 0;
            return {};
        }
        return lastFailed();
    }
    read = n;
    return {};
}

void WaitUntilReady(const Handle&, bool) noexcept {
    // Windows' reads and writes of these handles wait by themselves.
}

// ---- The target ----------------------------------------------------------------------

Status OpenTarget(const std::string& path, Target& target) {
    std::wstring wide;
    DWORD attributes = 0;
    if (Status found = attributesOf(path, wide, attributes); !found) {
        return found;
    }
    // Looked at without access, which no other program's sharing can refuse: a device
    // such as NUL, or a pipe, is written as a stream.
    const Handle looked(nativeOf(look(wide)));
    if (!looked) {
        return lastFailed();
    }
    if (Status found = FactsOf(looked, target.facts); !found) {
        return found;
    }
    target.facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return {};
}

Status OpenToWriteInPlace(const std::string& path, Target& target) {
    if (target.file) {
        return {};
    }
    target.file =
        Handle(nativeOf(::CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return target.file ? Status{} : lastFailed();
}

Status DescriptorHandle(int fd, Handle& file) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        return failed(ERROR_INVALID_HANDLE);
    }
    file = Handle(nativeOf(h), false);
    return {};
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    // The folder part up to and including its last separator, or a drive's colon.
    const auto cut = path.find_last_of(kFolderEnds);
    if (cut == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

Status OpenFolder(const Place*, const std::string& folderPath, Place& folder) {
    // Files are named by path here, and no link is read (ReadLinkAt), so no folder is
    // read from another's.
    folder.folderPath = folderPath;
    return {};
}

Status LookAt(const Place& folder, const std::string& name, FileFacts& facts) {
    const Handle looked(nativeOf(look(placed(folder, name))));
    return looked ? FactsOf(looked, facts) : lastFailed();
}

Status ReadLinkAt(const Place&, const std::string&, std::string&) {
    // Names are looked at through their links (LookAt), so there are none to read.
    return failed(ERROR_NOT_SUPPORTED);
}

Status IsAppendOnly(const Place&, bool& appendOnly) {
    appendOnly = false;
    return {};
}

Status UserTemporaryFolder(Place& place) {
    wchar_t folder[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, folder);
    if (n == 0 || n > MAX_PATH + 1) {
        return lastFailed();
    }
    place.folderPath = ShownUtf8(std::wstring_view(folder, n));
    return {};
}

// ---- Temporary files -----------------------------------------------------------------

Status CreateUnnamed(const Place&, Access, Handle&) {
    // Windows has no unnamed files; a hidden one that the system removes on close is next.
    return failed(ERROR_NOT_SUPPORTED);
}

Status CreateNamed(const Place& place, const std::string& name, Access, Handle& file,
                   bool& deletedOnClose) {
    deletedOnClose = false;
    if (planned(TARVANEL_FAULT(CreateTemporary))) {
        return lastFailed();
    }
    // Others may remove it too, which lets the removal of an interrupted run work while
    // it is open. A new file takes the folder's inherited permissions, as any file made
    // there does.
    const HANDLE h =
        ::CreateFileW(placed(place, name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                      FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return lastFailed();
    }
    file = Handle(nativeOf(h));
    if (!removeOnClose(h, true)) {
        const Status why = lastFailed();
        file.reset();
        ::DeleteFileW(placed(place, name).c_str());
        return why;
    }
    deletedOnClose = true;
    return {};
}

Status LinkUnnamed(const Handle&, const Place&, const std::string&) {
    return failed(ERROR_NOT_SUPPORTED);
}

Status KeepOnClose(Handle& file) {
    // From here until it has its new name, only the remembered name removes the file when
    // the run is interrupted; a kill in these few instructions leaves it.
    if (!removeOnClose(handleOf(file), false)) {
        return lastFailed();
    }
    return file.close();
}

Status RemoveName(const Place& place, const std::string& name) {
    return doneIf(!planned(TARVANEL_FAULT(Remove)) && ::DeleteFileW(placed(place, name).c_str()));
}

PendingName Remember(const Place& place, const std::string& name) {
    const std::wstring path = placed(place, name);
    return PendingName(-1, path.c_str(), path.size() * sizeof(wchar_t));
}

void RemoveNow(std::intptr_t, const char* name) noexcept {
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(name));
}

std::size_t NameLimit() {
    return 255; // UTF-16 units; a name's UTF-8 bytes are never fewer
}

// ---- Putting a file in place ---------------------------------------------------------

Status RenameNoReplace(const Place& place, const std::string& from) {
    const std::wstring source = placed(place, from);
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    return doneIf(!planned(TARVANEL_FAULT(Rename)) &&
                  ::MoveFileExW(source.c_str(), placed(place, place.name).c_str(), 0));
}

Status ExchangeNames(const Place&, const std::string&) {
    return failed(ERROR_NOT_SUPPORTED);
}

Status RenameOver(const Place& place, const std::string& from) {
    const std::wstring source = placed(place, from);
    const std::wstring target = placed(place, place.name);
    // A file that another program holds open without letting it be replaced fails
    // before the replacement starts, so that nothing of it is left. Whatever the reason,
    // the new content's handle is closed by now, so the page cannot be copied in place
    // instead: the failure is not one that another way could get round.
    const HANDLE probe = ::CreateFileW(target.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return {Outcome::Failed, static_cast<long>(::GetLastError()), {}, {}};
    }
    ::CloseHandle(probe);
    ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The existing file's attributes and permissions are kept.
    if (!planned(TARVANEL_FAULT(Rename)) &&
        (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr) ||
         ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))) {
        return {};
    }
    return {Outcome::Failed, static_cast<long>(::GetLastError()), {}, {}};
}

// ---- Access --------------------------------------------------------------------------
// The replacement itself keeps the old file's attributes and permissions; there are no
// owners, modes or extended attributes to copy.

Status SetOwner(const Handle&, std::uint32_t, std::uint32_t) {
    return {};
}

Status SetMode(const Handle&, std::uint32_t) {
    return {};
}

Status AttributeNames(const Handle&, std::string& names) {
    names.clear();
    return {};
}

Status GetAttribute(const Handle&, const std::string&, std::string&) {
    return failed(ERROR_NOT_SUPPORTED);
}

Status SetAttribute(const Handle&, const std::string&, const std::string&) {
    return failed(ERROR_NOT_SUPPORTED);
}

Status RemoveAttribute(const Handle&, const std::string&) {
    return failed(ERROR_NOT_SUPPORTED);
}

// ---- Contents ------------------------------------------------------------------------

Status WriteSome(const Handle& file, const char* data, std::size_t size, std::size_t& written) {
    if (planned(TARVANEL_FAULT(Write))) {
        return failed(ERROR_DISK_FULL);
    }
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(handleOf(file), data, chunk, &n, nullptr)) {
        const DWORD why = ::GetLastError();
        if ((why == ERROR_NO_DATA || why == ERROR_BROKEN_PIPE || why == ERROR_PIPE_NOT_CONNECTED) &&
            ::GetFileType(handleOf(file)) == FILE_TYPE_PIPE) {
            return {Outcome::ReaderGone, static_cast<long>(why), {}, {}};
        }
        return failed(why);
    }
    if (n == 0) {
        return failed(ERROR_DISK_FULL);
    }
    written = n;
    return {};
}

Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (planned(TARVANEL_FAULT(CopyRead)) || !SeekTo(file, at) ||
        !::ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
        return lastFailed();
    }
    read = n;
    return {};
}

Status SeekTo(const Handle& file, std::uint64_t at) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(at);
    return doneIf(::SetFilePointerEx(handleOf(file), where, nullptr, FILE_BEGIN));
}

Status Truncate(const Handle& file) {
    return doneIf(!planned(TARVANEL_FAULT(Truncate)) && SeekTo(file, 0) &&
                  ::SetEndOfFile(handleOf(file)));
}

void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept {
    // A sparse file gives the room of a zeroed range back; elsewhere nothing happens.
    DWORD returned = 0;
    ::DeviceIoControl(handleOf(file), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    FILE_ZERO_DATA_INFORMATION range{};
    range.FileOffset.QuadPart = static_cast<LONGLONG>(at);
    range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(at + size);
    ::DeviceIoControl(handleOf(file), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0,
                      &returned, nullptr);
}

Status Sync(const Handle& file) {
    return doneIf(!planned(TARVANEL_FAULT(Sync)) && ::FlushFileBuffers(handleOf(file)));
}

Status SyncFolder(const Place&) {
    // Windows makes a rename durable with the file system's own journal.
    return {};
}

Status TryLock(const Handle& file) {
    OVERLAPPED whole{};
    if (planned(TARVANEL_FAULT(Lock))) {
        return lastFailed();
    }
    if (::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     MAXDWORD, MAXDWORD, &whole)) {
        return {};
    }
    const DWORD why = ::GetLastError();
    return why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING ? failed(ERROR_FILE_EXISTS)
                                                                  : failed(why);
}

void Unlock(const Handle& file) noexcept {
    OVERLAPPED whole{};
    ::UnlockFileEx(handleOf(file), 0, MAXDWORD, MAXDWORD, &whole);
}

void Pause() noexcept {
    ::Sleep(20);
}

} // namespace tarvanel::sys
