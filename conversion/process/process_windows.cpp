// The Windows side of the process: its arguments, its standard streams and console text,
// its interruptions, and where it lives.
#include "file_access.h"
#include "file_io.h"
#include "interruptions.h"
#include "process_io.h"
#include "system_files.h"
#include "windows_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <thread>

namespace tarvanel {
namespace {

using windows::InCodePage;
using windows::ShownUtf8;
using windows::ShownWide;
using windows::ToWide;
using windows::Utf8Of;

bool writeAll(HANDLE h, const std::string& bytes) {
    return static_cast<bool>(access::WriteAll(
        sys::Handle(reinterpret_cast<sys::Handle::Native>(h), false), bytes.data(), bytes.size()));
}

std::wstring knownFolder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        folder = path;
    }
    ::CoTaskMemFree(path);
    return folder;
}

std::atomic<bool> terminalInterruptions{false};

extern "C" void onSignal(int signal) {
    // The C library takes the handler back before it calls it.
    std::signal(signal, onSignal);
    Interrupted(signal);
}

// Ctrl-C and Ctrl-Break of a console, and its closing, the user's logging off and the
// system's shutting down. The system ends the program when this returns from the last
// three, so it waits there while a file is copied in place: the copy's end ends it.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!terminalInterruptions.load()) {
            return FALSE;
        }
        Interrupted(event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        Interrupted(SIGTERM);
        while (InterruptionWaiting()) {
            ::Sleep(10);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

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
        const auto argument = Utf8Of(arguments[i], true);
        whole = argument.has_value();
        converted.push_back(argument.value_or(std::string()));
    }
    ::LocalFree(arguments);
    return whole ? std::optional(std::move(converted)) : std::nullopt;
}

std::optional<std::string> TextForPage(std::string_view argument) {
    std::wstring wide;
    if (!ToWide(argument, wide)) {
        return std::nullopt;
    }
    if (::GetACP() == CP_UTF8) {
        return std::string(argument);
    }
    return InCodePage(wide, CP_ACP);
}

std::string_view SystemHelpSwitch() {
    return "/?";
}

bool WriteText(int fd, std::string_view text) {
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    const std::wstring wide = ShownWide(text);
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
        bytes = ShownUtf8(lines);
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
    return writeAll(h, bytes);
}

void RemoveTemporaryFilesOn(Interruptions interruptions) {
    terminalInterruptions.store(interruptions == Interruptions::Terminal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (interruptions == Interruptions::Terminal) {
        std::signal(SIGBREAK, onSignal);
    }
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void UseBinaryStandardStreams() {
    for (const int fd : {0, 1, 2}) {
        ::_setmode(fd, _O_BINARY);
    }
}

void EndQuietlyWhenTheReaderGoes() {
    // Windows has no signal for it: the failed write of a stream ends the run instead.
    access::EndQuietlyWhenTheReaderGoes();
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
            return Utf8Of(path, true).value_or(std::string());
        }
        path.resize(path.size() * 2);
    }
}

bool InstalledCopy(const std::string& programDirectory) {
    std::wstring mark;
    if (!ToWide(programDirectory + kInstalledMark, mark)) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(mark.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> UserSettingsFolder() {
    const std::wstring appData = knownFolder(FOLDERID_RoamingAppData);
    if (appData.empty()) {
        return std::nullopt;
    }
    return Utf8Of(appData + L"\\Tarvanel\\", true);
}

bool FolderRefusesNewFiles(const std::string& folder) {
    // Windows grants a new file through the folder's list of rights, the share's and the
    // medium's: only creating one tells. The probe is hidden and goes when it is closed.
    std::wstring probe;
    if (!ToWide(folder, probe)) {
        return false;
    }
    probe += L"~veskadel-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE file = ::CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_NOT_SUPPORTED;
}

unsigned ProcessorsToRunOn() {
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &system) && allowed != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(allowed)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

UserLanguageSettings LanguageSettings() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                           LOCALE_NAME_MAX_LENGTH, 0) <= 0) {
        return {};
    }
    return {{}, Utf8Of(name, false).value_or(std::string())};
}

} // namespace tarvanel
