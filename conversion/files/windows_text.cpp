#include "windows_text.h"

#include <windows.h>

#include <algorithm>

namespace tarvanel::windows {

// UTF-8 to UTF-16. Strict: nothing when text is not valid UTF-8; else each byte that
// does not fit becomes U+FFFD, for text that is only shown.
std::optional<std::wstring> WideOf(std::string_view text, bool strict) {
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
std::optional<std::string> Utf8Of(std::wstring_view text, bool strict) {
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

std::wstring ShownWide(std::string_view text) {
    return *WideOf(text, false);
}

std::string ShownUtf8(std::wstring_view text) {
    return *Utf8Of(text, false);
}

// A name for the wide calls; false, with the system's reason for it set, when text is
// not valid UTF-8 or holds a NUL, which no name can.
bool ToWide(std::string_view text, std::wstring& wide) {
    std::optional<std::wstring> converted = WideOf(text, true);
    if (!converted || text.find('\0') != std::string_view::npos) {
        ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    wide = std::move(*converted);
    return true;
}

// Text in a code page other than UTF-8, with no character mapped to a look-alike;
// nothing when a character has no place in it.
std::optional<std::string> InCodePage(std::wstring_view text, unsigned codePage) {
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

std::string ReasonOfCode(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Where the system has no words for it, the caller has its own.
    std::wstring reason = n > 0 ? std::wstring(text, n) : std::wstring();
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' ')) {
        reason.pop_back();
    }
    return ShownUtf8(reason);
}

} // namespace tarvanel::windows
