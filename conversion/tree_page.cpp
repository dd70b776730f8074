#include "tree_page.h"

#include "messages.h"
#include "process_io.h"
#include "windows1252.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tarvanel {
namespace {

constexpr std::string_view kBranchEnd = "</ul>\r\n</details></li>\r\n";
// The data is converted in portions of about this many bytes of whole lines.
constexpr std::size_t kPortionSize = 1 << 18;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at text[at] (a byte of 0x80 or above), 0 when
// none starts there; cp receives its character.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Whether a page may hold c as it stands: no C1 control and no noncharacter.
bool PageMayHold(char32_t c) {
    return !(c >= 0x80 && c < 0xA0) && !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
}

// Reads the character at text[at] in encoding: its code and the bytes it takes. Bytes
// that are not UTF-8 where UTF-8 is read read as U+FFFD, one at a time.
char32_t CharacterAt(std::string_view text, std::size_t& at, DataEncoding encoding) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 || encoding == DataEncoding::Windows1252) {
        ++at;
        return Windows1252Character(byte);
    }
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(text, at, c);
    at += std::max<std::size_t>(length, 1);
    return length > 0 ? c : 0xFFFD;
}

// What an ASCII byte becomes in the page's text: 0 as it stands, else a reference or,
// for a control character, its picture.
constexpr auto kTextEscapes = [] {
    std::array<unsigned char, 128> kinds{};
    for (unsigned c = 0; c < 0x20; ++c) {
        kinds[c] = 1;
    }
    kinds['\t'] = 0;
    kinds['&'] = kinds['<'] = kinds['>'] = kinds['"'] = 2;
    kinds[0x7F] = 1;
    return kinds;
}();

void AppendEscapedAscii(std::string& out, char c) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case 0x7F:
        AppendUtf8(out, 0x2421);
        break;
    default:
        AppendUtf8(out, 0x2400 + static_cast<unsigned char>(c));
        break;
    }
}

// The ASCII bytes an href's value holds percent-encoded: those that a URL may not hold
// as they stand. '%' and '#' are decided by what follows and precedes them.
constexpr auto kAddressEscapes = [] {
    std::array<bool, 128> escaped{};
    for (unsigned c = 0; c <= 0x20; ++c) {
        escaped[c] = true;
    }
    for (const char c : std::string_view("\"<>\\^`{|}[]")) {
        escaped[static_cast<unsigned char>(c)] = true;
    }
    escaped[0x7F] = true;
    return escaped;
}();

// The bytes that end a run of an address that stands as it is.
constexpr auto kAddressSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned c = 0; c < 256; ++c) {
        special[c] =
            c >= 0x80 || (c < 0x80 && kAddressEscapes[c]) || c == '&' || c == '#' || c == '%';
    }
    return special;
}();

// The bytes that end a run of text that stands as it is: all but printable ASCII
// other than & < > ", and the tab, which stands as well but is rare.
constexpr auto kTextSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned c = 0; c < 256; ++c) {
        special[c] = c >= 0x80 || kTextEscapes[c] != 0 || c == '\t';
    }
    return special;
}();

// The length of the run of bytes at the start of text that special does not mark.
// Lines are short and mostly plain: eight bytes are looked up before one branch.
std::size_t PlainRun(std::string_view text, const std::array<bool, 256>& special) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const unsigned char* b = bytes + i;
        const unsigned marked = unsigned{special[b[0]]} | special[b[1]] | special[b[2]] |
                                special[b[3]] | special[b[4]] | special[b[5]] | special[b[6]] |
                                special[b[7]];
        if (marked != 0) {
            break;
        }
    }
    while (i < n && !special[bytes[i]]) {
        ++i;
    }
    return i;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void AppendPercentEncoded(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// Whether a label's page text shows nothing that names it: empty, or nothing but blanks
// and characters that show as none (no-break and other spaces, soft hyphens, joiners).
bool ShowsNothing(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = CharacterAt(text, i, DataEncoding::Utf8);
        const bool blank = c == ' ' || c == '\t' || c == '\f' || c == 0xA0 || c == 0xAD ||
                           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
                           (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF;
        if (!blank) {
            return false;
        }
    }
    return true;
}

// An address without the blanks and control characters around it.
std::string_view TrimmedAddress(std::string_view bytes) {
    const auto strippedAround = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!bytes.empty() && strippedAround(bytes.front())) {
        bytes.remove_prefix(1);
    }
    while (!bytes.empty() && strippedAround(bytes.back())) {
        bytes.remove_suffix(1);
    }
    return bytes;
}

