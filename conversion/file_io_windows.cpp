// The Windows side of file access: every system call that the conversion makes on
// files. The program's paths and its own texts are UTF-8; they are widened strictly,
// here only, for the system's wide-character calls, so that a name reaches the file
// system exactly as it was typed or not at all. Page text stays in the bytes it came in.
#include "file_error.h"
#include "file_io.h"
#include "file_io_internal.h"
#include "process_io.h"
#include "system_faults.h"

#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cwctype>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <random>
#include <utility>

namespace tarvanel {
namespace {

// UTF-8 to UTF-16. Strict: nothing when text is not valid UTF-8; else each byte that
// does not fit becomes U+FFFD, for text that is only shown.
std::optional<std::wstring> wideOf(std::string_view text, bool strict) {
    const int size = static_cast<int>(text.size());
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int n =
        text.empty() ? 0 : ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (n <= 0) {
        return text.empty() || !strict ? std::optional(std::wstring()) : std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), n);
    return wide;
}

// UTF-16 to UTF-8. Strict: nothing when text holds a lone surrogate, which UTF-8 cannot
// carry; else it becomes U+FFFD.
std::optional<std::string> utf8Of(std::wstring_view text, bool strict) {
    const int size = static_cast<int>(text.size());
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int n = text.empty() ? 0
                               : ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr,
                                                       0, nullptr, nullptr);
    if (n <= 0) {
        return text.empty() || !strict ? std::optional(std::string()) : std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::wstring shownWide(std::string_view text) {
    return *wideOf(text, false);
}

std::string shownUtf8(std::wstring_view text) {
    return *utf8Of(text, false);
}

// A name for the wide calls; false, with the system's reason for it set, when text is
// not valid UTF-8 or holds a NUL, which no name can.
bool toWide(std::string_view text, std::wstring& wide) {
    std::optional<std::wstring> converted = wideOf(text, true);
    if (!converted || text.find('\0') != std::string_view::npos) {
        ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    wide = std::move(*converted);
    return true;
}

// Text in a code page other than UTF-8, with no character mapped to a look-alike;
// nothing when a character has no place in it.
std::optional<std::string> inCodePage(std::wstring_view text, UINT codePage) {
    if (text.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(text.size());
    BOOL lost = FALSE;
    const int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr,
                                        0, nullptr, &lost);
    if (n <= 0 || lost) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), n,
                          nullptr, &lost);
    // A code page of two-byte characters can still hold a character as another one: only
    // what reads back the same is kept.
    const int back =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
    std::wstring again(static_cast<std::size_t>(std::max(back, 0)), L'\0');
    if (back <= 0 || lost ||
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, again.data(),
                              back) != back ||
        again != text) {
        return std::nullopt;
    }
    return bytes;
}

// Why the last call failed, in the system's words.
std::string lastReason() {
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = n > 0 ? std::wstring(text, n) : L"Fehler " + std::to_wstring(code);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' ')) {
        reason.pop_back();
    }
    return shownUtf8(reason);
}

