#include "page_encoding.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace tarvanel {
namespace {

struct Label {
    std::string_view label;
    std::string_view encoding;
};
constexpr Label kLabels[] = {
#include "encoding_labels.inc"
};

bool isSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads the prescan's attributes of a tag, as HTML's encoding sniffing does: names and
// values in ASCII lower case, the position left where the next attribute may start.
// Running into the end of the bytes ends the whole prescan.
class AttributeReader {
  public:
    AttributeReader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}

    struct Attribute {
        std::string name;
        std::string value;
    };
    // The next attribute; nothing at the tag's '>' or at the end of the bytes.
    std::optional<Attribute> next() {
        while (more() && (isSpace(peek()) || peek() == '/')) {
            ++at_;
        }
        if (!more() || peek() == '>') {
            return std::nullopt;
        }
        Attribute attribute;
        for (;; ++at_) {
            if (!more()) {
                return std::nullopt;
            }
            const char c = peek();
            if (c == '=' && !attribute.name.empty()) {
                ++at_;
                return value(std::move(attribute));
            }
            if (isSpace(c)) {
                skipSpaces();
                if (!more()) {
                    return std::nullopt;
                }
                if (peek() != '=') {
                    return attribute;
                }
                ++at_;
                return value(std::move(attribute));
            }
            if (c == '/' || c == '>') {
                return attribute;
            }
            attribute.name += asciiLower(c);
        }
    }
    bool atEnd() const { return !more(); }
    std::size_t position() const { return at_; }

  private:
    bool more() const { return at_ < bytes_.size(); }
    char peek() const { return bytes_[at_]; }
    void skipSpaces() {
        while (more() && isSpace(peek())) {
            ++at_;
        }
    }
    std::optional<Attribute> value(Attribute attribute) {
        skipSpaces();
        if (!more()) {
            return std::nullopt;
        }
        if (const char quote = peek(); quote == '"' || quote == '\'') {
            for (++at_; more(); ++at_) {
                if (peek() == quote) {
                    ++at_;
                    return attribute;
                }
                attribute.value += asciiLower(peek());
            }
            return std::nullopt;
        }
        if (peek() == '>') {
            return attribute;
        }
        for (; more(); ++at_) {
            if (isSpace(peek()) || peek() == '>') {
                return attribute;
            }
            attribute.value += asciiLower(peek());
        }
        return std::nullopt;
    }

    std::string_view bytes_;
    std::size_t at_;
};

struct Declared {
    std::string_view encoding;
    std::string label;
};