// For each pair of bytes, as a little-endian 16-bit number: whether either is one of
// kTextSpecial's (bit 1) or kAddressSpecial's (bit 2). A look-up per pair halves the
// look-ups per byte, and the pairs of ordinary text take only a few of its lines. It is
// made at start-up: 65,536 entries are more steps than every compiler evaluates at compile
// time.
constexpr unsigned char kTextMark = 1, kAddressMark = 2;
const auto kPairMarks = [] {
    std::array<unsigned char, 65536> marks{};
    for (unsigned pair = 0; pair < 65536; ++pair) {
        const unsigned low = pair & 0xFF, high = pair >> 8;
        marks[pair] = static_cast<unsigned char>(
            ((kTextSpecial[low] || kTextSpecial[high]) ? kTextMark : 0) |
            ((kAddressSpecial[low] || kAddressSpecial[high]) ? kAddressMark : 0));
    }
    return marks;
}();

// Whether no byte of text is of the kind mark stands for. Lines are short and mostly
// plain, so every byte is looked up and the answer taken once, with no branch per byte.
[[gnu::always_inline]] inline bool AllPlain(std::string_view text, unsigned char mark) {
    const char* bytes = text.data();
    const std::size_t n = text.size();
    const auto pair = [&](std::size_t at) {
        std::uint16_t two;
        std::memcpy(&two, bytes + at, 2);
        return kPairMarks[two];
    };
    unsigned marked = 0;
    if (n < 8) {
        for (std::size_t i = 0; i + 2 <= n; i += 2) {
            marked |= pair(i);
        }
        if (n == 1) {
            const auto byte = static_cast<unsigned char>(bytes[0]);
            marked |= kPairMarks[byte | (byte << 8)];
        } else if (n % 2 != 0) {
            marked |= pair(n - 2);
        }
        return (marked & mark) == 0;
    }
    const auto eight = [&](std::size_t at) {
        return pair(at) | pair(at + 2) | pair(at + 4) | pair(at + 6);
    };
    for (std::size_t i = 0; n - i >= 8; i += 8) {
        marked |= eight(i);
    }
    // The last eight bytes, which may overlap those before them, cover the rest.
    marked |= eight(n - 8);
    return (marked & mark) == 0;
}

// Appends the pieces to out with a single growth of its size.
template <class... Pieces> void AppendPieces(std::string& out, const Pieces&... pieces) {
    const std::size_t start = out.size();
    out.resize(start + (std::string_view(pieces).size() + ...));
    char* at = out.data() + start;
    ((at = std::copy_n(std::string_view(pieces).data(), std::string_view(pieces).size(), at)), ...);
}

// Appends a label's page text; whether it shows nothing that names it.
bool AppendLabel(std::string& out, std::string_view label, DataEncoding encoding) {
    if (AllPlain(label, kTextMark)) {
        // Printable ASCII alone shows as it stands, and shows nothing only as blanks.
        out.append(label);
        return label.find_first_not_of(' ') == std::string_view::npos;
    }
    const std::size_t start = out.size();
    AppendTreeText(out, label, encoding);
    return ShowsNothing(std::string_view(out).substr(start));
}

} // namespace

