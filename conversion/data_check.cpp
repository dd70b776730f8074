#include "data_check.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace tarvanel {
namespace {

constexpr std::string_view kMarkers[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW"};

// The names of HTML's named character references, sorted.
constexpr std::string_view kReferences[] = {
#include "html_references.inc"
};
constexpr std::size_t kLongestReference = 32;

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
}

// The longest named character reference that rest starts with, as a browser's tokenizer
// takes it after a '&'; empty when there is none.
std::string_view namedReferenceAt(std::string_view rest) {
    for (std::size_t length = std::min(rest.size(), kLongestReference); length > 0; --length) {
        const std::string_view name = rest.substr(0, length);
        if (std::binary_search(std::begin(kReferences), std::end(kReferences), name)) {
            return name;
        }
    }
    return {};
}

// Where a piece of the page stands: link text, or a double-quoted attribute value.
enum class Place { Text, Attribute };

// What a browser reads in piece other than its characters, by the HTML tokenizer's rules
// for text and for double-quoted attribute values; empty when it reads them as they are.
std::string misreading(std::string_view piece, Place place) {
    for (std::size_t at = 0; at < piece.size(); ++at) {
        const char c = piece[at];
        const std::string_view rest = piece.substr(at + 1);
        if (c == '&' && !rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 2 && (rest[1] == 'x' || rest[1] == 'X') &&
                             std::isxdigit(static_cast<unsigned char>(rest[2]));
            if (hex || (rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1])))) {
                return "\"&#\" starts a character reference; write &amp; for a plain '&'";
            }
        } else if (c == '&') {
            const std::string_view name = namedReferenceAt(rest);
            // In an attribute, a name without ';' that runs on into a letter, digit or
            // '=' is left as it stands.
            const bool runsOn = place == Place::Attribute && !name.empty() && name.back() != ';' &&
                                name.size() < rest.size() &&
                                (isAsciiAlnum(rest[name.size()]) || rest[name.size()] == '=');
            if (!name.empty() && !runsOn) {
                return "\"&" + std::string(name) +
                       "\" is read as a character reference; write &amp; for a plain '&'";
            }
        } else if (c == '<' && place == Place::Text && !rest.empty() &&
                   (isAsciiAlpha(rest[0]) || rest[0] == '/' || rest[0] == '!' || rest[0] == '?')) {
            return "\"<" + std::string(1, rest[0]) +
                   "\" is read as markup; write &lt; for a plain '<'";
        } else if (c == '"' && place == Place::Attribute) {
            return "a '\"' ends the address early; write %22 for a quote in an address";
        }
    }
    return {};
}

// Where each marker stands in text, in order.
std::vector<std::size_t> markerPlaces(std::string_view text) {
    std::vector<std::size_t> places;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        for (std::string_view marker : kMarkers) {
            if (text.substr(at).starts_with(marker)) {
                places.push_back(at);
            }
        }
    }
    return places;
}

// Whether text holds a character of more than one byte and is valid UTF-8 throughout.
bool isUtf8Text(std::string_view text) {
    bool wide = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80         ? 1
                                   : (byte >> 5) == 6  ? 2
                                   : (byte >> 4) == 14 ? 3
                                   : (byte >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) >> 6) != 2) {
                return false;
            }
        }
        wide = wide || length > 1;
        at += length;
    }
    return wide;
}

// The first spelling of a marker in the line that differs from it only in case.
std::string_view wrongCaseMarker(std::string_view text) {
    for (std::string_view marker : kMarkers) {
        for (std::size_t at = text.find('<');
             at != std::string_view::npos && at + marker.size() <= text.size();
             at = text.find('<', at + 1)) {
            const std::string_view piece = text.substr(at, marker.size());
            if (piece != marker &&
                std::equal(piece.begin(), piece.end(), marker.begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) == b;
                })) {
                return piece;
            }
        }
    }
    return {};
}

} // namespace

