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

// What a browser can read otherwise: the start of a numeric or of a named character
// reference, and in text a '<' that opens markup, in an attribute value a '"' that ends it.
enum class Misread { NumericReference, NamedReference, Special };

// The finding of each misreading at each place, each a whole finding of its own.
Msg misreadingAt(Place place, Misread misread) {
    constexpr Msg kFindings[3][3] = {
        {Msg::CheckLabelNumericReference, Msg::CheckLabelNamedReference, Msg::CheckLabelMarkup},
        {Msg::CheckAddressNumericReference, Msg::CheckAddressNamedReference,
         Msg::CheckAddressQuote},
        {Msg::CheckTargetNumericReference, Msg::CheckTargetNamedReference, Msg::CheckTargetQuote},
    };
    return kFindings[static_cast<int>(place)][static_cast<int>(misread)];
}

// What a browser reads in piece other than its characters, by the HTML tokenizer's rules
// for text and for double-quoted attribute values, as the finding for the piece's place;
// empty when it reads them as they are.
std::string misreading(std::string_view piece, Place place, Language language) {
    auto finding = [&](Misread misread, std::string_view what = {}) {
        return Text(misreadingAt(place, misread), language, {what});
    };
    for (std::size_t at = 0; at < piece.size(); ++at) {
        const char c = piece[at];
        const std::string_view rest = piece.substr(at + 1);
        if (c == '&' && !rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 2 && (rest[1] == 'x' || rest[1] == 'X') &&
                             std::isxdigit(static_cast<unsigned char>(rest[2]));
            if (hex || (rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1])))) {
                return finding(Misread::NumericReference);
            }
        } else if (c == '&') {
            const std::string_view name = namedReferenceAt(rest);
            // In an attribute, a name without ';' that runs on into a letter, digit or
            // '=' is left as it stands.
            const bool runsOn = place != Place::Text && !name.empty() && name.back() != ';' &&
                                name.size() < rest.size() &&
                                (isAsciiAlnum(rest[name.size()]) || rest[name.size()] == '=');
            if (!name.empty() && !runsOn) {
                return finding(Misread::NamedReference, name);
            }
        } else if (c == '<' && place == Place::Text && !rest.empty() &&
                   (isAsciiAlpha(rest[0]) || rest[0] == '/' || rest[0] == '!' || rest[0] == '?')) {
            return finding(Misread::Special, rest.substr(0, 1));
        } else if (c == '"' && place != Place::Text) {
            return finding(Misread::Special);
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
    : page_(page), report_(std::move(report)), language_(UserLanguage()) {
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

std::string DataChecker::encodingFinding(Msg what, std::string_view number,
                                         std::string_view bytes) const {
    const Utf8Reading reading = ReadAsUtf8(bytes);
    const PageEncoding& encoding = *encoding_;
    auto about = [&] { return Text(what, language_, {number}); };
    switch (encoding.kind) {
    case EncodingKind::Utf8:
        if (reading.valid()) {
            return {};
        }
        if (encoding.source == PageEncoding::Source::ByteOrderMark) {
            return Text(Msg::CheckNotUtf8UnderByteOrderMark, language_,
                        {about(), hexByte(bytes[reading.firstInvalid])});
        }
        return Text(Msg::CheckNotUtf8UnderCharset, language_,
                    {about(), hexByte(bytes[reading.firstInvalid]), encoding.name, encoding.label});
    case EncodingKind::Windows1252:
    case EncodingKind::OtherLegacy:
        if (!reading.multibyte) {
            return {};
        }
        if (encoding.source == PageEncoding::Source::Default) {
            // Served without a charset, as from many servers.
            return Text(Msg::CheckUtf8WithoutCharset, language_, {about()});
        }
        return Text(Msg::CheckUtf8UnderCharset, language_,
                    {about(), encoding.name, encoding.label});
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
        report_(0, Text(Msg::CheckRefusedCharset, language_, {encoding_->label}));
        break;
    case EncodingKind::Utf16:
        report_(0, Text(Msg::CheckUtf16ByteOrderMark, language_));
        break;
    default:
        for (const auto& [about, lines] : {std::pair{Msg::CheckAboutHeaderLine, &page_.header},
                                           std::pair{Msg::CheckAboutFooterLine, &page_.footer}}) {
            std::size_t number = 0;
            for (const std::string_view line : *lines) {
                const std::string found = encodingFinding(about, std::to_string(++number), line);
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
        if (const std::string found = encodingFinding(piece.name, {}, piece.bytes);
            !found.empty()) {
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
        finding(Text(Msg::CheckTextBeforeMarker, language_));
    }
    const bool emptyBranch = (kinds & kMenuMarker) != 0 && (kinds & kMenuEndMarker) != 0;
    if (emptyBranch) {
        finding(Text(Msg::CheckHeadingAndEndOnOneLine, language_));
    } else if (markers.size() > 1) {
        finding(Text(Msg::CheckMarkersOnOneLine, language_));
    }
    const std::string_view wrongCase = wrongCaseMarker(text, openings_);
    if (!wrongCase.empty()) {
        finding(Text(Msg::CheckMarkerInWrongCase, language_, {wrongCase}));
    }
    auto label = [&] {
        if (std::string misread = misreading(parts.label, Place::Text, language_);
            !misread.empty()) {
            finding(std::move(misread));
        }
        pieces.push_back({Msg::CheckAboutLabel, parts.label});
    };
    switch (parts.form) {
    case LineForm::None:
        if (!text.empty() && wrongCase.empty()) {
            finding(Text(Msg::CheckNoMarker, language_));
        }
        break;
    case LineForm::MenuEnd:
        if (openHeadings_.empty()) {
            finding(Text(Msg::CheckEndClosesNothing, language_));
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
        if (std::string misread = misreading(parts.address, Place::Address, language_);
            !misread.empty()) {
            finding(std::move(misread));
        }
        pieces.push_back({Msg::CheckAboutAddress, parts.address});
        // The frame name stands in every link; it is judged where it first does.
        if (page_.frame && !targetSeen_) {
            targetSeen_ = true;
            if (std::string misread = misreading(*page_.frame, Place::Target, language_);
                !misread.empty()) {
                finding(std::move(misread));
            }
            pieces.push_back({Msg::CheckAboutTarget, *page_.frame});
        }
        const bool show = (kinds & kShowMarker) != 0;
        if (parts.address.empty()) {
            finding(Text(show ? Msg::CheckNoShowAddress : Msg::CheckNoAddress, language_));
        }
        if (parts.label.empty()) {
            finding(Text(show ? Msg::CheckNoShowLabel : Msg::CheckNoLabel, language_));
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
    std::vector<std::string> findings{
        Text(Msg::CheckNulEndsData, language_, {std::to_string(ignoredBytes)})};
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
        report_(line, Text(Msg::CheckHeadingNeverClosed, language_));
    }
    openHeadings_.clear();
}

} // namespace tarvanel
