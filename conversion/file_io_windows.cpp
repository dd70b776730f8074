// The Windows side of file access: every system call that the conversion makes on
// files. The program's paths and texts are 8-bit strings in the ANSI code page; they
// are widened only here, for the system's wide-character calls.
#include "file_io.h"

#include "file_error.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>

namespace tarvanel {
namespace {

std::wstring widen(std::string_view text, UINT codePage = CP_ACP) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string narrow(std::wstring_view text, UINT codePage = CP_ACP) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int n =
        ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Why the last call failed, in the system's words.
std::string lastReason() {
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' ')) {
        reason.pop_back();
    }
    return narrow(reason);
}

HANDLE handleOf(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// Temporary files that exist at this moment, so that an interruption can remove them.
struct PendingName {
    std::atomic<bool> taken{false};
    std::atomic<bool> set{false};
    wchar_t path[MAX_PATH + 64] = {};
};
std::array<PendingName, 16> pendingNames;

int rememberName(const std::wstring& path) {
    for (std::size_t i = 0; i < pendingNames.size(); ++i) {
        bool expected = false;
        if (path.size() < MAX_PATH + 64 &&
            pendingNames[i].taken.compare_exchange_strong(expected, true)) {
            path.copy(pendingNames[i].path, path.size());
            pendingNames[i].path[path.size()] = L'\0';
            pendingNames[i].set.store(true);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void forgetName(int& slot) {
    if (slot >= 0) {
        pendingNames[static_cast<std::size_t>(slot)].set.store(false);
        pendingNames[static_cast<std::size_t>(slot)].taken.store(false);
        slot = -1;
    }
}

extern "C" void removeTemporaryFilesAndExit(int signal) {
    for (PendingName& pending : pendingNames) {
        if (pending.set.load()) {
            ::DeleteFileW(pending.path);
        }
    }
    std::_Exit(128 + signal);
}

bool writeAll(HANDLE h, const char* data, std::size_t size) {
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

// The folder part of a path, up to and including its last separator, and the name.
std::pair<std::wstring, std::wstring> splitPath(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/:");
    if (cut == std::wstring::npos) {
        return {L"", path};
    }
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::wstring temporaryName(const std::wstring& folder, const std::wstring& name) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFULL));
    return folder + L"." + name.substr(0, 240) + L"." + digits + L".tmp";
}

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

} // namespace

// ---- Reading ---------------------------------------------------------------------

InputFile::InputFile(const std::string& path, Accept accept) : path_(path) {
    const std::wstring wide = widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw FileError::cannotOpen(path, "is a folder");
    }
    // Shared with other readers only, so that a file another program writes is refused.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || path.empty()) {
        throw FileError::cannotOpen(path, lastReason());
    }
    native_ = reinterpret_cast<std::intptr_t>(h);
    if (accept == Accept::RegularFile && ::GetFileType(h) != FILE_TYPE_DISK) {
        close();
        throw FileError::cannotOpen(path, "not a regular file");
    }
}

InputFile InputFile::standardInput() {
    InputFile file;
    file.native_ = reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE));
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
    if (native_ == -1) {
        return 0;
    }
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(handleOf(native_), buffer, want, &n, nullptr)) {
        // A pipe whose writer has closed it has simply ended.
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        throw FileError::cannotOpen(path_, lastReason());
    }
    return n;
}

void InputFile::close() noexcept {
    if (native_ != -1 && owned_) {
        ::CloseHandle(handleOf(native_));
    }
    native_ = -1;
}

// ---- Writing ---------------------------------------------------------------------

struct Destination::State {
    std::string path;                     // as given, for messages
    std::wstring wide;                    // the same, for the system
    HANDLE target = INVALID_HANDLE_VALUE; // written in place
    bool ownsTarget = true;
    bool exists = false; // replacing an existing file
    HANDLE temp = INVALID_HANDLE_VALUE;
    std::wstring tempPath;
    int slot = -1;
    bool truncateFirst = false;

    ~State() {
        if (temp != INVALID_HANDLE_VALUE) {
            ::CloseHandle(temp);
        }
        if (!tempPath.empty()) {
            ::DeleteFileW(tempPath.c_str());
        }
        forgetName(slot);
        if (target != INVALID_HANDLE_VALUE && ownsTarget) {
            ::CloseHandle(target);
        }
    }

    [[noreturn]] void refuse(const std::string& reason) const {
        throw FileError::cannotCreate(path, reason);
    }