// The encoding a meta element's content attribute names after "charset=", as in
// "text/html; charset=utf-8".
std::optional<Declared> encodingInContent(std::string_view content) {
    for (std::size_t from = 0;;) {
        const std::size_t at = content.find("charset", from);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t p = at + 7;
        while (p < content.size() && isSpace(content[p])) {
            ++p;
        }
        if (p >= content.size() || content[p] != '=') {
            from = p;
            continue;
        }
        ++p;
        while (p < content.size() && isSpace(content[p])) {
            ++p;
        }
        if (p >= content.size()) {
            return std::nullopt;
        }
        std::string_view label;
        if (const char quote = content[p]; quote == '"' || quote == '\'') {
            const std::size_t end = content.find(quote, p + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            label = content.substr(p + 1, end - p - 1);
        } else {
            std::size_t end = p;
            while (end < content.size() && !isSpace(content[end]) && content[end] != ';') {
                ++end;
            }
            label = content.substr(p, end - p);
        }
        const std::string_view encoding = EncodingForLabel(label);
        if (encoding.empty()) {
            return std::nullopt;
        }
        return Declared{encoding, std::string(label)};
    }
}

// What a meta element whose attributes start at reader declares, if anything.
std::optional<Declared> metaCharset(AttributeReader& reader, bool& endReached) {
    std::vector<std::string> seen;
    bool gotPragma = false;
    std::optional<bool> needPragma;
    Declared declared;
    while (const auto attribute = reader.next()) {
        if (std::find(seen.begin(), seen.end(), attribute->name) != seen.end()) {
            continue;
        }
        seen.push_back(attribute->name);
        if (attribute->name == "http-equiv") {
            gotPragma = attribute->value == "content-type";
        } else if (attribute->name == "content" && declared.encoding.empty()) {
            if (auto found = encodingInContent(attribute->value)) {
                declared = std::move(*found);
                needPragma = true;
            }
        } else if (attribute->name == "charset") {
            declared = {EncodingForLabel(attribute->value), attribute->value};
            needPragma = false;
        }
    }
    if (reader.atEnd()) {
        endReached = true;
        return std::nullopt;
    }
    if (!needPragma || (*needPragma && !gotPragma) || declared.encoding.empty()) {
        return std::nullopt;
    }
    return declared;
}

// The last byte of the comment that opens at `at`, or npos where it never ends: the first
// "-->" after the '<', which may share its dashes with "<!--", as the tokenizer ends
// "<!-->" and "<!--->" at once.
std::size_t commentEnd(std::string_view bytes, std::size_t at) {
    const std::size_t end = bytes.find("-->", at + 2);
    return end == std::string_view::npos ? end : end + 2;
}

// HTML's prescan of a byte stream for a declared encoding.
std::optional<Declared> prescan(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '<') {
            continue;
        }
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with("<!--")) {
            at = commentEnd(bytes, at);
            if (at == std::string_view::npos) {
                return std::nullopt;
            }
        } else if (rest.size() >= 6 && asciiLower(rest[1]) == 'm' && asciiLower(rest[2]) == 'e' &&
                   asciiLower(rest[3]) == 't' && asciiLower(rest[4]) == 'a' &&
                   (isSpace(rest[5]) || rest[5] == '/')) {
            AttributeReader reader(bytes, at + 6);
            bool endReached = false;
            if (auto declared = metaCharset(reader, endReached)) {
                return declared;
            }
            if (endReached) {
                return std::nullopt;
            }
            at = reader.position();
        } else if (rest.size() >= 2 &&
                   (isAsciiAlpha(rest[1]) ||
                    (rest[1] == '/' && rest.size() >= 3 && isAsciiAlpha(rest[2])))) {
            std::size_t p = at + 2;
            while (p < bytes.size() && !isSpace(bytes[p]) && bytes[p] != '>') {
                ++p;
            }
            AttributeReader reader(bytes, p);
            while (reader.next()) {
            }
            at = reader.position();
        } else if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '/' || rest[1] == '?')) {
            const std::size_t end = bytes.find('>', at + 2);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            at = end;
        }
    }
    return std::nullopt;
}

// Where the raw text of an element that holds it ends: after "</name", any case, as a
// browser's tokenizer finds the end of a title, script or style; npos when it does not.
std::size_t rawTextEnd(std::string_view bytes, std::size_t from, std::string_view name) {
    for (std::size_t at = bytes.find("</", from); at != std::string_view::npos;
         at = bytes.find("</", at + 2)) {
        const std::string_view rest = bytes.substr(at + 2);
        if (rest.size() > name.size() &&
            std::equal(name.begin(), name.end(), rest.begin(),
                       [](char a, char b) { return a == asciiLower(b); }) &&
            (isSpace(rest[name.size()]) || rest[name.size()] == '>' || rest[name.size()] == '/')) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Chromium's look for a meta charset past the prescan: tag by tag while the page is in
// its head, where the tags are the head's own (a title, a script, a style, a link, a
// meta, an object, a base, a noscript, and the start of html and head), and for at
// least the page's first kCharsetPrescanBytes, so that a meta after a long comment in
// the head still counts.
std::optional<Declared> headScan(std::string_view bytes) {
    bool inHead = true;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!inHead && at >= kCharsetPrescanBytes) {
            return std::nullopt;
        }
        if (bytes[at] != '<') {
            continue;
        }
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with("<!--")) {
            at = commentEnd(bytes, at);
            if (at == std::string_view::npos) {
                return std::nullopt;
            }
            continue;
        }
        const bool end = rest.size() >= 2 && rest[1] == '/';
        const std::size_t nameAt = at + (end ? 2 : 1);
        if (nameAt >= bytes.size() || !isAsciiAlpha(bytes[nameAt])) {
            if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?' || end)) {
                const std::size_t close = bytes.find('>', at + 2);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                at = close;
            }
            continue;
        }
        std::size_t p = nameAt;
        std::string name;
        while (p < bytes.size() && !isSpace(bytes[p]) && bytes[p] != '>' && bytes[p] != '/') {
            name += asciiLower(bytes[p++]);
        }
        AttributeReader reader(bytes, p);
        if (!end && name == "meta") {
            bool endReached = false;
            if (auto declared = metaCharset(reader, endReached)) {
                return declared;
            }
            if (endReached) {
                return std::nullopt;
            }
        } else {
            while (reader.next()) {
            }
            if (reader.atEnd()) {
                return std::nullopt;
            }
        }
        at = reader.position();
        constexpr std::string_view kHeads[] = {"script", "noscript", "style", "link",
                                               "meta",   "object",   "title", "base"};
        const bool ofHead =
            std::find(std::begin(kHeads), std::end(kHeads), name) != std::end(kHeads) ||
            (!end && (name == "html" || name == "head"));
        inHead = inHead && ofHead;
        // What a title, script or style holds is text, not tags.
        if (!end && (name == "title" || name == "script" || name == "style" || name == "textarea" ||
                     name == "noscript")) {
            const std::size_t close = rawTextEnd(bytes, at, name);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            at = close - 1;
        }
    }
    return std::nullopt;
}

