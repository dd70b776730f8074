/*
 * Writes typed UTF-8 text as the bytes of the encoding the page will be read in. EncodeTypedPage
 * first sniffs that encoding from the header's leading bytes. It then encodes only the lines
 * marked typed, plus the frame name, through EncodeTypedText, which decodes one character at a
 * time with nextCharacter. Each character becomes its own byte where the encoding has one, else a
 * numeric reference.
 */
#include "typed_text.h"

#include "windows1252.h"

#include <algorithm>

namespace tarvanel {
namespace {

// The next character of UTF-8 text from at, which it moves past it; U+FFFD for a
// sequence that is not UTF-8, one byte at a time.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // Leads 0x80 to 0xC1 get length 0: continuation bytes, and C0/C1, which could only start
    // overlong forms. Leads from 0xF5 up get 4 but fail the range check below.
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 1) {
        return text[at++];
    }
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // 0x7F >> length keeps the lead's payload bits; for example, C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, under 0x800), values past U+10FFFF and
    // surrogates.
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += static_cast<std::size_t>(length);
    return c;
}

std::string reference(char32_t c) {
    return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
}

// What a browser takes the encoding from: the page's first bytes, which the header
// begins, with the typed lines as UTF-8 (a declaration is ASCII in any case).
PageEncoding headerEncoding(const std::vector<BoxLine>& header) {
    std::string prefix;
    for (const BoxLine& line : header) {
        prefix.append(line.bytes).append("\r\n");
        // The line that reaches the prescan size is kept whole; later lines cannot change what the
        // sniff sees.
        if (prefix.size() >= kCharsetPrescanBytes) {
            break;
        }
    }
    // The page's bytes go on with the list's opening tag after the header, so a short header is
    // sniffed with what follows it.
    prefix.append("<UL>\r\n");
    return SniffPageEncoding(prefix);
}

LineList encodeLines(const std::vector<BoxLine>& lines, EncodingKind encoding) {
    LineList encoded;
    for (const BoxLine& line : lines) {
        encoded.append(line.typed ? EncodeTypedText(line.bytes, encoding) : line.bytes);
    }
    return encoded;
}

} // namespace

std::string EncodeTypedText(std::string_view utf8, EncodingKind encoding) {
    if (encoding == EncodingKind::Utf8) {
        std::string valid;
        valid.reserve(utf8.size());
        for (std::size_t at = 0; at < utf8.size();) {
            const std::size_t from = at;
            // A real U+FFFD (EF BF BD) is copied through, while a byte such as 0xFF, which also
            // decodes to 0xFFFD, is replaced by those three bytes.
            if (nextCharacter(utf8, at) == 0xFFFD && utf8.substr(from, 3) != "\xEF\xBF\xBD") {
                valid.append("\xEF\xBF\xBD");
            } else {
                valid.append(utf8.substr(from, at - from));
            }
        }
        return valid;
    }
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = nextCharacter(utf8, at);
        // Outside UTF-8 and Windows-1252 only ASCII stays; for example, U+03A9 becomes "&#937;".
        const int b = encoding == EncodingKind::Windows1252 ? Windows1252Byte(c)
                      : c < 0x80                            ? static_cast<int>(c)
                                                            : -1;
        if (b >= 0) {
            bytes += static_cast<char>(b);
        } else {
            bytes += reference(c);
        }
    }
    return bytes;
}

TypedPage EncodeTypedPage(const std::vector<BoxLine>& header, const std::vector<BoxLine>& footer,
                          std::string_view frameUtf8) {
    TypedPage page;
    page.encoding = headerEncoding(header);
    page.header = encodeLines(header, page.encoding.kind);
    page.footer = encodeLines(footer, page.encoding.kind);
    page.frame = EncodeTypedText(frameUtf8, page.encoding.kind);
    return page;
}

} // namespace tarvanel