std::optional<DataEncoding> DataEncodingNamed(std::string_view label) {
    std::string lower;
    for (const char c : label) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower == "utf-8" || lower == "utf8") {
        return DataEncoding::Utf8;
    }
    if (lower == "windows-1252" || lower == "cp1252" || lower == "latin1" ||
        lower == "iso-8859-1") {
        return DataEncoding::Windows1252;
    }
    return std::nullopt;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Eight ASCII bytes at a time.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080'8080'8080'8080) != 0) {
                break;
            }
            i += 8;
        }
        if (i == n) {
            break;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = Utf8SequenceAt(bytes, i, c);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void AppendTreeText(std::string& out, std::string_view bytes, DataEncoding encoding) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // A run that stands as it is goes at once.
        const std::size_t run = i + PlainRun(bytes.substr(i), kTextSpecial);
        out.append(bytes.substr(i, run - i));
        i = run;
        if (i == n) {
            break;
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\t') {
            out += '\t';
            ++i;
            continue;
        }
        if (byte < 0x80) {
            AppendEscapedAscii(out, static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = CharacterAt(bytes, i, encoding);
        if (!PageMayHold(c)) {
            AppendUtf8(out, 0xFFFD);
        } else if (encoding == DataEncoding::Utf8 && c != 0xFFFD) {
            out.append(bytes.substr(start, i - start));
        } else {
            AppendUtf8(out, c);
        }
    }
}

std::string_view StrippedAddress(std::string_view bytes, std::string& spare) {
    bytes = TrimmedAddress(bytes);
    // One look at each byte: tabs and line breaks are all below the blank.
    const auto leftOut = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(bytes.begin(), bytes.end(),
                     [&](char c) { return static_cast<unsigned char>(c) < 0x20 && leftOut(c); })) {
        return bytes;
    }
    spare.clear();
    for (const char c : bytes) {
        if (!leftOut(c)) {
            spare += c;
        }
    }
    return spare;
}

