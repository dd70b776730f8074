/*
 * Tests how typed UTF-8 text is rewritten for a page's encoding, one string at a time with
 * EncodeTypedText and for a whole page with EncodeTypedPage. BoxLine pairs a line with a flag, and
 * the cases show that true lines are typed text to re-encode while false lines are stored and kept
 * byte for byte. Two helpers support a random round trip: utf8 builds typed input from code
 * points, and shownFromWindows1252 reads the encoder's output back as a browser would.
 */
#include "typed_text.h"
#include "windows1252.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tarvanel;

namespace {

// The byte count follows the code point's range; for example 0x20AC falls below 0x10000 and gives
// E2 82 AC (0xE0|0x2, 0x80|0x02, 0x80|0x2C).
std::string utf8(char32_t c) {
    std::string out;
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
    return out;
}

// What a browser shows for Windows-1252 bytes: each byte's character, and a decimal
// reference as the character it names (the text here holds no '&' of its own).
std::u32string shownFromWindows1252(const std::string& bytes) {
    std::u32string shown;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Reads at most two bytes, so it is in range at the last byte too; "&#937;" yields 937
        // (Ω), and setting i to the ';' lets the loop's ++i step past it.
        if (bytes.compare(i, 2, "&#") == 0) {
            const std::size_t end = bytes.find(';', i);
            shown += static_cast<char32_t>(std::stoul(bytes.substr(i + 2, end - i - 2)));
            i = end;
        } else {
            // The cast keeps bytes 0x80 to 0xFF from becoming negative before the table lookup.
            shown += Windows1252Character(static_cast<unsigned char>(bytes[i]));
        }
    }
    return shown;
}

} // namespace

TEST(EncodeTypedText, WritesEachCharacterAsTheEncodingHoldsIt) {
    struct Case {
        const char* typed;
        EncodingKind encoding;
        std::string written;
    };
    // Characters missing from Windows-1252 (Ω, U+2029, emoji) become decimal references, while
    // markup passes through unescaped; invalid input bytes become U+FFFD, written as &#65533;
    // under 1252, and the surrogate ED A0 80 gives one replacement per byte under UTF-8.
    const Case cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         EncodingKind::Windows1252,
         "Gr\xFC\xDF"
         "e"},
        {"\xE2\x82\xAC \xE2\x80\x9Equote\xE2\x80\x9C", EncodingKind::Windows1252,
         "\x80 \x84quote\x93"},
        {"\xCE\xA9", EncodingKind::Windows1252, "&#937;"},
        {"a\xE2\x80\xA9"
         "b",
         EncodingKind::Windows1252, "a&#8233;b"},
        {"\xF0\x9F\x98\x80", EncodingKind::Windows1252, "&#128512;"},
        {"\xC2\x81", EncodingKind::Windows1252, "\x81"}, // undefined in 1252, kept
        {"<a href=\"x\">&amp;</a>", EncodingKind::Windows1252, "<a href=\"x\">&amp;</a>"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xCE\xA9",
         EncodingKind::Utf8,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xCE\xA9"},
        {"a\xE2\x80\xA9"
         "b",
         EncodingKind::Utf8,
         "a\xE2\x80\xA9"
         "b"},
        {"\xC3\xBC\xCE\xA9", EncodingKind::OtherLegacy, "&#252;&#937;"},
        {"\xC3\xBC", EncodingKind::Replacement, "&#252;"},
        {"a\xFF"
         "b",
         EncodingKind::Windows1252, "a&#65533;b"},
        {"a\xFF"
         "b",
         EncodingKind::Utf8,
         "a\xEF\xBF\xBD"
         "b"},
        {"\xED\xA0\x80", EncodingKind::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeTypedText(c.typed, c.encoding), c.written) << c.typed;
    }
}

TEST(EncodeTypedText, ShowsWhatWasTypedUnderWindows1252) {
    // A fixed seed makes every run draw the same strings; lengths run from 0 to 11, so empty text
    // is tested too.
    std::mt19937 random(37);
    // Characters from ASCII, Latin-1, the 1252 extras, and far beyond.
    const char32_t pool[] = {'a',    'Z',    ' ',    '<',    0xE4,   0xDF,
                             0xFF,   0xA0,   0x20AC, 0x201E, 0x0178, 0x0081,
                             0x03A9, 0x2029, 0x2028, 0xFEFF, 0x4E2D, 0x1F600};
    for (int round = 0; round < 500; ++round) {
        std::u32string typed;
        std::string typedUtf8;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            typed += pool[random() % std::size(pool)];
            typedUtf8 += utf8(typed.back());
        }
        // Whether a character is written as a byte or as a reference, reading the output as
        // Windows-1252 must give back exactly the typed characters.
        EXPECT_EQ(shownFromWindows1252(EncodeTypedText(typedUtf8, EncodingKind::Windows1252)),
                  typed);
    }
}

TEST(EncodeTypedPage, WritesTypedTextInTheHeadersEncodingAndStoredLinesAsTheyWere) {
    const std::string gruesse = "Gr\xC3\xBC\xC3\x9F"
                                "e";
    const std::string storedUtf8 = "<P>\xC3\xBC</P>";
    struct Case {
        const char* what;
        std::vector<BoxLine> header;
        EncodingKind encoding;
        std::string typedWritten;
    };
    const Case cases[] = {
        {"no charset",
         {{"<HTML>", false}, {gruesse, true}},
         EncodingKind::Windows1252,
         "Gr\xFC\xDF"
         "e"},
        {"a UTF-8 charset",
         {{"<HTML><HEAD><META charset=\"utf-8\">", false}, {gruesse, true}},
         EncodingKind::Utf8,
         gruesse},
        {"a charset typed in the header",
         {{"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", true},
          {gruesse, true}},
         EncodingKind::Utf8,
         gruesse},
        {"latin1, which browsers read as Windows-1252",
         {{"<meta charset=latin1>", false}, {gruesse, true}},
         EncodingKind::Windows1252,
         "Gr\xFC\xDF"
         "e"},
        {"another legacy encoding",
         {{"<meta charset=iso-8859-2>", false}, {gruesse, true}},
         EncodingKind::OtherLegacy,
         "Gr&#252;&#223;e"},
    };
    for (const Case& c : cases) {
        // A stored UTF-8 line goes last in the header to show it survives unchanged whatever
        // encoding is chosen.
        std::vector<BoxLine> header = c.header;
        header.push_back({storedUtf8, false});
        // The frame name is typed text as well, so it must match EncodeTypedText under the same
        // encoding.
        const TypedPage page =
            EncodeTypedPage(header, {{gruesse, true}, {storedUtf8, false}}, "Fr\xC3\xA4me");
        // With no charset the page is taken as Windows-1252, and latin1 also maps to it; a charset
        // inside a typed header line still counts.
        EXPECT_EQ(page.encoding.kind, c.encoding) << c.what;
        // Index 1 is the typed line in every case's header.
        EXPECT_EQ(page.header[1], c.typedWritten) << c.what;
        EXPECT_EQ(page.header[header.size() - 1], storedUtf8) << c.what;
        EXPECT_EQ(page.footer[0], c.typedWritten) << c.what;
        EXPECT_EQ(page.footer[1], storedUtf8) << c.what;
        EXPECT_EQ(page.frame, EncodeTypedText("Fr\xC3\xA4me", c.encoding)) << c.what;
    }
}
