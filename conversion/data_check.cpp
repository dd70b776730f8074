#include "data_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <iterator>
#include <memory>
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

// A misreading's rule and text, and where in its piece it starts.
struct Misreading {
    Rule rule;
    std::string message;
    std::size_t offset;
    std::size_t length;
};

// The bytes that start what a browser may read otherwise: '&', '<' and '"'.
constexpr auto kMaybeMisread = [] {
    std::array<bool, 256> table{};
    table['&'] = table['<'] = table['"'] = true;
    return table;
}();

// What a browser reads in piece other than its characters, by the HTML tokenizer's rules
// for text and for double-quoted attribute values, as the finding for the piece's place;
// none when it reads them as they are.
std::optional<Misreading> misreading(std::string_view piece, Place place, Language language) {
    auto finding = [&](std::size_t at, std::size_t length, Misread misread,
                       std::string_view what = {}) {
        const Rule rule =
            place != Place::Text
                ? (misread == Misread::Special ? Rule::AttributeQuote : Rule::AttributeReference)
            : misread == Misread::Special ? Rule::LabelMarkup
                                          : Rule::LabelReference;
        return Misreading{rule, Text(misreadingAt(place, misread), language, {what}), at, length};
    };
    for (std::size_t at = 0; at < piece.size(); ++at) {
        // Most bytes are none of the three that a browser may read otherwise.
        while (!kMaybeMisread[static_cast<unsigned char>(piece[at])]) {
            if (++at == piece.size()) {
                return std::nullopt;
            }
        }
        const char c = piece[at];
        const std::string_view rest = piece.substr(at + 1);
        if (c == '&' && !rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 2 && (rest[1] == 'x' || rest[1] == 'X') &&
                             std::isxdigit(static_cast<unsigned char>(rest[2]));
            if (hex || (rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1])))) {
                return finding(at, 2, Misread::NumericReference);
            }
        } else if (c == '&') {
            const std::string_view name = namedReferenceAt(rest);
            // In an attribute, a name without ';' that runs on into a letter, digit or
            // '=' is left as it stands.
            const bool runsOn = place != Place::Text && !name.empty() && name.back() != ';' &&
                                name.size() < rest.size() &&
                                (isAsciiAlnum(rest[name.size()]) || rest[name.size()] == '=');
            if (!name.empty() && !runsOn) {
                return finding(at, 1 + name.size(), Misread::NamedReference, name);
            }
        } else if (c == '<' && place == Place::Text && !rest.empty() &&
                   (isAsciiAlpha(rest[0]) || rest[0] == '/' || rest[0] == '!' || rest[0] == '?')) {
            return finding(at, 2, Misread::Special, rest.substr(0, 1));
        } else if (c == '"' && place != Place::Text) {
            return finding(at, 1, Misread::Special);
        }
    }
    return std::nullopt;
}

