// The Windows primitives of file access (system_files.h). The program's paths are UTF-8;
// they are widened strictly, here only, for the system's wide-character calls, so that a
// name reaches the file system exactly as it was typed or not at all.
#include "fault_seam.h"
#include "system_files.h"
#include "windows_text.h"

#include <windows.h>

#include <winioctl.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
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
    return {outcomeOf(error), static_cast<long>(error), {}};
}

Status lastFailed() {
    return failed(::GetLastError());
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

// The folder part of a path, up to and including its last separator, and the name.
std::pair<std::wstring, std::wstring> splitPath(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/:");
    if (cut == std::wstring::npos) {
        return {L"", path};
    }
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// Whether the last part of a path names one of the system's devices in every folder:
// CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9, in any case, with or without an
// extension and trailing blanks. Writing a page to one of them, or reading data from one,
// is never what the user meant. NUL, which only swallows what is written, is not one.
bool namesDevice(const std::wstring& path) {
    std::wstring base = splitPath(path).second;
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.pop_back();
    }
    for (wchar_t& c : base) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (base == L"CON" || base == L"PRN" || base == L"AUX") {
        return true;
    }
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           base[3] >= L'1' && base[3] <= L'9';
}

// Marks an open file to be removed by the system when its last handle is closed,
// however the process ends, or takes that mark back.
bool removeOnClose(HANDLE h, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

bool writeAll(HANDLE h, const char* data, std::size_t size) {
    if (planned(TARVANEL_FAULT(Write))) {
        ::SetLastError(ERROR_DISK_FULL);
        return false;
    }
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

HANDLE look(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A path as the wide calls take it and what the system says of it, refused when it is not
// a name, a device's or a folder's.
Status checkedPath(const std::string& path, std::wstring& wide, DWORD& attributes) {
    if (!ToWide(path, wide)) {
        return lastFailed();
    }
    if (namesDevice(wide)) {
        return Failure(Outcome::Denied, "ist ein Ger\xC3\xA4t");
    }
    attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Failure(Outcome::Denied, "ist ein Ordner");
    }
    return {};
}

std::wstring placed(const Place& place, const std::string& name) {
    return wideOf(place.folderPath + name);
}

} // namespace

// ---- Outcomes and handles ----------------------------------------------------------

std::string ReasonOf(const Status& status) {
    return status.text.empty() ? windows::ReasonOfCode(static_cast<unsigned long>(status.code))
                               : status.text;
}

Status LastFailure() {
    return lastFailed();
}

bool CloseNative(Handle::Native native) noexcept {
    return ::CloseHandle(reinterpret_cast<HANDLE>(native)) != 0;
}

// ---- Reading -------------------------------------------------------------------------

Status OpenInput(const std::string& path, bool anyStream, Handle& file) {
    std::wstring wide;
    DWORD attributes = 0;
    if (Status checked = checkedPath(path, wide, attributes); !checked) {
        return checked;
    }
    // Shared with other readers only, so that a file another program writes is refused.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || path.empty()) {
        return lastFailed();
    }
    file = Handle(nativeOf(h));
    if (!anyStream && ::GetFileType(h) != FILE_TYPE_DISK) {
        return Failure(Outcome::Denied, "keine regul\xC3\xA4re Datei");
    }
    return {};
}

Handle::Native StandardInput() {
    return nativeOf(::GetStdHandle(STD_INPUT_HANDLE));
}

Status Read(const Handle& file, char* buffer, std::size_t size, std::size_t& read) {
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

// ---- The target ----------------------------------------------------------------------

Status OpenTarget(const std::string& path, Target& target) {
    std::wstring wide;
    DWORD attributes = 0;
    if (Status checked = checkedPath(path, wide, attributes); !checked) {
        return checked;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
            return lastFailed();
        }
        target.kind = TargetKind::Missing;
        return {};
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        return failed(ERROR_ACCESS_DENIED);
    }
    // Looked at without access, which no other program's sharing can refuse: a device
    // such as NUL, or a pipe, is written as a stream.
    const HANDLE looked = look(wide);
    if (looked == INVALID_HANDLE_VALUE) {
        return lastFailed();
    }
    const DWORD type = ::GetFileType(looked);
    {
        const Handle held(nativeOf(looked));
        IdOf(held, target.id);
    }
    if (type == FILE_TYPE_DISK) {
        target.kind = TargetKind::File;
        return {};
    }
    target.kind = TargetKind::Stream;
    target.pipe = type == FILE_TYPE_PIPE;
    return OpenToWriteInPlace(path, target);
}

Status OpenToWriteInPlace(const std::string& path, Target& target) {
    if (target.file) {
        return {};
    }
    const HANDLE h = ::CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return lastFailed();
    }
    target.file = Handle(nativeOf(h));
    return {};
}

