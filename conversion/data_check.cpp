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

// Where a piece of the page stands: link text, or a double-quoted attribute value, the
// link's address or its target frame.
enum class Place { Text, Address, Target };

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
            const bool runsOn = place != Place::Text && !name.empty() && name.back() != ';' &&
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
        } else if (c == '"' && place == Place::Address) {
            return "a '\"' ends the address early; write %22 for a quote in an address";
        } else if (c == '"' && place == Place::Target) {
            return "a '\"' ends the frame name early; name the frame without one";
        }
    }
    return {};
}

// Where each '<' of text stands, and each marker, in order; returns which markers there
// are, as bits.
unsigned findMarkers(ClassifiedText& classified, std::vector<std::size_t>& openings,
                     std::vector<std::size_t>& markers) {
    openings.clear();
    markers.clear();
    unsigned kinds = 0;
    const std::string_view text = classified.text();
    classified.anchor(0);
    for (std::size_t at = classified.first(kOpening, 0, text.size()); at != ClassifiedText::npos;
         at = classified.first(kOpening, at + 1, text.size())) {
        openings.push_back(at);
        if (const unsigned marker = MarkerAt(text, at); marker != 0) {
            kinds |= marker;
            markers.push_back(at);
        }
    }
    return kinds;
}

// The first spelling of a marker in the line, at one of its '<', that differs from it
// only in case.
std::string_view wrongCaseMarker(std::string_view text, const std::vector<std::size_t>& openings) {
    for (std::string_view marker : kMarkers) {
        for (const std::size_t at : openings) {
            if (at + marker.size() > text.size()) {
                break;
            }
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

std::string hexByte(char c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

// Whether two readings give the page the same line: a heading shows only its label, and
// an empty line or a list's end shows nothing.
bool sameEntry(const LineParts& a, const LineParts& b) {
    switch (a.form) {
    case LineForm::None:
    case LineForm::MenuEnd:
        return a.form == b.form;
    case LineForm::Heading:
        return a.form == b.form && a.label == b.label;
    case LineForm::Item:
    case LineForm::LargeItem:
        break;
    }
    return a.form == b.form && a.label == b.label && a.address == b.address;
}

} // namespace

DataChecker::DataChecker(const CheckedPage& page, Report report)
    : page_(page), report_(std::move(report)) {
    for (const std::string_view line : page_.header) {
        prefix_.append(line).append("\r\n");
        if (prefix_.size() >= kCharsetPrescanBytes) {
            break;
        }
    }
    prefix_.append("<UL>\r\n");
    if (prefix_.size() >= kCharsetPrescanBytes) {
        decide();
    }
}

std::string DataChecker::encodingFinding(std::string_view what, std::string_view bytes) const {
    const Utf8Reading reading = ReadAsUtf8(bytes);
    const PageEncoding& encoding = *encoding_;
    auto declared = [&] {
        return "the page declares the charset " + encoding.name + " (\"" + encoding.label + "\")";
    };
    switch (encoding.kind) {
    case EncodingKind::Utf8:
        if (reading.valid()) {
            return {};
        }
        return std::string(what) + " holds bytes that are not UTF-8 (\"" +
               hexByte(bytes[reading.firstInvalid]) + "\"), but " +
               (encoding.source == PageEncoding::Source::ByteOrderMark
                    ? std::string("the page starts with a UTF-8 byte-order mark")
                    : declared()) +
               ", so browsers show U+FFFD for them; write the text in UTF-8";
    case EncodingKind::Windows1252:
    case EncodingKind::OtherLegacy:
        if (!reading.multibyte) {
            return {};
        }
        if (encoding.source == PageEncoding::Source::Default) {
            // Served without a charset, as from many servers.
            return std::string(what) +
                   " holds UTF-8 text, but the page declares no charset, so browsers read it as "
                   "windows-1252 when the server names none and show the text garbled; add "
                   "<meta charset=\"utf-8\"> to the header";
        }
        return std::string(what) + " holds UTF-8 text, but " + declared() +
               ", under which browsers show it garbled; declare utf-8 instead";
    case EncodingKind::Replacement:
    case EncodingKind::Utf16:
        break; // the page as a whole is reported
    }
    return {};
}

void DataChecker::decide() {
    encoding_ = SniffPageEncoding(prefix_);
    prefix_ = std::string();
    switch (encoding_->kind) {
    case EncodingKind::Replacement:
        report_(0, "the page declares the charset \"" + encoding_->label +
                       "\", which browsers refuse to decode: they show the whole page as one "
                       "U+FFFD; declare utf-8 instead");
        break;
    case EncodingKind::Utf16:
        report_(0, "the header starts with a UTF-16 byte-order mark: browsers read the page as "
                   "UTF-16 and show its 8-bit text garbled; remove the mark");
        break;
    default:
        for (const auto& [name, lines] :
             {std::pair{"header", &page_.header}, std::pair{"footer", &page_.footer}}) {
            std::size_t number = 0;
            for (const std::string_view line : *lines) {
                const std::string found =
                    encodingFinding(std::string(name) + " line " + std::to_string(++number), line);
                if (!found.empty()) {
                    report_(0, found);
                }
            }
        }
        break;
    }
    for (const Held& held : held_) {
        std::vector<Piece> pieces;
        for (const auto& [name, bytes] : held.pieces) {
            pieces.push_back({name, bytes});
        }
        report(held.line, held.findings, pieces);
    }
    held_ = std::vector<Held>();
}

void DataChecker::report(std::size_t line, const std::vector<std::string>& findings,
                         const std::vector<Piece>& pieces) {
    for (const std::string& finding : findings) {
        report_(line, finding);
    }
    for (const Piece& piece : pieces) {
        if (const std::string found = encodingFinding(piece.name, piece.bytes); !found.empty()) {
            report_(line, found);
        }
    }
}

void DataChecker::line(std::string_view text) {
    ++lineNumber_;
    // Kept from line to line, so that a line without findings allocates nothing.
    std::vector<std::string>& findings = findings_;
    std::vector<Piece>& pieces = pieces_;
    findings.clear();
    pieces.clear();
    auto finding = [&](std::string message) { findings.push_back(std::move(message)); };

    // Each line is judged by what the page gets for it.
    // The line's masks serve both its reading and the search for its markers.
    ClassifiedText classified(text, scratch_.level);
    const LineParts parts = ParseDataLine(classified, scratch_);
    const std::vector<std::size_t>& markers = markers_;
    const unsigned kinds = findMarkers(classified, openings_, markers_);
    // What stands before the marker only matters where it changes the entry.
    if (!markers.empty() && markers.front() > 0 &&
        !sameEntry(parts, ParseDataLine(text.substr(markers.front()), fromMarker_))) {
        finding("what stands before the marker changes the entry: the page gets another "
                "label or address than the marker alone gives; start the line with the marker");
    }
    const bool emptyBranch = (kinds & kMenuMarker) != 0 && (kinds & kMenuEndMarker) != 0;
    if (emptyBranch) {
        finding("a heading menu and its </MENU> on one line: the page gets only </UL>, which "
                "closes the list around it early; put </MENU> on a line of its own");
    } else if (markers.size() > 1) {
        finding("more than one marker on a line: the page gets one entry for it; put each "
                "entry on a line of its own");
    }
    const std::string_view wrongCase = wrongCaseMarker(text, openings_);
    if (!wrongCase.empty()) {
        finding("marker in the wrong case: \"" + std::string(wrongCase) + "\"");
    }
    auto label = [&] {
        if (const std::string misread = misreading(parts.label, Place::Text); !misread.empty()) {
            finding("label: " + misread);
        }
        pieces.push_back({"label", parts.label});
    };
    switch (parts.form) {
    case LineForm::None:
        if (!text.empty() && wrongCase.empty()) {
            finding("line matches no marker; the page shows an empty line for it");
        }
        break;
    case LineForm::MenuEnd:
        if (openHeadings_.empty()) {
            finding("</MENU> closes no open heading menu");
        } else {
            openHeadings_.pop_back();
        }
        break;
    case LineForm::Heading:
        openHeadings_.push_back(lineNumber_);
        label();
        break;
    case LineForm::Item:
    case LineForm::LargeItem: {
        label();
        if (const std::string misread = misreading(parts.address, Place::Address);
            !misread.empty()) {
            finding("address: " + misread);
        }
        pieces.push_back({"address", parts.address});
        // The frame name stands in every link; it is judged where it first does.
        if (page_.frame && !targetSeen_) {
            targetSeen_ = true;
            if (const std::string misread = misreading(*page_.frame, Place::Target);
                !misread.empty()) {
                finding("target: " + misread);
            }
            pieces.push_back({"target", *page_.frame});
        }
        const bool show = (kinds & kShowMarker) != 0;
        if (parts.address.empty()) {
            finding(show ? "entry has no address: it needs one between '=' and '|'"
                         : "entry has no address: it needs one between two '|'");
        }
        if (parts.label.empty()) {
            finding(show ? "entry has no label: it needs one between '|' and '>'"
                         : "entry has no label: it needs one between a blank and a ','");
        }
        break;
    }
    }

    if (encoding_) {
        report(lineNumber_, findings, pieces);
        return;
    }
    // Only the page's first bytes count, so no piece needs more of itself than that.
    const auto cut = [](std::string_view piece) { return piece.substr(0, kCharsetPrescanBytes); };
    AppendHtml(prefix_, {parts.form, cut(parts.label), cut(parts.address)}, page_.frame.has_value(),
               cut(page_.frame.value_or("")));
    prefix_.append("\r\n");
    if (prefix_.size() >= kCharsetPrescanBytes) {
        decide();
        report(lineNumber_, findings, pieces);
    } else if (!findings.empty() || !pieces.empty()) {
        Held held{lineNumber_, findings, {}};
        for (const Piece& piece : pieces) {
            held.pieces.emplace_back(piece.name, piece.bytes);
        }
        held_.push_back(std::move(held));
    }
}

void DataChecker::nul(std::size_t line, std::uint64_t ignoredBytes) {
    std::vector<std::string> findings{"a NUL byte ends the data here; the page ignores the " +
                                      std::to_string(ignoredBytes) + " bytes after it"};
    if (encoding_) {
        report(line, findings, {});
    } else {
        held_.push_back({line, std::move(findings), {}});
    }
}

void DataChecker::finish() {
    if (!encoding_) {
        prefix_.append("</UL>\r\n");
        for (const std::string_view line : page_.footer) {
            if (prefix_.size() >= kCharsetPrescanBytes) {
                break;
            }
            prefix_.append(line).append("\r\n");
        }
        decide();
    }
    for (std::size_t line : openHeadings_) {
        report_(line, "heading menu is never closed by </MENU>");
    }
    openHeadings_.clear();
}

} // namespace tarvanel