// Whether text starts, after blanks, as a comment of the languages authors keep their
// data beside: HTML, C++, shells and scripts, INI files, batch files.
bool startsAsComment(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    if (text.starts_with("#") || text.starts_with(";") || text.starts_with("//") ||
        text.starts_with("<!--")) {
        return true;
    }
    return text.size() >= 3 && (text[0] == 'r' || text[0] == 'R') &&
           (text[1] == 'e' || text[1] == 'E') && (text[2] == 'm' || text[2] == 'M') &&
           (text.size() == 3 || text[3] == ' ' || text[3] == '\t');
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The bytes of a header or footer line outside HTML comments, which may run on from
// line to line as inComment tells.
std::string outsideComments(std::string_view line, bool& inComment) {
    std::string shown;
    for (std::size_t at = 0; at < line.size();) {
        if (inComment) {
            const std::size_t end = line.find("-->", at);
            if (end == std::string_view::npos) {
                break;
            }
            inComment = false;
            at = end + 3;
        } else {
            const std::size_t start = line.find("<!--", at);
            shown.append(line.substr(at, start == std::string_view::npos ? start : start - at));
            if (start == std::string_view::npos) {
                break;
            }
            inComment = true;
            at = start + 4;
        }
    }
    return shown;
}

// The 1-based column where piece starts in text, when it views text; otherwise
// fallback.
std::size_t columnOf(std::string_view text, std::string_view piece, std::size_t fallback) {
    const auto* const from = text.data();
    const auto* const at = piece.data();
    if (at != nullptr && from != nullptr && at >= from && at + piece.size() <= from + text.size()) {
        return static_cast<std::size_t>(at - from) + 1;
    }
    return fallback;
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
    // The whole header: a browser looks for a charset through all of the page's head,
    // which the list's <UL> ends at the latest.
    for (const std::string_view line : page_.header) {
        prefix_.append(line).append("\r\n");
    }
    prefix_.append("<UL>\r\n");
    if (prefix_.size() >= kCharsetPrescanBytes) {
        decide();
    }
}

void DataChecker::start(std::string_view bytes) {
    // A byte-order mark, or text of ASCII characters with a NUL before or after each.
    bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const std::size_t pairs = std::min<std::size_t>(bytes.size(), 64) / 2;
    if (!utf16 && pairs >= 2) {
        for (const std::size_t zero : {0, 1}) {
            bool all = true;
            for (std::size_t i = 0; i < pairs && all; ++i) {
                all = bytes[2 * i + zero] == '\0' && bytes[2 * i + 1 - zero] != '\0';
            }
            utf16 = utf16 || all;
        }
    }
    if (utf16) {
        utf16_ = true;
        const std::string message = Text(Msg::CheckUtf16Data, language_);
        report_({Rule::Utf16Data, message, 1, 1, 1});
    }
}

std::optional<DataChecker::EncodingFinding>
DataChecker::encodingFinding(Msg what, std::string_view number, std::string_view bytes) const {
    const Utf8Reading reading = ReadAsUtf8(bytes);
    const PageEncoding& encoding = *encoding_;
    auto about = [&] { return Text(what, language_, {number}); };
    switch (encoding.kind) {
    case EncodingKind::Utf8:
        if (reading.valid()) {
            return std::nullopt;
        }
        if (encoding.source == PageEncoding::Source::ByteOrderMark) {
            return EncodingFinding{Rule::NotUtf8,
                                   Text(Msg::CheckNotUtf8UnderByteOrderMark, language_,
                                        {about(), hexByte(bytes[reading.firstInvalid])}),
                                   reading.firstInvalid, 1};
        }
        return EncodingFinding{
            Rule::NotUtf8,
            Text(Msg::CheckNotUtf8UnderCharset, language_,
                 {about(), hexByte(bytes[reading.firstInvalid]), encoding.name, encoding.label}),
            reading.firstInvalid, 1};
    case EncodingKind::Windows1252:
    case EncodingKind::OtherLegacy:
        if (!reading.multibyte) {
            return std::nullopt;
        }
        if (encoding.source == PageEncoding::Source::Default) {
            // Served without a charset, as from many servers.
            return EncodingFinding{Rule::Utf8WithoutCharset,
                                   Text(Msg::CheckUtf8WithoutCharset, language_, {about()}), 0,
                                   bytes.size()};
        }
        return EncodingFinding{
            Rule::Utf8UnderCharset,
            Text(Msg::CheckUtf8UnderCharset, language_, {about(), encoding.name, encoding.label}),
            0, bytes.size()};
    case EncodingKind::Replacement:
    case EncodingKind::Utf16:
        break; // the page as a whole is reported
    }
    return std::nullopt;
}

void DataChecker::decide() {
    encoding_ = SniffPageEncoding(prefix_);
    prefix_ = std::string();
    switch (encoding_->kind) {
    case EncodingKind::Replacement: {
        const std::string message = Text(Msg::CheckRefusedCharset, language_, {encoding_->label});
        report_({Rule::RefusedCharset, message, 0, 0, 0});
        break;
    }
    case EncodingKind::Utf16: {
        const std::string message = Text(Msg::CheckUtf16ByteOrderMark, language_);
        report_({Rule::Utf16ByteOrderMark, message, 0, 0, 0});
        break;
    }
    default:
        for (const auto& [about, lines] : {std::pair{Msg::CheckAboutHeaderLine, &page_.header},
                                           std::pair{Msg::CheckAboutFooterLine, &page_.footer}}) {
            std::size_t number = 0;
            bool inComment = false;
            for (const std::string_view line : *lines) {
                // A comment shows nothing, whatever its bytes.
                const std::string shown = outsideComments(line, inComment);
                if (const auto found = encodingFinding(about, std::to_string(++number), shown)) {
                    report_({found->rule, found->message, 0, 0, 0});
                }
            }
        }
        break;
    }
    for (const Held& held : held_) {
        std::vector<Piece> pieces;
        for (const auto& [piece, bytes] : held.pieces) {
            pieces.push_back({piece.name, bytes, piece.column, piece.inLine});
        }
        report(held.line, held.findings, pieces, held.map ? &*held.map : nullptr);
    }
    held_ = std::vector<Held>();
}

void DataChecker::report(std::size_t line, const std::vector<Pending>& findings,
                         const std::vector<Piece>& pieces, const ColumnMap* map) {
    for (const Pending& finding : findings) {
        report_({finding.rule, finding.message, line, finding.column, finding.endColumn});
    }
    for (const Piece& piece : pieces) {
        if (const auto found = encodingFinding(piece.name, {}, piece.bytes)) {
            // The frame name stands in no data line: the finding points at the line's start.
            const std::size_t column = piece.column == 0 ? 1
                                       : piece.inLine    ? piece.column + found->offset
                                                         : piece.column;
            const std::size_t end = piece.column == 0 ? 1
                                    : piece.inLine    ? column + found->length
                                                      : column;
            report_({found->rule, found->message, line, map ? map->column(column) : column,
                     map ? map->column(end) : end});
        }
    }
}

std::size_t DataChecker::ColumnMap::column(std::size_t kept) const {
    const std::size_t offset = kept - 1;
    if (offset >= keptLength) {
        return length + 1;
    }
    const auto after =
        std::upper_bound(segments.begin(), segments.end(), offset,
                         [](std::size_t at, const Segment& s) { return at < s.kept; });
    const Segment& segment = *std::prev(after);
    return segment.original + (offset - segment.kept) + 1;
}

void DataChecker::menuEnd(std::size_t depth) {
    maybeHeadings_.resize(std::max(maybeHeadings_.size(), depth + 1));
    const MaybeHeading menu = maybeHeadings_[depth];
    maybeHeadings_.resize(depth);
    const bool hadEntries = menu.line != 0 && entries_ > menu.entriesBefore;
    std::pair<std::size_t, std::size_t> pairing{menu.line, lineNumber_};
    if (depth > 0) {
        // Whether it was meant as a heading shows only when a </MENU> is left over.
        if (hadEntries) {
            // Only the latest few are kept, so that a long file costs no memory for them.
            constexpr std::size_t kKept = 4096;
            if (suspects_.size() == kKept) {
                suspects_.erase(suspects_.begin());
            }
            suspects_.push_back(pairing);
        }
        return;
    }
    if (!hadEntries) {
        if (suspects_.empty()) {
            return;
        }
        pairing = suspects_.back();
        suspects_.pop_back();
    }
    const std::string message =
        Text(Msg::CheckMenuWithAddressHasEntries, language_, {std::to_string(pairing.second)});
    report_({Rule::MenuWithAddressHasEntries, message, pairing.first, 1, 1});
}

void DataChecker::line(std::string_view text) {
    judge(text, nullptr);
}

void DataChecker::line(std::string_view text, const std::vector<Segment>& segments,
                       std::size_t length) {
    const ColumnMap map{segments, text.size(), length};
    judge(text, &map);
}

void DataChecker::entry(LineForm form, unsigned kinds) {
    ++entries_;
    if (form == LineForm::Heading) {
        openHeadings_.push_back(lineNumber_);
    } else if (form == LineForm::LargeItem && kinds == kMenuMarker) {
        const std::size_t depth = openHeadings_.size();
        maybeHeadings_.resize(std::max(maybeHeadings_.size(), depth + 1));
        maybeHeadings_[depth] = {lineNumber_, entries_};
    }
}

bool DataChecker::quietAllowed(LineForm form) const {
    // Before the encoding is known the line's bytes go into the page's first bytes;
    // the first link carries the frame name, which is judged; a </MENU> that closes
    // nothing is told.
    if (!encoding_ || utf16_) {
        return false;
    }
    if (form == LineForm::MenuEnd) {
        return !openHeadings_.empty();
    }
    return !page_.frame || targetSeen_ || form == LineForm::Heading;
}

void DataChecker::quiet(LineForm form, unsigned marker) {
    ++lineNumber_;
    if (form == LineForm::MenuEnd) {
        menuEnd(openHeadings_.size());
        openHeadings_.pop_back();
    } else {
        entry(form, marker);
    }
}

void DataChecker::judge(std::string_view text, const ColumnMap* map) {
    ++lineNumber_;
    // Kept from line to line, so that a line without findings allocates nothing.
    std::vector<Pending>& findings = findings_;
    std::vector<Piece>& pieces = pieces_;
    findings.clear();
    pieces.clear();
    const std::size_t wholeEnd = text.size() + 1;
    auto finding = [&](Rule rule, std::string message, std::size_t column = 1,
                       std::size_t endColumn = 0) {
        findings.push_back(
            {rule, column, endColumn == 0 ? wholeEnd : endColumn, std::move(message)});
    };

    // Each line is judged by what the page gets for it.
    // The line's masks serve both its reading and the search for its markers.
    ClassifiedText classified(text, scratch_.level);
    const LineParts parts = ParseDataLine(classified, scratch_);
    const std::vector<std::size_t>& markers = markers_;
    const unsigned kinds = findMarkers(classified, openings_, markers_);
    const std::size_t markerColumn = markers.empty() ? 1 : markers.front() + 1;
    // An entry that its author commented out still converts.
    const bool commentedOut =
        !markers.empty() && markers.front() > 0 && startsAsComment(text.substr(0, markers.front()));
    if (commentedOut) {
        finding(Rule::CommentedOutEntry, Text(Msg::CheckCommentedOutEntry, language_));
    }
    if (!markers.empty() && markers.front() > 0 &&
        !sameEntry(parts, ParseDataLine(text.substr(markers.front()), fromMarker_))) {
        // What stands before the marker only matters where it changes the entry; a
        // commented-out entry is to go, not to start its line.
        finding(Rule::TextBeforeMarker,
                Text(commentedOut ? Msg::CheckCommentChangesEntry : Msg::CheckTextBeforeMarker,
                     language_),
                1, markerColumn);
    }
    const bool emptyBranch = (kinds & kMenuMarker) != 0 && (kinds & kMenuEndMarker) != 0;
    if (emptyBranch) {
        finding(Rule::HeadingAndEndOnOneLine, Text(Msg::CheckHeadingAndEndOnOneLine, language_));
    } else if (markers.size() > 1) {
        finding(Rule::MarkersOnOneLine, Text(Msg::CheckMarkersOnOneLine, language_));
    }
    const std::string_view wrongCase = wrongCaseMarker(text, openings_);
    if (!wrongCase.empty()) {
        const std::size_t at = columnOf(text, wrongCase, 1);
        finding(Rule::MarkerInWrongCase, Text(Msg::CheckMarkerInWrongCase, language_, {wrongCase}),
                at, at + wrongCase.size());
    }
    // A piece that the converter put together in its own buffer stands where its line's
    // separators put it, for a line of one marker. Its findings stand at its column plus
    // their offset within it; in a long line kept only in part, where an offset within a
    // piece that is no run of the line's bytes (label and address that several markers'
    // steps added to) has no place among the bytes left out, at its column alone.
    const bool show = (kinds & kShowMarker) != 0;
    auto columnOfPiece = [&](std::string_view piece, char after) {
        if (const std::size_t column = columnOf(text, piece, 0); column != 0) {
            return std::pair{column, true};
        }
        const std::size_t separator = text.find(after);
        const std::size_t at = separator == std::string_view::npos ? 0 : separator + 1;
        return text.substr(at).starts_with(piece) ? std::pair{at + 1, true}
                                                  : std::pair{markerColumn, false};
    };
    const auto labelPlace = columnOfPiece(parts.label, show ? '|' : ' ');
    const std::size_t labelColumn = labelPlace.first;
    const bool labelInLine = labelPlace.second || map == nullptr;
    const auto addressPlace = columnOfPiece(parts.address, show ? '=' : '|');
    const std::size_t addressColumn = addressPlace.first;
    const bool addressInLine = addressPlace.second || map == nullptr;
    auto misread = [&](std::string_view piece, Place place, std::size_t column, bool inLine) {
        if (auto found = misreading(piece, place, language_)) {
            const std::size_t at = column == 0 ? 1 : inLine ? column + found->offset : column;
            finding(found->rule, std::move(found->message), at,
                    column == 0 ? 1
                    : inLine    ? at + found->length
                                : at);
        }
    };
    auto label = [&] {
        misread(parts.label, Place::Text, labelColumn, labelInLine);
        pieces.push_back({Msg::CheckAboutLabel, parts.label, labelColumn, labelInLine});
    };
    // The losses that the line alone shows, for a line of one marker.
    auto losses = [&] {
        if (commentedOut || markers.size() != 1) {
            return;
        }
        constexpr std::size_t npos = std::string_view::npos;
        // Most lines need no search: their label ends at the separator before the address
        // (item and menu) or at the line's last '>' (show), and their address at the line's
        // closing "|>".
        const std::size_t labelEnd = labelColumn + parts.label.size();
        const std::size_t addressAt = addressColumn;
        if (!parts.label.empty()) {
            if (kinds == kShowMarker ? labelEnd == text.size()
                                     : addressAt == labelEnd + 2 &&
                                           addressAt + parts.address.size() + 1 == text.size() &&
                                           text.back() == '>' && text[labelEnd - 1] == ',') {
                return;
            }
        }
        if (kinds == kShowMarker) {
            const std::size_t bar = text.find('|');
            const std::size_t end = bar == npos ? npos : text.find('>', bar);
            // Most lines end at the label's '>'.
            if (end == npos || end + 1 == text.size()) {
                return;
            }
            const std::size_t last = text.rfind('>');
            if (last > end && text.substr(end, last - end).find('<') == npos) {
                finding(Rule::ShowLabelCutAtGreater,
                        Text(Msg::CheckShowLabelCutAtGreater, language_,
                             {parts.label, text.substr(end, last - end)}),
                        end + 1, last + 1);
            }
            return;
        }
        if ((kinds & (kItemMarker | kMenuMarker)) == 0) {
            return;
        }
        const std::size_t comma = text.find(',');
        const std::size_t bar = text.find('|');
        if (comma == npos || bar == npos) {
            return; // an entry without a label or an address, which is told otherwise
        }
        // Most lines have their first bar right after their first comma: nothing is lost
        // between them, and the bar is not in the label.
        if (bar != comma + 1) {
            const std::size_t blank = text.find(' ');
            const std::size_t labelStart = blank == npos ? 0 : blank + 1;
            // Where the comma comes before the label's start, there is no label, which is
            // told otherwise.
            if (comma >= labelStart && bar >= labelStart && bar < comma) {
                finding(Rule::BarInLabel, Text(Msg::CheckBarInLabel, language_, {parts.address}),
                        bar + 1, bar + 2);
                return;
            }
            std::string_view dropped = trimmed(text.substr(comma + 1, bar - comma - 1));
            if (dropped.ends_with(',')) {
                dropped = trimmed(dropped.substr(0, dropped.size() - 1));
            }
            if (comma >= labelStart && !dropped.empty() && !parts.label.empty()) {
                finding(Rule::LabelCutAtComma,
                        Text(Msg::CheckLabelCutAtComma, language_, {parts.label, dropped}),
                        comma + 1, bar + 1);
            }
        }
        const std::size_t second = text.find('|', bar + 1);
        // Most lines end with the '>' right after the address.
        if (second == npos || (second + 2 == text.size() && text.back() == '>')) {
            return;
        }
        std::string_view rest = trimmed(text.substr(second + 1));
        // What follows the entry's closing '>' stands outside it, as a comment does.
        if (!rest.starts_with('>')) {
            if (rest.ends_with('>')) {
                rest = trimmed(rest.substr(0, rest.size() - 1));
            }
            if (!rest.empty()) {
                const std::size_t at = columnOf(text, rest, second + 2);
                finding(Rule::TextAfterAddress, Text(Msg::CheckTextAfterAddress, language_, {rest}),
                        at, at + rest.size());
            }
        }
    };
    switch (parts.form) {
    case LineForm::None:
        if (!wrongCase.empty() || text.empty()) {
            break;
        }
        if (text.find_first_not_of(" \t\x1A") == std::string_view::npos) {
            if (text.find('\x1A') != std::string_view::npos) {
                finding(Rule::EndOfFileMark, Text(Msg::CheckEndOfFileMark, language_));
            } else {
                finding(Rule::BlankLine, Text(Msg::CheckBlankLine, language_));
            }
        } else if (startsAsComment(text)) {
            finding(Rule::CommentLine, Text(Msg::CheckCommentLine, language_));
        } else {
            finding(Rule::NoMarker, Text(Msg::CheckNoMarker, language_));
        }
        break;
    case LineForm::MenuEnd:
        menuEnd(openHeadings_.size());
        if (openHeadings_.empty()) {
            finding(Rule::EndClosesNothing, Text(Msg::CheckEndClosesNothing, language_),
                    markerColumn, markerColumn + 7);
        } else {
            openHeadings_.pop_back();
        }
        break;
    case LineForm::Heading:
        entry(parts.form, kinds);
        label();
        losses();
        break;
    case LineForm::Item:
    case LineForm::LargeItem: {
        entry(parts.form, kinds);
        label();
        misread(parts.address, Place::Address, addressColumn, addressInLine);
        pieces.push_back({Msg::CheckAboutAddress, parts.address, addressColumn, addressInLine});
        // The frame name stands in every link; it is judged where it first does.
        if (page_.frame && !targetSeen_) {
            targetSeen_ = true;
            misread(*page_.frame, Place::Target, 0, false);
            pieces.push_back({Msg::CheckAboutTarget, *page_.frame, 0, false});
        }
        if (commentedOut) {
            break;
        }
        if (parts.address.empty()) {
            finding(Rule::NoAddress,
                    Text(show ? Msg::CheckNoShowAddress : Msg::CheckNoAddress, language_),
                    markerColumn);
        }
        if (parts.label.empty()) {
            finding(Rule::NoLabel,
                    Text(show ? Msg::CheckNoShowLabel : Msg::CheckNoLabel, language_),
                    markerColumn);
        }
        losses();
        break;
    }
    }
    if (utf16_) {
        // The data is read otherwise than it is: the file as a whole is reported.
        findings.clear();
        pieces.clear();
    }
    if (map) {
        for (Pending& found : findings) {
            found.column = map->column(found.column);
            found.endColumn = map->column(found.endColumn);
        }
    }

    if (encoding_) {
        report(lineNumber_, findings, pieces, map);
        return;
    }
    // Only the page's first bytes count, so no piece needs more of itself than that.
    const auto cut = [](std::string_view piece) { return piece.substr(0, kCharsetPrescanBytes); };
    AppendHtml(prefix_, {parts.form, cut(parts.label), cut(parts.address)}, page_.frame.has_value(),
               cut(page_.frame.value_or("")));
    prefix_.append("\r\n");
    if (prefix_.size() >= kCharsetPrescanBytes) {
        decide();
        report(lineNumber_, findings, pieces, map);
    } else if (!findings.empty() || !pieces.empty()) {
        Held held{lineNumber_, findings, {}, map ? std::optional(*map) : std::nullopt};
        for (const Piece& piece : pieces) {
            held.pieces.emplace_back(piece, std::string(piece.bytes));
        }
        held_.push_back(std::move(held));
    }
}

void DataChecker::nul(std::size_t line, std::uint64_t ignoredBytes) {
    if (utf16_) {
        return; // the UTF-16 finding says why
    }
    std::vector<Pending> findings{
        {Rule::NulEndsData, 1, 1,
         Text(Msg::CheckNulEndsData, language_, {std::to_string(ignoredBytes)})}};
    if (encoding_) {
        report(line, findings, {}, nullptr);
    } else {
        held_.push_back({line, std::move(findings), {}, std::nullopt});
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
    const std::string message = Text(Msg::CheckHeadingNeverClosed, language_);
    for (std::size_t line : openHeadings_) {
        report_({Rule::HeadingNeverClosed, message, line, 1, 1});
    }
    openHeadings_.clear();
}

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The one place where the checker meets the scan of the data's bytes: a portion of the
// data classified once into the masks of its byte classes and the index of its line
// breaks, with a note per block of whether it holds a byte that the HTML tokenizer may
// read otherwise than as itself ('&', '"' or one outside ASCII; '<' has a mask of its
// own). Everything the checker asks of a portion's bytes goes through it.
class CheckedPortion {
  public:
    void classify(ScanLevel level, std::string_view bytes, bool& crBefore) {
        const std::size_t size = bytes.size();
        blocks_ = (size + 63) / 64;
        if (masks_.size() < kClassCount * blocks_) {
            masks_.resize(kClassCount * blocks_);
            breaks_ = std::make_unique_for_overwrite<std::uint32_t[]>(64 * blocks_ + 8);
            special_.resize(blocks_);
        }
        count_ = ClassifyStretch(level, bytes.data(), size, masks_.data(), blocks_, crBefore,
                                 breaks_.get());
        // Its own loop, which compilers turn into byte compares: the classifier has no
        // class for these bytes.
        for (std::size_t block = 0; block < blocks_; ++block) {
            const std::size_t from = block * 64;
            const std::size_t to = std::min(size, from + 64);
            unsigned char any = 0;
            for (std::size_t at = from; at < to; ++at) {
                const auto c = static_cast<unsigned char>(bytes[at]);
                any |= static_cast<unsigned char>((c & 0x80) | (c == '&') | (c == '"'));
            }
            special_[block] = any;
        }
    }

    // The line breaks of the portion, in order: CR, LF that follows no CR, NUL.
    const std::uint32_t* breaks() const { return breaks_.get(); }
    std::size_t breakCount() const { return count_; }

    // The first byte of class c in [from, to); npos for none.
    std::size_t first(ByteClass c, std::size_t from, std::size_t to) const {
        const std::uint64_t* const row = masks_.data() + c * blocks_;
        for (std::size_t word = from / 64; word * 64 < to; ++word) {
            std::uint64_t bits = row[word];
            if (word == from / 64) {
                bits &= ~std::uint64_t{0} << (from % 64);
            }
            if (bits != 0) {
                const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                return at < to ? at : npos;
            }
        }
        return npos;
    }
    // Whether no byte in [from, to) is one that the tokenizer may read otherwise, by
    // blocks: a block that holds one anywhere leaves its lines to the full reading.
    bool plain(std::size_t from, std::size_t to) const {
        for (std::size_t block = from / 64; block * 64 < to; ++block) {
            if (special_[block]) {
                return false;
            }
        }
        return true;
    }

  private:
    std::vector<std::uint64_t> masks_; // class c's mask of block b at c * blocks_ + b
    std::unique_ptr<std::uint32_t[]> breaks_;
    std::vector<unsigned char> special_; // per block: holds such a byte
    std::size_t blocks_ = 0;
    std::size_t count_ = 0;
};

// A line as it looks when written in the form its marker wants, "<ITEM label,|address|>",
// "<MENU label,|address|>", "</MENU>" or "<SHOW URL=address|label>", whose label and
// address hold nothing that a browser reads otherwise: such a line draws no finding of its
// own, and its form is all that the checker needs of it.
struct QuietLine {
    LineForm form = LineForm::None; // None: any other line, for the full reading
    unsigned marker = 0;
};

QuietLine quietLine(const CheckedPortion& portion, std::string_view bytes, std::size_t start,
                    std::size_t end) {
    // Its only '<' is its marker's, at its start.
    if (end - start < 7 || portion.first(kOpening, start, end) != start ||
        portion.first(kOpening, start + 1, end) != npos) {
        return {};
    }
    const unsigned marker = MarkerAt(bytes.substr(start, end - start), 0);
    switch (marker) {
    case kMenuEndMarker:
        return end - start == 7 ? QuietLine{LineForm::MenuEnd, marker} : QuietLine{};
    case kItemMarker:
    case kMenuMarker: {
        // A blank after the marker, the label up to the first comma, the address between
        // the bar after it and the bar before the closing '>'.
        const std::size_t comma = portion.first(kComma, start, end);
        const std::size_t bar = portion.first(kBar, start, end);
        if (portion.first(kBlank, start, end) != start + 5 || comma == npos || comma <= start + 6 ||
            bar != comma + 1 || portion.first(kBar, bar + 1, end) != end - 2 ||
            bar + 1 >= end - 2 || bytes[end - 1] != '>' || !portion.plain(start + 6, end)) {
            return {};
        }
        if (marker == kItemMarker) {
            return {LineForm::Item, marker};
        }
        const bool heading = bar + 2 == end - 2 && bytes[bar + 1] == '*';
        return {heading ? LineForm::Heading : LineForm::LargeItem, marker};
    }
    case kShowMarker: {
        // The address from after the first '=' to the first bar, the label from there to
        // the first '>', which ends the line.
        const std::size_t equals = portion.first(kEquals, start, end);
        const std::size_t bar = portion.first(kBar, start, end);
        if (equals == npos || bar == npos || equals + 1 >= bar ||
            portion.first(kClosing, start, end) != end - 1 || bar + 1 >= end - 1 ||
            !portion.plain(equals + 1, end)) {
            return {};
        }
        return {LineForm::Item, marker};
    }
    default:
        return {};
    }
}

// A line longer than the reading's longLine, kept only in part as it arrives: every byte
// that a finding can depend on, and the keepAround bytes before and after each of those;
// of a longer run of plain bytes between them, at least dropAtLeast are left out. The
// bytes a finding depends on are those of the tokenizer and of the markers, the first few
// blanks, commas, bars and '=' that a line's pieces are cut at, every '>', the line's
// first byte and its first byte that is not blank; what is plain (letters, digits, the
// later blanks and separators, other punctuation) counts only by where it stands.
class LongLine {
  public:
    using Segment = DataChecker::Segment;

    // keepAfter: how many plain bytes after a byte that counts are kept.
    void begin(const CheckReading& reading, std::size_t keepAfter) {
        kept_.clear();
        segments_.assign(1, Segment{0, 0});
        tail_.clear();
        length_ = 0;
        run_ = 0;
        dropping_ = false;
        runOfBlanks_ = std::nullopt;
        seenNonBlank_ = false;
        seen_.fill(0);
        keepAfter_ = keepAfter;
        keepBefore_ = reading.keepAround;
        dropAtLeast_ = reading.dropAtLeast;
    }

    void append(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            // Most of a long line is letters and digits, taken a run at a time.
            std::size_t end = at;
            while (length_ > 0 && seenNonBlank_ && end < bytes.size() &&
                   kNeverCounts[static_cast<unsigned char>(bytes[end])]) {
                ++end;
            }
            if (end > at) {
                plain(bytes.substr(at, end - at), false);
                at = end;
                continue;
            }
            const char c = bytes[at++];
            if (counts(c)) {
                endRun();
                kept_.push_back(c);
                run_ = 0;
                runOfBlanks_ = std::nullopt;
                ++length_;
            } else {
                plain(std::string_view(&c, 1), c == ' ' || c == '\t');
            }
        }
    }
    // Ends the line.
    void end() { endRun(); }

    std::string_view kept() const { return kept_; }
    const std::vector<Segment>& segments() const { return segments_; }
    std::size_t length() const { return length_; }

  private:
    // Bytes that count for nothing but where they stand, wherever they are.
    static constexpr auto kNeverCounts = [] {
        std::array<bool, 256> table{};
        for (const char c :
             std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                              ".-_*+():@[]^`{}~$%'\\")) {
            table[static_cast<unsigned char>(c)] = true;
        }
        return table;
    }();

    // Plain bytes of the run since the last that counts, all blanks or none: a run ends
    // where blanks start or stop, so that where trimmed text starts and ends is kept.
    void plain(std::string_view bytes, bool blanks) {
        if (runOfBlanks_ != blanks) {
            endRun();
            run_ = 0;
            runOfBlanks_ = blanks;
        }
        length_ += bytes.size();
        if (run_ < keepAfter_) {
            const std::size_t head = std::min(bytes.size(), keepAfter_ - run_);
            kept_.append(bytes.substr(0, head));
            run_ += head;
            bytes.remove_prefix(head);
        }
        if (bytes.empty()) {
            return;
        }
        // Once enough is certain to be left out, keep only the last bytes of the run,
        // which stand before the next byte that counts.
        if (dropping_ || tail_.size() + bytes.size() >= 2 * keepBefore_ + dropAtLeast_) {
            dropping_ = true;
            if (bytes.size() >= keepBefore_) {
                tail_.assign(bytes.substr(bytes.size() - keepBefore_));
                return;
            }
            tail_.append(bytes);
            if (tail_.size() >= 2 * keepBefore_) {
                tail_.erase(0, tail_.size() - keepBefore_);
            }
            return;
        }
        tail_.append(bytes);
    }

    bool counts(char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (!seenNonBlank_ && c != ' ' && c != '\t') {
            seenNonBlank_ = true;
            return true;
        }
        if (length_ == 0) {
            return true;
        }
        if (byte >= 0x80 || (byte < 0x20 && c != '\t') || byte == 0x7F) {
            return true;
        }
        switch (c) {
        case '<':
        case '>':
        case '&':
        case '"':
        case '#':
        case ';':
        case '/':
        case '!':
        case '?':
            return true;
        case ' ':
            return firstFew(0);
        case ',':
            return firstFew(1);
        case '|':
            return firstFew(2);
        case '=':
            return firstFew(3);
        default:
            return false;
        }
    }
    bool firstFew(std::size_t which) {
        if (seen_[which] == kFirstFew) {
            return false;
        }
        ++seen_[which];
        return true;
    }
    void endRun() {
        if (dropping_) {
            segments_.push_back({kept_.size(), length_ - tail_.size()});
        }
        kept_.append(tail_);
        tail_.clear();
        dropping_ = false;
    }

    static constexpr unsigned char kFirstFew = 4;
    std::string kept_;
    std::vector<Segment> segments_;
    std::string tail_; // plain bytes of the run after its first keepAfter_
    std::size_t length_ = 0;
    std::size_t run_ = 0; // plain bytes kept since the last that counts
    bool dropping_ = false;
    std::optional<bool> runOfBlanks_; // none right after a byte that counts
    bool seenNonBlank_ = false;
    std::array<unsigned char, 4> seen_{};
    std::size_t keepAfter_ = 0;
    std::size_t keepBefore_ = 0;
    std::size_t dropAtLeast_ = 0;
};

} // namespace