Status DescriptorHandle(int fd, Handle& file) {
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        return Failure(Outcome::Failed, "kein offener Deskriptor");
    }
    file = Handle(nativeOf(h), false);
    return {};
}

Status PlaceOf(const std::string& path, const Target&, Place& place) {
    const auto [folder, name] = splitPath(wideOf(path));
    if (name.empty()) {
        return Failure(Outcome::Denied, "ist ein Ordner");
    }
    place.folderPath = ShownUtf8(folder);
    place.name = ShownUtf8(name);
    return {};
}

Status AllowsReplacement(const Place&) {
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
    const HANDLE h = ::CreateFileW(placed(place, name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                   FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                   nullptr);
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

Status RemoveIfHolds(const Place& place, const std::string& name, const Handle&) {
    return ::DeleteFileW(placed(place, name).c_str()) ? Status{} : lastFailed();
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
    if (planned(TARVANEL_FAULT(Rename)) || !::MoveFileExW(source.c_str(), placed(place, place.name).c_str(), 0)) {
        return lastFailed();
    }
    return {};
}

Status Replace(const Place& place, const std::string& from, const Target&, const Handle&) {
    const std::wstring source = placed(place, from);
    const std::wstring target = placed(place, place.name);
    // A file that another program holds open without letting it be replaced is refused
    // before the replacement starts, so that nothing of it is left.
    const HANDLE probe =
        ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return {Outcome::Failed, static_cast<long>(::GetLastError()), {}};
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
    // The new content's handle is closed by now, so it cannot be copied in place
    // instead: whatever the reason, the replacement fails.
    return {Outcome::Failed, static_cast<long>(::GetLastError()), {}};
}

Status KeepAccessOf(const Target&, Handle&) {
    // The replacement itself keeps the old file's attributes and permissions.
    return {};
}

// ---- Contents ------------------------------------------------------------------------

Status WriteAll(const Handle& file, const char* data, std::size_t size) {
    if (writeAll(handleOf(file), data, size)) {
        return {};
    }
    const DWORD why = ::GetLastError();
    // The reader of a pipe went away: the run ends as it does where the system ends it
    // for that (process_io.h).
    if (windows::quietWhenTheReaderGoes.load() &&
        (why == ERROR_NO_DATA || why == ERROR_BROKEN_PIPE || why == ERROR_PIPE_NOT_CONNECTED) &&
        ::GetFileType(handleOf(file)) == FILE_TYPE_PIPE) {
        RemovePendingFiles();
        std::_Exit(128 + 13);
    }
    return failed(why);
}

Status ReadAt(const Handle& file, std::uint64_t at, char* buffer, std::size_t size,
              std::size_t& read) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(at);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (planned(TARVANEL_FAULT(CopyRead)) || !::SetFilePointerEx(handleOf(file), where, nullptr, FILE_BEGIN) ||
        !::ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
        return lastFailed();
    }
    read = n;
    return {};
}

Status WriteAt(const Handle& file, std::uint64_t at, const char* data, std::size_t size) {
    LARGE_INTEGER where{};
    where.QuadPart = static_cast<LONGLONG>(at);
    if (!::SetFilePointerEx(handleOf(file), where, nullptr, FILE_BEGIN)) {
        return lastFailed();
    }
    return WriteAll(file, data, size);
}

Status Truncate(const Handle& file) {
    LARGE_INTEGER start{};
    if (planned(TARVANEL_FAULT(Truncate)) || !::SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handleOf(file))) {
        return lastFailed();
    }
    return {};
}

void FreeRange(const Handle& file, std::uint64_t at, std::size_t size) noexcept {
    // A sparse file gives the room of a zeroed range back; elsewhere nothing happens.
    DWORD returned = 0;
    ::DeviceIoControl(handleOf(file), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned,
                      nullptr);
    FILE_ZERO_DATA_INFORMATION range{};
    range.FileOffset.QuadPart = static_cast<LONGLONG>(at);
    range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(at + size);
    ::DeviceIoControl(handleOf(file), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0,
                      &returned, nullptr);
}

Status Sync(const Handle& file) {
    return !planned(TARVANEL_FAULT(Sync)) && ::FlushFileBuffers(handleOf(file)) ? Status{} : lastFailed();
}

Status SyncFolder(const Place&) {
    // Windows makes a rename durable with the file system's own journal.
    return {};
}

Status PrepareStream(Target&) {
    return {};
}

Status TryLock(const Handle& file) {
    OVERLAPPED whole{};
    if (planned(TARVANEL_FAULT(Lock))) {
        return lastFailed();
    }
    if (::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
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

Status IdOf(const Handle& file, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(file), &info)) {
        return lastFailed();
    }
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return {};
}

const char kFolderSeparators[] = "\\";
const char kFolderEnds[] = "\\/:";

} // namespace tarvanel::sys