void AppendTreeAddress(std::string& out, std::string_view address, DataEncoding encoding) {
    bool fragment = false;
    for (std::size_t i = 0; i < address.size();) {
        // A run that stands as it is goes at once.
        const std::size_t run = i + PlainRun(address.substr(i), kAddressSpecial);
        out.append(address.substr(i, run - i));
        i = run;
        if (i == address.size()) {
            break;
        }
        const char c = address[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            if (c == '&') {
                out += "&amp;";
            } else if (kAddressEscapes[byte] || (c == '#' && fragment) ||
                       (c == '%' && !(i + 2 < address.size() && IsHexDigit(address[i + 1]) &&
                                      IsHexDigit(address[i + 2])))) {
                AppendPercentEncoded(out, byte);
            } else {
                out += c;
            }
            fragment = fragment || c == '#';
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = CharacterAt(address, i, encoding);
        if (encoding == DataEncoding::Utf8 && cp == 0xFFFD) {
            // A byte that is not UTF-8 goes as it is, as a browser sends it.
            for (std::size_t k = start; k < i; ++k) {
                AppendPercentEncoded(out, static_cast<unsigned char>(address[k]));
            }
            continue;
        }
        const std::size_t before = out.size();
        AppendUtf8(out, cp);
        if (!PageMayHold(cp)) {
            const std::string utf8 = out.substr(before);
            out.resize(before);
            for (const char u : utf8) {
                AppendPercentEncoded(out, static_cast<unsigned char>(u));
            }
        }
    }
}

std::optional<std::string> EncodeText(std::string_view utf8, DataEncoding encoding) {
    if (encoding != DataEncoding::Windows1252) {
        return std::string(utf8);
    }
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = CharacterAt(utf8, i, DataEncoding::Utf8);
        const int byte = Windows1252Byte(c);
        if (byte < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

LineList TreePageHeader(std::string_view lang) {
    LineList header;
    header.append("<!DOCTYPE html>");
    header.append("<html lang=\"" + std::string(lang) + "\">");
    for (const std::string_view line : {
             "<head>",
             "<meta charset=\"utf-8\">",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
             "<title>Navigation</title>",
             "<style>",
             "body{margin:1em;font:1rem/1.5 sans-serif;color:#1a1a1a;background:#fff}",
             ".tree ul{list-style:none;margin:0;padding:0 0 0 1.1em}",
             ".tree>ul{padding:0}",
             ".tree ul ul{margin-left:.45em;border-left:1px dotted #767676}",
             ".tree a{color:#0645ad}",
             ".tree a:visited{color:#5a3696}",
             ".tree summary{cursor:pointer;list-style:none}",
             ".tree summary::-webkit-details-marker{display:none}",
             ".tree summary::before{content:\"\\229E\";display:inline-block;width:1.2em}",
             ".tree details[open]>summary::before{content:\"\\229F\"}",
             ".tree li>a::before{content:\"\";display:inline-block;width:1.2em}",
             ".tree-large{font-size:1.25em}",
             ".tree-current{font-weight:bold}",
             ".tree a:focus-visible,.tree summary:focus-visible{outline:2px solid "
             "#0645ad;outline-offset:2px}",
             "</style>",
             "</head>",
             "<body>",
         }) {
        header.append(line);
    }
    return header;
}

LineList TreePageFooter() {
    return {"</body>", "</html>"};
}

TreeScan::TreeScan(const TreePageOptions& options) : options_(options) {
    if (options.open == OpenBranches::Path) {
        std::string spare;
        const std::string_view stripped = StrippedAddress(options.openAddress, spare);
        wanted_[0] = EncodeText(stripped, DataEncoding::Utf8);
        wanted_[1] = EncodeText(stripped, DataEncoding::Windows1252);
    }
}

void TreeScan::portion(std::string_view bytes) {
    if (utf8_ && options_.encoding == DataEncoding::Detect) {
        utf8_ = IsValidUtf8(bytes);
    }
    if (options_.open == OpenBranches::Path) {
        ParseDataLines(bytes, scratch_, [&](const LineParts& parts, std::size_t offset) {
            const std::uint64_t at = offset_ + offset;
            for (int e = 0; e < 2; ++e) {
                switch (parts.form) {
                case LineForm::Heading:
                    stack_[e].push_back({at, false});
                    break;
                case LineForm::MenuEnd:
                    if (!stack_[e].empty()) {
                        close(e);
                    }
                    break;
                case LineForm::Item:
                case LineForm::LargeItem:
                    if (wanted_[e] && StrippedAddress(parts.address, stripped_) == *wanted_[e] &&
                        !stack_[e].empty()) {
                        stack_[e].back().onPath = true;
                    }
                    break;
                case LineForm::None:
                    break;
                }
            }
        });
    }
    offset_ += bytes.size();
}

void TreeScan::close(int e) {
    const Open closed = stack_[e].back();
    stack_[e].pop_back();
    // A branch holding a link to the address lies on the way to it, and so do those
    // around it.
    if (closed.onPath) {
        onPath_[e].push_back(closed.at);
        if (!stack_[e].empty()) {
            stack_[e].back().onPath = true;
        }
    }
}

DataEncoding TreeScan::encoding() const {
    if (options_.encoding != DataEncoding::Detect) {
        return options_.encoding;
    }
    return utf8_ ? DataEncoding::Utf8 : DataEncoding::Windows1252;
}

std::vector<std::uint64_t> TreeScan::openHeadings() {
    const int e = encoding() == DataEncoding::Utf8 ? 0 : 1;
    // The branches never closed are closed at the end.
    while (!stack_[e].empty()) {
        close(e);
    }
    std::vector<std::uint64_t> headings = std::move(onPath_[e]);
    std::sort(headings.begin(), headings.end());
    return headings;
}

TreeWriter::TreeWriter(const TreePageOptions& options, DataEncoding encoding,
                       std::vector<std::uint64_t> openHeadings)
    : options_(options), encoding_(encoding), openHeadings_(std::move(openHeadings)) {
    // An empty frame name opens the link where it is, as no target does.
    if (options.frame && !options.frame->empty()) {
        target_ = " target=\"";
        AppendTreeText(target_, *options.frame, DataEncoding::Utf8);
        target_ += '"';
    }
    AppendTreeText(untitled_, Text(Msg::TreeUntitled), DataEncoding::Utf8);
    if (options.open == OpenBranches::Path) {
        std::string spare;
        wanted_ = EncodeText(StrippedAddress(options.openAddress, spare), encoding);
    }
}

void TreeWriter::begin(std::string& out) const {
    out += "<nav class=\"tree\" aria-label=\"Navigation\">\r\n<ul class=\"tree-root\">\r\n";
}

void TreeWriter::end(std::string& out) {
    for (; depth_ > 0; --depth_) {
        out += kBranchEnd;
    }
    out += "</ul>\r\n</nav>\r\n";
}

void TreeWriter::convert(std::uint64_t at, std::string_view bytes, TreePortion& portion) const {
    portion.html.clear();
    // Room for an ordinary portion's HTML at once, which is about a third larger than its
    // data, so that it seldom grows line by line; a portion that holds a huge line takes
    // only what its HTML needs.
    portion.html.reserve(kPortionSize + kPortionSize / 2);
    portion.outerEnds.clear();
    std::int64_t depth = 0;
    std::int64_t lowest = 0;
    ParseDataLines(bytes, portion.scratch, [&](const LineParts& parts, std::size_t offset) {
        line(portion, parts, at + offset, depth, lowest);
    });
    portion.depthChange = depth;
}

void TreeWriter::write(const TreePortion& portion,
                       const std::function<void(std::string_view)>& write) {
    // The first depth_ of the ends that reach before the portion close the branches
    // open there; the others close nothing, and are left out.
    const std::string_view html = portion.html;
    std::size_t from = 0;
    const std::size_t open =
        static_cast<std::size_t>(std::min<std::uint64_t>(depth_, portion.outerEnds.size()));
    for (std::size_t i = open; i < portion.outerEnds.size(); ++i) {
        write(html.substr(from, portion.outerEnds[i].first - from));
        from = portion.outerEnds[i].second;
    }
    write(html.substr(from));
    const std::int64_t after = static_cast<std::int64_t>(depth_) + portion.depthChange +
                               static_cast<std::int64_t>(portion.outerEnds.size() - open);
    depth_ = static_cast<std::uint64_t>(after);
}

void TreeWriter::portion(std::string& out, std::string_view bytes) {
    convert(offset_, bytes, single_);
    offset_ += bytes.size();
    write(single_, [&](std::string_view html) { out += html; });
}

void TreeWriter::line(TreePortion& portion, const LineParts& parts, std::uint64_t at,
                      std::int64_t& depth, std::int64_t& lowest) const {
    std::string& out = portion.html;
    switch (parts.form) {
    case LineForm::None:
        return;
    case LineForm::Item:
        link(portion, parts, false);
        return;
    case LineForm::LargeItem:
        link(portion, parts, true);
        return;
    case LineForm::Heading: {
        const bool onPath = std::binary_search(openHeadings_.begin(), openHeadings_.end(), at);
        const bool open = options_.open == OpenBranches::All || onPath;
        out += onPath ? "<li class=\"tree-branch tree-path\">" : "<li class=\"tree-branch\">";
        out += open ? "<details open>" : "<details>";
        out += "<summary>";
        const std::size_t label = out.size();
        if (AppendLabel(out, parts.label, encoding_)) {
            out.insert(label - 1, " aria-label=\"" + untitled_ + "\"");
        }
        out += "</summary>\r\n<ul>\r\n";
        ++depth;
        return;
    }
    case LineForm::MenuEnd:
        // An end that reaches before the portion closes a branch only if one is open
        // there, which the portion's turn to be written tells.
        if (--depth < lowest) {
            lowest = depth;
            portion.outerEnds.emplace_back(out.size(), out.size() + kBranchEnd.size());
        }
        out += kBranchEnd;
        return;
    }
}

void TreeWriter::link(TreePortion& portion, const LineParts& parts, bool large) const {
    std::string& out = portion.html;
    // A plain entry needs no class of its own: the tree's style sheet finds it as li > a.
    const std::string_view start = large ? "<li class=\"tree-large\"><a href=\"" : "<li><a href=\"";
    // An address of printable ASCII that needs no escape holds no tab or line break to
    // leave out, and goes as it stands.
    std::string_view address = TrimmedAddress(parts.address);
    const bool plainAddress = AllPlain(address, kAddressMark);
    // The usual entry, a plain address and a plain label that is not all blanks, goes in
    // one step.
    if (plainAddress && AllPlain(parts.label, kTextMark) &&
        parts.label.find_first_not_of(' ') != std::string_view::npos &&
        !(wanted_ && address == *wanted_)) {
        AppendPieces(out, start, address, "\"", target_, ">", parts.label, "</a></li>\r\n");
        return;
    }
    out += start;
    if (plainAddress) {
        out.append(address);
    } else {
        address = StrippedAddress(address, portion.stripped);
        AppendTreeAddress(out, address, encoding_);
    }
    out += '"';
    out += target_;
    if (wanted_ && address == *wanted_) {
        out += " class=\"tree-current\" aria-current=\"page\"";
    }
    out += '>';
    const std::size_t label = out.size();
    if (AppendLabel(out, parts.label, encoding_)) {
        // A link needs a name that a screen reader can speak: its address, else a word.
        std::string& name = portion.label;
        name = " aria-label=\"";
        if (address.empty()) {
            name += untitled_;
        } else {
            AppendTreeText(name, address, encoding_);
        }
        name += '"';
        out.insert(label - 1, name);
    }
    out += "</a></li>\r\n";
}

namespace {

// A read function, as a source that PortionReader reads.
struct ReadSource {
    const std::function<std::size_t(char*, std::size_t)>& function;
    std::size_t read(char* buffer, std::size_t size) { return function(buffer, size); }
};

} // namespace

void WriteTree(const std::function<std::size_t(char*, std::size_t)>& read,
               const std::function<void(std::string_view)>& write, TreeWriter& writer) {
    // The lines convert independently: each thread in turn reads the next portion,
    // converts it while the others read, convert or write theirs, and writes it when all
    // earlier portions are written, with the branches they left open.
    ReadSource source{read};
    PortionReader<ReadSource> reader(source, kPortionSize);
    std::mutex readMutex; // guards reader, portionsRead, offset and readAll
    std::size_t portionsRead = 0;
    std::uint64_t offset = 0;
    bool readAll = false;
    std::mutex writeMutex; // guards written and failure
    std::condition_variable turn;
    std::size_t written = 0;
    std::exception_ptr failure;
    auto work = [&] {
        try {
            ByteBuffer input;
            TreePortion portion;
            for (;;) {
                std::size_t number = 0;
                std::uint64_t at = 0;
                {
                    std::lock_guard lock(readMutex);
                    {
                        std::lock_guard failed(writeMutex);
                        if (readAll || failure) {
                            return;
                        }
                    }
                    if (!reader.next(input)) {
                        readAll = true;
                        return;
                    }
                    number = portionsRead++;
                    at = offset;
                    offset += input.size();
                }
                writer.convert(at, input.view(), portion);
                {
                    std::unique_lock lock(writeMutex);
                    turn.wait(lock, [&] { return written == number || failure; });
                    if (failure) {
                        return;
                    }
                }
                // Only the thread whose turn it is writes; the lock hands the turn on.
                writer.write(portion, write);
                {
                    std::lock_guard lock(writeMutex);
                    ++written;
                }
                turn.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(writeMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            turn.notify_all();
        }
    };
    std::string html;
    writer.begin(html);
    write(html);
    {
        std::vector<std::jthread> helpers;
        const unsigned threads = std::clamp(ProcessorsToRunOn(), 1u, 4u);
        try {
            for (unsigned i = 1; i < threads; ++i) {
                helpers.emplace_back(work);
            }
        } catch (const std::system_error&) {
            // Fewer helpers than hoped for, perhaps none; this thread works too.
        }
        work();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    html.clear();
    writer.end(html);
    write(html);
}

} // namespace tarvanel