// Reads the data portion by portion and hands each line to the checker: a line that the
// portion's masks show quiet as it stands, others to the full reading, a line across
// portions from a copy of it, and a long line kept only in part.
class CheckReader {
  public:
    CheckReader(const DataReader& read, DataChecker& checker,
                const std::function<void()>& beforeRead, const CheckReading& reading)
        : read_(read), checker_(checker), beforeRead_(beforeRead), reading_(reading),
          buffer_(std::make_unique_for_overwrite<char[]>(reading.portion)) {}

    void run() {
        bool first = true;
        for (;;) {
            beforeRead_();
            const std::size_t n = read_(buffer_.get(), reading_.portion);
            const std::string_view bytes(buffer_.get(), n);
            if (first) {
                first = false;
                checker_.start(bytes);
            }
            if (n == 0) {
                break;
            }
            if (const std::size_t nul = portion(bytes); nul != npos) {
                std::uint64_t ignored = n - nul - 1;
                while (const std::size_t more = read_(buffer_.get(), reading_.portion)) {
                    ignored += more;
                }
                checker_.nul(checker_.lines() + (nulStartsLine_ ? 1 : 0), ignored);
                checker_.finish();
                return;
            }
        }
        if (open_) {
            endLine({});
        }
        checker_.finish();
    }