EncodingKind kindOf(std::string_view name) {
    if (name == "utf-8") {
        return EncodingKind::Utf8;
    }
    if (name == "windows-1252") {
        return EncodingKind::Windows1252;
    }
    if (name == "replacement") {
        return EncodingKind::Replacement;
    }
    if (name == "utf-16be" || name == "utf-16le") {
        return EncodingKind::Utf16;
    }
    return EncodingKind::OtherLegacy;
}

} // namespace

std::string_view EncodingForLabel(std::string_view label) {
    while (!label.empty() && isSpace(label.front())) {
        label.remove_prefix(1);
    }
    while (!label.empty() && isSpace(label.back())) {
        label.remove_suffix(1);
    }
    std::string lower(label);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    const auto found = std::lower_bound(
        std::begin(kLabels), std::end(kLabels), lower,
        [](const Label& entry, const std::string& wanted) { return entry.label < wanted; });
    return found != std::end(kLabels) && found->label == lower ? found->encoding
                                                               : std::string_view();
}

PageEncoding SniffPageEncoding(std::string_view firstBytes) {
    using Source = PageEncoding::Source;
    if (firstBytes.starts_with("\xEF\xBB\xBF")) {
        return {EncodingKind::Utf8, "utf-8", {}, Source::ByteOrderMark};
    }
    if (firstBytes.starts_with("\xFE\xFF") || firstBytes.starts_with("\xFF\xFE")) {
        return {EncodingKind::Utf16,
                firstBytes[0] == '\xFE' ? "utf-16be" : "utf-16le",
                {},
                Source::ByteOrderMark};
    }
    auto declared = prescan(firstBytes.substr(0, kCharsetPrescanBytes));
    if (!declared) {
        declared = headScan(firstBytes);
    }
    if (declared) {
        // A page that reached a byte-oriented prescan is not UTF-16, whatever it says.
        std::string_view name = declared->encoding;
        if (name == "utf-16be" || name == "utf-16le") {
            name = "utf-8";
        } else if (name == "x-user-defined") {
            name = "windows-1252";
        }
        return {kindOf(name), std::string(name), std::move(declared->label), Source::Meta};
    }
    return {EncodingKind::Windows1252, "windows-1252", {}, Source::Default};
}

Utf8Reading ReadAsUtf8(std::string_view bytes) {
    Utf8Reading reading;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The continuation bytes a lead byte needs, and the range its first one must lie
        // in, which rules out overlong forms, surrogates and code points past U+10FFFF.
        std::size_t needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t next = at + 1;
        bool whole = needed > 0;
        for (std::size_t i = 0; i < needed; ++i, ++next, lower = 0x80, upper = 0xBF) {
            if (next >= bytes.size() || static_cast<unsigned char>(bytes[next]) < lower ||
                static_cast<unsigned char>(bytes[next]) > upper) {
                whole = false;
                break;
            }
        }
        if (whole) {
            reading.multibyte = true;
        } else if (reading.valid()) {
            reading.firstInvalid = at;
        }
        // A byte that breaks a sequence starts the next one.
        at = next;
    }
    return reading;
}

} // namespace tarvanel