void DataChecker::page(const LineList& header, const LineList& footer) {
    bool declared = false;
    for (const std::string_view line : header) {
        std::string lower(line);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        declared = declared || lower.find("charset") != std::string::npos;
    }
    charsetDeclared_ = declared;
    for (const LineList* lines : {&header, &footer}) {
        for (const std::string_view line : *lines) {
            utf8InFrame_ = utf8InFrame_ || isUtf8Text(line);
        }
    }
}

void DataChecker::line(std::string_view text) {
    ++lineNumber_;
    auto report = [&](std::string_view message) { report_(lineNumber_, message); };

    // Browsers read a page that names no charset, served without one, as Windows-1252,
    // which shows Windows-1252 text as it is and UTF-8 text garbled.
    if (!charsetDeclared_ && !utf8Reported_ && (utf8InFrame_ || isUtf8Text(text))) {
        utf8Reported_ = true;
        report(std::string(utf8InFrame_ ? "the page's header or footer holds" : "line holds") +
               " UTF-8 text, but the header declares no charset: browsers read such a page as "
               "Windows-1252 when the server names none; add <meta charset=\"utf-8\"> to the "
               "header");
    }
    const std::vector<std::size_t> markers = markerPlaces(text);
    const bool emptyBranch = text.find("<MENU") != std::string_view::npos &&
                             text.find("</MENU>") != std::string_view::npos;
    bool misplaced = false;
    if (!markers.empty() && markers.front() > 0) {
        misplaced = true;
        report("the marker does not start its line: what stands before it becomes part of the "
               "entry; start the line with the marker");
    }
    if (emptyBranch) {
        report("a heading menu and its </MENU> on one line: the page gets only </UL>, which "
               "closes the list around it early; put </MENU> on a line of its own");
    } else if (markers.size() > 1) {
        report("more than one marker on a line: the page gets one entry for it; put each "
               "entry on a line of its own");
    }

    const std::string_view wrongCase = wrongCaseMarker(text);
    if (!wrongCase.empty()) {
        report("marker in the wrong case: \"" + std::string(wrongCase) + "\"");
    }
    // Each line is judged by what the page gets for it.
    const LineParts parts = ParseDataLine(text, scratch_);
    switch (parts.form) {
    case LineForm::None:
        if (!text.empty() && wrongCase.empty()) {
            report("line matches no marker; the page shows an empty line for it");
        }
        return;
    case LineForm::MenuEnd:
        if (openHeadings_.empty()) {
            report("</MENU> closes no open heading menu");
        } else {
            openHeadings_.pop_back();
        }
        return;
    case LineForm::Heading:
        openHeadings_.push_back(lineNumber_);
        if (const std::string misread = misreading(parts.label, Place::Text);
            !misread.empty() && !misplaced) {
            report("label: " + misread);
        }
        return;
    case LineForm::Item:
    case LineForm::LargeItem:
        break;
    }
    // A label that took in the marker itself has its cause reported above.
    const bool swallowed = !markerPlaces(parts.label).empty();
    if (!misplaced && markers.size() <= 1) {
        if (const std::string misread = misreading(parts.label, Place::Text);
            !misread.empty() && !swallowed) {
            report("label: " + misread);
        }
        if (const std::string misread = misreading(parts.address, Place::Attribute);
            !misread.empty()) {
            report("address: " + misread);
        }
    }
    const bool show = text.find("<SHOW") != std::string_view::npos;
    if (parts.address.empty()) {
        report(show ? "entry has no address: it needs one between '=' and '|'"
                    : "entry has no address: it needs one between two '|'");
    }
    if (parts.label.empty()) {
        report(show ? "entry has no label: it needs one between '|' and '>'"
                    : "entry has no label: it needs one between a blank and a ','");
    }
}

void DataChecker::nul(std::size_t line, std::uint64_t ignoredBytes) {
    report_(line, "a NUL byte ends the data here; the page ignores the " +
                      std::to_string(ignoredBytes) + " bytes after it");
}

void DataChecker::finish() {
    for (std::size_t line : openHeadings_) {
        report_(line, "heading menu is never closed by </MENU>");
    }
    openHeadings_.clear();
}

} // namespace tarvanel