  private:
    // Hands over the portion's lines; returns where a NUL ends the text, or npos.
    std::size_t portion(std::string_view bytes) {
        portion_.classify(level_, bytes, crBefore_);
        std::size_t start = 0;
        if (lfAfterCr_) {
            lfAfterCr_ = false;
            start = bytes[0] == '\n' ? 1 : 0;
        }
        const std::uint32_t* const breaks = portion_.breaks();
        for (std::size_t i = 0; i < portion_.breakCount(); ++i) {
            const std::size_t at = breaks[i];
            const char c = bytes[at];
            if (c == '\0') {
                nulStartsLine_ = at == start && !open_;
                if (!nulStartsLine_) {
                    endLine(bytes.substr(start, at - start));
                }
                return at;
            }
            if (open_) {
                endLine(bytes.substr(start, at - start));
            } else {
                const QuietLine quiet = quietLine(portion_, bytes, start, at);
                if (quiet.form != LineForm::None && checker_.quietAllowed(quiet.form)) {
                    checker_.quiet(quiet.form, quiet.marker);
                } else {
                    wholeLine(bytes.substr(start, at - start));
                }
            }
            // CR LF is one break, at its CR.
            start = at + 1;
            if (c == '\r') {
                if (start == bytes.size()) {
                    lfAfterCr_ = true;
                } else if (bytes[start] == '\n') {
                    ++start;
                }
            }
        }
        if (start < bytes.size()) {
            continueLine(bytes.substr(start));
        }
        return npos;
    }