    bool createTemporary() {
        const auto [folder, name] = splitPath(wide);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = temporaryName(folder, name);
            temp = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (temp != INVALID_HANDLE_VALUE) {
                tempPath = candidate;
                slot = rememberName(tempPath);
                return true;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS) {
                return false;
            }
        }
        return false;
    }

    void write(const char* data, std::size_t size) {
        const HANDLE h = temp != INVALID_HANDLE_VALUE ? temp : target;
        if (truncateFirst) {
            if (!::SetEndOfFile(h)) {
                throw FileError::writeFailed(lastReason());
            }
            truncateFirst = false;
        }
        if (!writeAll(h, data, size)) {
            throw FileError::writeFailed(lastReason());
        }
    }

    void commit(bool synced) {
        if (temp == INVALID_HANDLE_VALUE) {
            if (truncateFirst) {
                write("", 0);
            }
            if (ownsTarget) {
                if (synced && ::GetFileType(target) == FILE_TYPE_DISK) {
                    ::FlushFileBuffers(target);
                }
                const HANDLE h = target;
                target = INVALID_HANDLE_VALUE;
                if (!::CloseHandle(h)) {
                    throw FileError::writeFailed(lastReason());
                }
            }
            return;
        }
        if (synced && !::FlushFileBuffers(temp)) {
            throw FileError::writeFailed(lastReason());
        }
        const HANDLE h = temp;
        temp = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(h)) {
            throw FileError::writeFailed(lastReason());
        }
        ::SetFileAttributesW(tempPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (exists) {
            // A file that another program holds open without letting it be replaced
            // is refused before the replacement starts, so that nothing of it is left.
            const HANDLE probe = ::CreateFileW(
                wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                refuse(lastReason());
            }
            ::CloseHandle(probe);
        }
        // An existing file is replaced keeping its attributes and permissions; a new
        // one takes the name only if nothing took it meanwhile.
        const bool placed =
            exists ? (::ReplaceFileW(wide.c_str(), tempPath.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
                      ::MoveFileExW(tempPath.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING))
                   : ::MoveFileExW(tempPath.c_str(), wide.c_str(), 0);
        if (!placed) {
            refuse(lastReason());
        }
        tempPath.clear();
        forgetName(slot);
    }
};

Destination::Destination() : state_(std::make_unique<State>()) {}

Destination::Destination(const std::string& path) : Destination() {
    State& s = *state_;
    s.path = path;
    s.wide = widen(path);
    const DWORD attributes = ::GetFileAttributesW(s.wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        s.refuse("is a folder");
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
            s.refuse(lastReason());
        }
        if (!s.createTemporary()) {
            s.refuse(lastReason());
        }
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        s.refuse(lastReason());
    }
    // Looked at without access, which no other program's sharing can refuse: a device
    // such as NUL or CON, or a pipe, is written in place.
    const HANDLE look =
        ::CreateFileW(s.wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
        s.refuse(lastReason());
    }
    const DWORD type = ::GetFileType(look);
    ::CloseHandle(look);
    if (type != FILE_TYPE_DISK || !s.createTemporary()) {
        // A device, or a file beside which no temporary file can be made, is written in
        // place. A file that another program holds open is refused here, or, when it
        // is replaced, at the end, with the old page kept.
        s.target = ::CreateFileW(s.wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.target == INVALID_HANDLE_VALUE) {
            s.refuse(lastReason());
        }
        s.truncateFirst = type == FILE_TYPE_DISK;
        return;
    }
    s.exists = true;
}

Destination Destination::descriptor(int fd, const std::string& name) {
    Destination destination;
    destination.state_->path = name;
    destination.state_->target = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    destination.state_->ownsTarget = false;
    if (destination.state_->target == INVALID_HANDLE_VALUE) {
        throw FileError::cannotCreate(name, "not an open descriptor");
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
    return s.temp == INVALID_HANDLE_VALUE && s.target != INVALID_HANDLE_VALUE &&
           ::GetFileType(s.target) == FILE_TYPE_DISK && sameFile(s.target, handleOf(input.native_));
}

// ---- Paths and texts -------------------------------------------------------------

PathKind KindOf(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || path.empty()) {
        return PathKind::Missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool MakeFolders(const std::string& folder) {
    std::wstring wide = widen(folder);
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) {
        wide.pop_back();
    }
    if (wide.empty() || KindOf(folder) == PathKind::Folder) {
        return true;
    }
    const auto [parent, name] = splitPath(wide);
    if (!parent.empty() && parent != wide && !MakeFolders(narrow(parent))) {
        return false;
    }
    return ::CreateDirectoryW(wide.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string FolderOf(const std::string& path) {
    // Either separator, and a drive's colon, end a folder on Windows.
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string_view FolderSeparators() {
    return "\\";
}

std::string SystemText(std::string_view utf8) {
    return narrow(widen(utf8, CP_UTF8));
}

void WriteText(int fd, std::string_view text) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        // A console shows text in its own code page; it is handed over as characters.
        const std::wstring wide = widen(text);
        DWORD written = 0;
        ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    writeAll(h, text.data(), text.size());
}

void RemoveTemporaryFilesOn(Interruptions interruptions) {
    std::signal(SIGINT, removeTemporaryFilesAndExit);
    std::signal(SIGTERM, removeTemporaryFilesAndExit);
    if (interruptions == Interruptions::Terminal) {
        std::signal(SIGBREAK, removeTemporaryFilesAndExit);
    }
}

void UseBinaryStandardStreams() {
    for (const int fd : {0, 1, 2}) {
        ::_setmode(fd, _O_BINARY);
    }
}

void EndQuietlyWhenTheReaderGoes() {
    // Windows has no such signal: a write to a closed pipe fails like any other.
}

} // namespace tarvanel
