// TypedText: the bytes written for text that a person typed into the header, the footer
// or the frame name, so that a browser shows exactly what was typed: the text in the
// encoding the browser reads the page in, with a numeric character reference for each
// character that encoding cannot hold.
#pragma once

#include "line_list.h"
#include "page_encoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// UTF-8 text (a sequence it cannot decode counts as U+FFFD) in the encoding: UTF-8 as it
// stands; Windows-1252 with each character it has as its byte and every other as a
// reference (&#937;); in any other encoding, ASCII as it stands and references for the
// rest, which every encoding a page may declare reads alike.
std::string EncodeTypedText(std::string_view utf8, EncodingKind encoding);

// A line of a header or footer box: the bytes it was stored with, which go back as they
// are, or, typed, its text in UTF-8.
struct BoxLine {
    std::string bytes;
    bool typed = false;
};

struct TypedPage {
    LineList header;
    LineList footer;
    std::string frame;
    PageEncoding encoding; // that the typed text was written in
};

// The header, footer and frame name as written: the stored lines byte for byte, and the
// typed text in the encoding that the header's first bytes give the page (a byte-order
// mark, else the charset it declares, else Windows-1252), found as --check finds it.
TypedPage EncodeTypedPage(const std::vector<BoxLine>& header, const std::vector<BoxLine>& footer,
                          std::string_view frameUtf8);

} // namespace tarvanel