    // A part of a line that continues in the next portion.
    void continueLine(std::string_view part) {
        open_ = true;
        if (long_) {
            longLine_.append(part);
            return;
        }
        partial_.append(part);
        if (partial_.size() > reading_.longLine) {
            long_ = true;
            // While the page's first bytes decide its encoding, each piece's first
            // bytes count as they are.
            longLine_.begin(reading_, checker_.encodingKnown() ? reading_.keepAround
                                                               : kCharsetPrescanBytes + 64);
            longLine_.append(partial_);
            partial_ = std::string();
        }
    }

    // A line kept whole; one longer than longLine is judged as one kept in part is.
    void wholeLine(std::string_view text) {
        if (text.size() > reading_.longLine) {
            checker_.line(text, {DataChecker::Segment{0, 0}}, text.size());
        } else {
            checker_.line(text);
        }
    }

    void endLine(std::string_view last) {
        if (long_) {
            longLine_.append(last);
            longLine_.end();
            checker_.line(longLine_.kept(), longLine_.segments(), longLine_.length());
            longLine_ = LongLine();
            long_ = false;
        } else if (open_) {
            partial_.append(last);
            wholeLine(partial_);
            partial_.clear();
        } else {
            wholeLine(last);
        }
        open_ = false;
    }

    const DataReader& read_;
    DataChecker& checker_;
    const std::function<void()>& beforeRead_;
    const CheckReading& reading_;
    const ScanLevel level_ = BestScanLevel();
    std::unique_ptr<char[]> buffer_;
    CheckedPortion portion_;
    bool crBefore_ = false;
    bool lfAfterCr_ = false; // the last portion ended with a CR
    bool open_ = false;      // a line continues from the last portion
    bool long_ = false;      // it is kept only in part
    bool nulStartsLine_ = false;
    std::string partial_;
    LongLine longLine_;
};

void CheckData(const DataReader& read, DataChecker& checker,
               const std::function<void()>& beforeRead, const CheckReading& reading) {
    CheckReader(read, checker, beforeRead, reading).run();
}

void CheckData(InputFile& file, DataChecker& checker, const std::function<void()>& beforeRead) {
    CheckData([&file](char* buffer, std::size_t size) { return file.read(buffer, size); }, checker,
              beforeRead, CheckReading{});
}

} // namespace tarvanel
