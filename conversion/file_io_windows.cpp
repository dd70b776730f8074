// The Windows side of file access: every system call that the conversion makes on
// files. The program's paths and texts are 8-bit strings in the ANSI code page; they
// are widened only here, for the system's wide-character calls.
#include "file_error.h"
#include "file_io.h"
#include "file_io_internal.h"
#include "process_io.h"
#include "system_faults.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <utility>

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

bool writeAll(HANDLE h, const char* data, std::size_t size) {
    // A failure that a test planned (system_faults.h): a full disk.
    if (faults::Take(faults::Call::Write) != 0) {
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

std::intptr_t StandardInputHandle() {
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE));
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

namespace {

enum class Plan { NewFile, Replacement, InPlace, Stream };

// A hidden temporary file of new content, removed when dropped and remembered so that
// an interruption removes it.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile() { discard(); }

    // In folder (ending in a separator, or empty for the current one); false when no
    // file can be made there.
    bool make(const std::wstring& folder, const std::wstring& name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = temporaryName(folder, name);
            PendingName pending(-1, candidate.c_str(), candidate.size() * sizeof(wchar_t));
            handle_ = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                path_ = candidate;
                pending_ = std::move(pending);
                return true;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS) {
                return false;
            }
        }
        return false;
    }

    HANDLE handle() const { return handle_; }
    const std::wstring& path() const { return path_; }

    // Closes the file, so that it can be moved; false when the system did not take it.
    bool close() {
        const HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return h == INVALID_HANDLE_VALUE || ::CloseHandle(h);
    }

    // The file took another name; nothing is left to remove.
    void moved() {
        path_.clear();
        pending_.forget();
    }

    void discard() {
        close();
        if (!path_.empty()) {
            ::DeleteFileW(path_.c_str());
            moved();
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
    PendingName pending_;
};

std::wstring userTemporaryFolder() {
    wchar_t folder[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, folder);
    return n > 0 && n <= MAX_PATH + 1 ? std::wstring(folder, n) : std::wstring();
}

class WindowsDestination final : public Destination::State {
  public:
    WindowsDestination(const std::string& path, Destination::Fallback fallback)
        : path_(path), wide_(widen(path)), fallback_(fallback) {
        const DWORD attributes = ::GetFileAttributesW(wide_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            refuse("is a folder");
        }
        const auto [folder, name] = splitPath(wide_);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
                refuse(lastReason());
            }
            if (!temp_.make(folder, name)) {
                refuse(lastReason());
            }
            plan_ = Plan::NewFile;
            return;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            refuse(lastReason());
        }
        // Looked at without access, which no other program's sharing can refuse: a
        // device such as NUL or CON, or a pipe, is written as a stream.
        const HANDLE look =
            ::CreateFileW(wide_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (look == INVALID_HANDLE_VALUE) {
            refuse(lastReason());
        }
        const DWORD type = ::GetFileType(look);
        ::CloseHandle(look);
        if (type != FILE_TYPE_DISK) {
            if (fallback_ == Destination::Fallback::None) {
                refuse("not a regular file");
            }
            openTarget();
            plan_ = Plan::Stream;
            return;
        }
        if (temp_.make(folder, name)) {
            plan_ = Plan::Replacement;
            return;
        }
        // No temporary file can be made beside it: the content is collected elsewhere
        // and copied into the file itself at commit.
        if (fallback_ == Destination::Fallback::None || !temp_.make(userTemporaryFolder(), name)) {
            refuse(lastReason());
        }
        openTarget();
        plan_ = Plan::InPlace;
    }

    WindowsDestination(int fd, const std::string& name)
        : path_(name), fallback_(Destination::Fallback::InPlace), plan_(Plan::Stream),
          borrowed_(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) {
        if (borrowed_ == INVALID_HANDLE_VALUE) {
            refuse("not an open descriptor");
        }
    }

    ~WindowsDestination() override {
        if (target_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(target_);
        }
    }

    void write(const char* data, std::size_t size) override {
        if (!writeAll(plan_ == Plan::Stream ? streamHandle() : temp_.handle(), data, size)) {
            throw FileError::writeFailed(lastReason());
        }
    }

    void commit(bool synced) override {
        switch (plan_) {
        case Plan::NewFile:
        case Plan::Replacement:
            putInPlace(synced);
            break;
        case Plan::InPlace:
            copyIntoTarget(synced);
            break;
        case Plan::Stream:
            break;
        }
        if (target_ != INVALID_HANDLE_VALUE) {
            const HANDLE h = std::exchange(target_, INVALID_HANDLE_VALUE);
            if (!::CloseHandle(h)) {
                throw FileError::writeFailed(lastReason());
            }
        }
    }

    bool isFileOf(std::intptr_t input) const override {
        if (plan_ == Plan::NewFile) {
            return false;
        }
        const HANDLE mine = streamHandle() != INVALID_HANDLE_VALUE ? streamHandle() : look();
        const bool same = mine != INVALID_HANDLE_VALUE && sameFile(mine, handleOf(input));
        if (mine != streamHandle() && mine != INVALID_HANDLE_VALUE) {
            ::CloseHandle(mine);
        }
        return same;
    }

  private:
    [[noreturn]] void refuse(const std::string& reason) const {
        throw FileError::cannotCreate(path_, reason);
    }

    HANDLE streamHandle() const { return borrowed_ != INVALID_HANDLE_VALUE ? borrowed_ : target_; }

    HANDLE look() const {
        return ::CreateFileW(wide_.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    void openTarget() {
        target_ = ::CreateFileW(wide_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (target_ == INVALID_HANDLE_VALUE) {
            refuse(lastReason());
        }
    }

    void putInPlace(bool synced) {
        if (synced && !::FlushFileBuffers(temp_.handle())) {
            throw FileError::writeFailed(lastReason());
        }
        if (!temp_.close()) {
            throw FileError::writeFailed(lastReason());
        }
        ::SetFileAttributesW(temp_.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        if (plan_ == Plan::Replacement) {
            // A file that another program holds open without letting it be replaced
            // is refused before the replacement starts, so that nothing of it is left.
            const HANDLE probe = ::CreateFileW(
                wide_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                refuse(lastReason());
            }
            ::CloseHandle(probe);
        }
        // An existing file is replaced keeping its attributes and permissions; a new
        // one takes the name only if nothing took it meanwhile.
        const wchar_t* from = temp_.path().c_str();
        const bool placed =
            plan_ == Plan::Replacement
                ? (::ReplaceFileW(wide_.c_str(), from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr) ||
                   ::MoveFileExW(from, wide_.c_str(), MOVEFILE_REPLACE_EXISTING))
                : ::MoveFileExW(from, wide_.c_str(), 0);
        if (!placed) {
            refuse(lastReason());
        }
        temp_.moved();
    }

    // Copies the finished content into the target itself under an exclusive lock, so
    // that writers of the same file take turns instead of mixing their pages.
    void copyIntoTarget(bool synced) {
        OVERLAPPED whole{};
        if (!::LockFileEx(target_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            refuse("it cannot be locked: " + lastReason());
        }
        LARGE_INTEGER start{};
        if (!::SetFilePointerEx(temp_.handle(), start, nullptr, FILE_BEGIN) ||
            !::SetFilePointerEx(target_, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(target_)) {
            throw FileError::writeFailed(lastReason());
        }
        std::string buffer(1 << 20, '\0');
        for (;;) {
            DWORD n = 0;
            if (!::ReadFile(temp_.handle(), buffer.data(), static_cast<DWORD>(buffer.size()), &n,
                            nullptr)) {
                throw FileError::writeFailed(lastReason());
            }
            if (n == 0) {
                break;
            }
            if (!writeAll(target_, buffer.data(), n)) {
                throw FileError::writeFailed(lastReason());
            }
        }
        if (synced && !::FlushFileBuffers(target_)) {
            throw FileError::writeFailed(lastReason());
        }
        ::UnlockFileEx(target_, 0, MAXDWORD, MAXDWORD, &whole);
    }

    std::string path_; // as given, for messages
    std::wstring wide_;
    Destination::Fallback fallback_;
    Plan plan_ = Plan::NewFile;
    HANDLE target_ = INVALID_HANDLE_VALUE;   // the existing file, written as it is
    HANDLE borrowed_ = INVALID_HANDLE_VALUE; // an open descriptor, not this object's
    TemporaryFile temp_;
};

} // namespace

std::unique_ptr<Destination::State> OpenDestination(const std::string& path,
                                                    Destination::Fallback fallback) {
    return std::make_unique<WindowsDestination>(path, fallback);
}

std::unique_ptr<Destination::State> OpenDescriptor(int fd, const std::string& name) {
    return std::make_unique<WindowsDestination>(fd, name);
}

void RemovePendingFile(std::intptr_t, const char* name) noexcept {
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(name));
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

bool WriteText(int fd, std::string_view text) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        // A console shows text in its own code page; it is handed over as characters.
        const std::wstring wide = widen(text);
        DWORD written = 0;
        return ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0;
    }
    return writeAll(h, text.data(), text.size());
}

namespace {

extern "C" void removeTemporaryFilesAndExit(int signal) {
    RemovePendingFiles();
    std::_Exit(128 + signal);
}

} // namespace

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
