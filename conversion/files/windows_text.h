// Text between the program's own UTF-8 and the system's UTF-16 and code pages, on
// Windows: strict where a name must reach the system exactly, lenient where text is
// only shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvanel::windows {

// UTF-8 to UTF-16. Strict: nothing when text is not valid UTF-8; else each byte that
// does not fit becomes U+FFFD, for text that is only shown.
std::optional<std::wstring> WideOf(std::string_view text, bool strict);
// UTF-16 to UTF-8. Strict: nothing when text holds a lone surrogate, which UTF-8 cannot
// carry; else it becomes U+FFFD.
std::optional<std::string> Utf8Of(std::wstring_view text, bool strict);
std::wstring ShownWide(std::string_view text);
std::string ShownUtf8(std::wstring_view text);
// A name for the wide calls; false, with the system's reason for it set, when text is
// not valid UTF-8 or holds a NUL, which no name can.
bool ToWide(std::string_view text, std::wstring& wide);
// Text in a code page other than UTF-8, with no character mapped to a look-alike;
// nothing when a character has no place in it.
std::optional<std::string> InCodePage(std::wstring_view text, unsigned codePage);
// The system's words for an error code; empty where it has none.
std::string ReasonOfCode(unsigned long code);

} // namespace tarvanel::windows
