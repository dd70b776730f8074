// PageEncoding: the character encoding a browser reads a page in, found from the page's
// first bytes as HTML's encoding sniffing finds it, and how 8-bit text reads in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvanel {

// How many of a page's first bytes browsers look through for a declared charset.
constexpr std::size_t kCharsetPrescanBytes = 1024;

enum class EncodingKind {
    Utf8,
    Windows1252,
    OtherLegacy, // any other encoding that is not UTF-8
    Replacement, // a label that browsers refuse to decode with: the page shows nothing
    Utf16,       // a UTF-16 byte-order mark: the page's 8-bit text shows garbled
};

struct PageEncoding {
    EncodingKind kind = EncodingKind::Windows1252;
    std::string name;  // the encoding's name, as "windows-1252"
    std::string label; // the label that named it, as the page wrote it; empty if none did
    enum class Source { Default, ByteOrderMark, Meta } source = Source::Default;
};

// The encoding's name for a label, ignoring case and surrounding whitespace, as
// "windows-1252" for " Latin1"; empty when no encoding has that label.
std::string_view EncodingForLabel(std::string_view label);

// The encoding of a page served without a charset, from its first bytes: a byte-order
// mark, else a <meta> charset found by the prescan of the first kCharsetPrescanBytes, or
// later in the page's head as Chromium finds it, else Windows-1252. firstBytes holds the
// page up to its head's end and at least its first kCharsetPrescanBytes where it has as
// many.
PageEncoding SniffPageEncoding(std::string_view firstBytes);

// What a WHATWG UTF-8 decoder makes of bytes: whether they hold a character of more
// than one byte, and where the first byte stands that it cannot decode (npos if none).
struct Utf8Reading {
    bool multibyte = false;
    std::size_t firstInvalid = std::string_view::npos;
    bool valid() const { return firstInvalid == std::string_view::npos; }
};
Utf8Reading ReadAsUtf8(std::string_view bytes);

} // namespace tarvanel