HANDLE handleOf(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// Set once at start by a front end whose output may go to a pipe (see process_io.h).
std::atomic<bool> quietWhenTheReaderGoes{false};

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

std::wstring temporaryName(const std::wstring& folder, const std::wstring& name) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    wchar_t digits[9];
    std::swprintf(digits, 9, L"%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFULL));
    return folder + L"." + name.substr(0, 200) + L"." + digits + L".tmp";
}

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

// Marks an open file to be removed by the system when its last handle is closed,
// however the process ends, or takes that mark back.
bool removeOnClose(HANDLE h, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

} // namespace

// ---- Reading ---------------------------------------------------------------------

InputFile::InputFile(const std::string& path, Accept accept) : path_(path) {
    std::wstring wide;
    if (!toWide(path, wide)) {
        throw FileError::cannotOpen(path, lastReason());
    }
    if (namesDevice(wide)) {
        throw FileError::cannotOpen(path, "ist ein Ger\xC3\xA4t");
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw FileError::cannotOpen(path, "ist ein Ordner");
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
        throw FileError::cannotOpen(path, "keine regul\xC3\xA4re Datei");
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

// A hidden temporary file of new content. The system removes it when its handle is
// closed, so that nothing of it is left however the process ends; only just before it
// takes the page's name is that mark taken back.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile() { discard(); }

    // In folder (ending in a separator, or empty for the current one); false, with the
    // system's reason set, when no file can be made there.
    bool make(const std::wstring& folder, const std::wstring& name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = temporaryName(folder, name);
            // Remembered first, so that an interruption from here on removes it; others
            // may remove it too, which lets that removal work while it is open.
            PendingName pending(-1, candidate.c_str(), candidate.size() * sizeof(wchar_t));
            const HANDLE h = ::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                           FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                handle_ = h;
                path_ = candidate;
                pending_ = std::move(pending);
                removedOnClose_ = removeOnClose(h, true);
                if (!removedOnClose_) {
                    const DWORD why = ::GetLastError();
                    discard();
                    ::SetLastError(why);
                    return false;
                }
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

    // Takes back the removal on close and closes the file, so that it can take the
    // page's name; false, with the system's reason set, when the system did not take it.
    bool keep() {
        if (!removeOnClose(handle_, false)) {
            return false;
        }
        removedOnClose_ = false;
        return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    }

    // The file took another name; nothing is left to remove.
    void moved() {
        path_.clear();
        pending_.forget();
    }

    void discard() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            removedOnClose_ = removedOnClose_ || removeOnClose(handle_, true);
            ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
            if (removedOnClose_) {
                moved();
            }
        }
        if (!path_.empty()) {
            ::DeleteFileW(path_.c_str());
            moved();
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool removedOnClose_ = false;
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
        : path_(path), fallback_(fallback) {
        if (!toWide(path, wide_)) {
            refuse(lastReason());
        }
        if (namesDevice(wide_)) {
            refuse("ist ein Ger\xC3\xA4t");
        }
        const DWORD attributes = ::GetFileAttributesW(wide_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            refuse("ist ein Ordner");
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
                refuse("keine regul\xC3\xA4re Datei");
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
            refuse("kein offener Deskriptor");
        }
    }

    ~WindowsDestination() override {
        if (target_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(target_);
        }
    }

    void write(const char* data, std::size_t size) override {
        if (!writeAll(plan_ == Plan::Stream ? streamHandle() : temp_.handle(), data, size)) {
            const DWORD why = ::GetLastError();
            // The reader of a pipe went away: the run ends as it does where the system
            // ends it for that (process_io.h).
            if (plan_ == Plan::Stream && quietWhenTheReaderGoes.load() &&
                (why == ERROR_NO_DATA || why == ERROR_BROKEN_PIPE ||
                 why == ERROR_PIPE_NOT_CONNECTED)) {
                RemovePendingFiles();
                std::_Exit(kReaderGoneExitCode);
            }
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
        // From here until it has the page's name, only the remembered name removes the
        // file when the run is interrupted; a kill in these few instructions leaves it.
        if (!temp_.keep()) {
            throw FileError::writeFailed(lastReason());
        }
        ::SetFileAttributesW(temp_.path().c_str(), FILE_ATTRIBUTE_NORMAL);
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
            refuse("sie kann nicht gesperrt werden: " + lastReason());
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

std::string_view ReasonForOwnDataFile() {
    return "sie ist die Datendatei";
}

std::string_view ReasonForSettingsFile() {
    return "sie ist die Einstellungsdatei";
}

// ---- Paths -----------------------------------------------------------------------

PathKind KindOf(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !toWide(path, wide)) {
        return PathKind::Missing;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool MakeFolders(const std::string& folder) {
    std::wstring wide;
    if (!toWide(folder, wide)) {
        return false;
    }
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) {
        wide.pop_back();
    }
    if (wide.empty() || KindOf(folder) == PathKind::Folder) {
        return true;
    }
    const auto [parent, name] = splitPath(wide);
    if (!parent.empty() && parent != wide && !MakeFolders(shownUtf8(parent))) {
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
            return utf8Of(path, true).value_or(std::string());
        }
        path.resize(path.size() * 2);
    }
}

std::string_view FolderSeparators() {
    return "\\";
}

namespace {

std::wstring knownFolder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        folder = path;
    }
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace

std::string PerUserSettingsFolder(const std::string& programDirectory) {
    std::wstring program;
    if (!toWide(programDirectory, program)) {
        return {};
    }
    // A copy in the Program Files folders is installed, and their users may not write
    // there; every other copy keeps its settings beside itself.
    bool installed = false;
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86}) {
        std::wstring folder = knownFolder(*id);
        if (folder.empty()) {
            continue;
        }
        if (folder.back() != L'\\') {
            folder += L'\\';
        }
        const int size = static_cast<int>(folder.size());
        installed = installed || (program.size() >= folder.size() &&
                                  ::CompareStringOrdinal(program.data(), size, folder.data(), size,
                                                         TRUE) == CSTR_EQUAL);
    }
    const std::wstring appData = installed ? knownFolder(FOLDERID_RoamingAppData) : L"";
    return appData.empty() ? std::string() : utf8Of(appData + L"\\Tarvanel\\", true).value_or("");
}

// ---- The process -----------------------------------------------------------------

std::optional<std::vector<std::string>> CommandLineArguments(int, char**) {
    // The wide command line, as typed: the 8-bit one would hold look-alikes of the
    // characters that the ANSI code page lacks.
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> converted;
    bool whole = true;
    for (int i = 1; i < count && whole; ++i) {
        const auto argument = utf8Of(arguments[i], true);
        whole = argument.has_value();
        converted.push_back(argument.value_or(std::string()));
    }
    ::LocalFree(arguments);
    return whole ? std::optional(std::move(converted)) : std::nullopt;
}

std::optional<std::string> TextForPage(std::string_view argument) {
    std::wstring wide;
    if (!toWide(argument, wide)) {
        return std::nullopt;
    }
    if (::GetACP() == CP_UTF8) {
        return std::string(argument);
    }
    return inCodePage(wide, CP_ACP);
}

bool WriteText(int fd, std::string_view text) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    const std::wstring wide = shownWide(text);
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        // A console shows characters, whatever its code page.
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!::WriteConsoleW(h, wide.data() + at, chunk, &written, nullptr) || written == 0) {
                return false;
            }
            at += written;
        }
        return true;
    }
    // Redirected, the text is read as a console would show it: in the console's code
    // page, or the OEM one where there is no console, with CRLF line ends. A character
    // the code page lacks is shown as a question mark, never as a look-alike.
    std::wstring lines;
    lines.reserve(wide.size() + wide.size() / 32);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) {
            lines += L'\r';
        }
        lines += wide[i];
    }
    const UINT codePage = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : ::GetOEMCP();
    std::string bytes;
    if (codePage == CP_UTF8) {
        bytes = shownUtf8(lines);
    } else if (!lines.empty()) {
        const int size = static_cast<int>(lines.size());
        const int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, lines.data(), size,
                                            nullptr, 0, "?", nullptr);
        bytes.resize(static_cast<std::size_t>(std::max(n, 0)));
        if (n > 0) {
            ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, lines.data(), size, bytes.data(),
                                  n, "?", nullptr);
        }
    }
    return writeAll(h, bytes.data(), bytes.size());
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
    // Windows has no signal for it: the failed write of a stream ends the run instead.
    quietWhenTheReaderGoes.store(true);
}

} // namespace tarvanel
