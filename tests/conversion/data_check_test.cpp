#include "data_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvanel {
namespace {

using Found = std::vector<std::pair<std::size_t, std::string>>;

// The findings for a page of lines, header and footer, and frame name where given.
Found checkPage(const std::vector<std::string>& lines, const LineList& header,
                const LineList& footer, std::optional<std::string_view> frame = std::nullopt) {
    Found found;
    const CheckedPage page{header, footer, frame};
    DataChecker checker(
        page, [&](const Finding& finding) { found.emplace_back(finding.line, finding.message); });
    for (const auto& line : lines) {
        checker.line(line);
    }
    checker.finish();
    return found;
}

Found check(const std::vector<std::string>& lines) {
    return checkPage(lines, {}, {});
}

const std::string kNoMarker = "line matches no marker; the page shows an empty line for it";
const std::string kNoAddress = "entry has no address: it needs one between two '|'";
const std::string kNoLabel = "entry has no label: it needs one between a blank and a ','";
const std::string kNoShowAddress = "entry has no address: it needs one between '=' and '|'";
const std::string kNoShowLabel = "entry has no label: it needs one between '|' and '>'";
const std::string kUnopened = "</MENU> closes no open heading menu";
const std::string kUnclosed = "heading menu is never closed by </MENU>";

TEST(DataChecker, AcceptsAWellFormedFile) {
    EXPECT_TRUE(check({"<MENU Site,|*|>", "<ITEM Home,|index.html|>", "", "<MENU Big,|big.html|>",
                       "<SHOW =a|b>", "</MENU>"})
                    .empty());
}

TEST(DataChecker, ReportsEachBadLineAtItsNumber) {
    const std::pair<std::vector<std::string>, Found> cases[] = {
        {{"just text"}, {{1, kNoMarker}}},
        {{"", "<ITEM Home,|index.html>"}, {{2, kNoAddress}}},
        {{"<ITEM Home|index.html|>"}, {{1, kNoLabel}}},
        // Judged by what the page gets: an empty address or label is empty, whatever
        // the line holds.
        {{"<ITEM Home,||>"}, {{1, kNoAddress}}},
        {{"<MENU Big,| |>"}, {}},
        {{"<SHOW URL=a|>"}, {{1, kNoShowLabel}}},
        {{"<SHOW URL=|text>"}, {{1, kNoShowAddress}}},
        // Without a bar, the label starts at the line's first byte: the marker itself.
        {{"<SHOW text>"},
         {{1, "label: \"<S\" is read as markup; write &lt; for a plain '<'"}, {1, kNoShowAddress}}},
        {{"<MENU Big>"}, {{1, kNoAddress}, {1, kNoLabel}}},
        {{"</MENU>"}, {{1, kUnopened}}},
        // Headings still open are reported at the end, after the line findings.
        {{"<MENU A,|*|>", "<MENU B,|*|>", "</MENU>", "x"}, {{4, kNoMarker}, {1, kUnclosed}}},
        {{"<item Home,|a|>"}, {{1, "marker in the wrong case: \"<item\""}}},
        {{"<ITEM a,|b|> <Show x>"}, {{1, "marker in the wrong case: \"<Show\""}}},
    };
    for (const auto& [lines, found] : cases) {
        EXPECT_EQ(check(lines), found) << ::testing::PrintToString(lines);
    }
}

// What a browser makes of the page, told before it shows it: references, markup and
// quotes in labels, addresses and the frame name, and what stands before a marker where
// it changes the entry.
TEST(DataChecker, ReportsWhatABrowserWouldReadOtherwise) {
    const std::string reference = "is read as a character reference; write &amp; for a plain '&'";
    const std::string markup = "is read as markup; write &lt; for a plain '<'";
    const std::string quote = "a '\"' ends the address early; write %22 for a quote in an address";
    const std::string prefix = "what stands before the marker changes the entry: the page gets "
                               "another label or address than the marker alone gives; start "
                               "the line with the marker";
    const std::string twoMarkers = "more than one marker on a line: the page gets one entry for "
                                   "it; put each entry on a line of its own";
    const std::string emptyBranch =
        "a heading menu and its </MENU> on one line: the page gets only </UL>, which closes "
        "the list around it early; put </MENU> on a line of its own";
    const std::pair<std::string, Found> cases[] = {
        {"<ITEM Tips&nothing,|t.html|>", {{1, "label: \"&not\" " + reference}}},
        {"<ITEM &copy,|c.html|>", {{1, "label: \"&copy\" " + reference}}},
        {"<ITEM Caf&eacute;,|c.html|>", {{1, "label: \"&eacute;\" " + reference}}},
        {"<ITEM &#228;,|c.html|>",
         {{1, "label: \"&#\" starts a character reference; write "
              "&amp; for a plain '&'"}}},
        {"<ITEM a<b,|a.html|>", {{1, "label: \"<b\" " + markup}}},
        {"<ITEM x<i>italic,|x.html|>", {{1, "label: \"<i\" " + markup}}},
        {"<MENU x<i>italic,|*|>", {{1, "label: \"<i\" " + markup}, {1, kUnclosed}}},
        {"<ITEM a,|a\"b.html|>", {{1, "address: " + quote}}},
        {"<ITEM a,|x.html\" onclick=\"go()|>", {{1, "address: " + quote}}},
        {"<ITEM a,|x.html?a=1&copy|>", {{1, "address: \"&copy\" " + reference}}},
        // A label that starts at the line's first byte takes in its own marker.
        {"<ITEM\tHome,|index.html|>", {{1, "label: \"<I\" " + markup}}},
        {"<ITEMHome,|index.html|>", {{1, "label: \"<I\" " + markup}}},
        {"   <ITEM Indented,|a.html|>", {{1, prefix}, {1, "label: \"<I\" " + markup}}},
        {"text before <ITEM x,|a.html|>", {{1, prefix}, {1, "label: \"<I\" " + markup}}},
        {"x y<ITEM a,|b|>", {{1, prefix}, {1, "label: \"<I\" " + markup}}},
        {"<ITEM a,|a.html|><SHOW URL=b.html|Show part>", {{1, twoMarkers}}},
        {"<MENU X,|*|></MENU>", {{1, emptyBranch}, {1, kUnopened}}},
        // What browsers show as it stands is no finding, nor is a prefix that leaves the
        // entry as the marker alone gives it.
        {"<ITEM R&D 1 < 2 & 3,|rd.html|>", {}},
        {"<ITEM a,|p.html?a=1&copy=2&notes|>", {}},
        {"<SHOW URL=news.html|Latest news>", {}},
        {"\t<ITEM a,|b|>", {}},
        {"x<ITEM a,|b|>", {}},
        {"x<SHOW URL=a|b>", {}},
        {" </MENU>", {{1, kUnopened}}},
        {"  <ITEM</MENU>,", {{1, twoMarkers}, {1, kUnopened}}},
    };
    for (const auto& [line, found] : cases) {
        EXPECT_EQ(check({line}), found) << line;
    }
}

TEST(DataChecker, JudgesTheFrameNameWhereTheFirstLinkGetsIt) {
    const std::pair<std::string, Found> cases[] = {
        {"a\"b", {{2, "target: a '\"' ends the frame name early; name the frame without one"}}},
        {"&copy",
         {{2, "target: \"&copy\" is read as a character reference; write &amp; for a plain '&'"}}},
        {"&#65;",
         {{2, "target: \"&#\" starts a character reference; write &amp; for a plain '&'"}}},
        {"main", {}},
        {"a<b>", {}},
    };
    for (const auto& [frame, found] : cases) {
        EXPECT_EQ(checkPage({"<MENU H,|*|>", "<ITEM a,|a.html|>", "<ITEM b,|b.html|>", "</MENU>"},
                            {}, {}, frame),
                  found)
            << frame;
    }
}

// Every label, address, frame name, header and footer line against the encoding that
// browsers read the page in.
TEST(DataChecker, ReportsTextThatTheBrowsersEncodingShowsOtherwise) {
    const std::string utf8 = "\xC3\x9C"
                             "ber";
    const std::string noCharset = "label holds UTF-8 text, but the page declares no charset, so "
                                  "browsers read it as windows-1252 when the server names none "
                                  "and show the text garbled; add <meta charset=\"utf-8\"> to "
                                  "the header";
    const LineList meta = {"<HTML><HEAD><META CHARSET=\"utf-8\"></HEAD><BODY>"};
    const LineList plain = {"<HTML><HEAD><TITLE>Site</TITLE></HEAD><BODY>"};
    struct Case {
        const char* name;
        LineList header;
        LineList footer;
        std::vector<std::string> lines;
        Found found;
    };
    const Case cases[] = {
        {"UTF-8 without a charset", plain, {}, {"<ITEM " + utf8 + ",|u.html|>"}, {{1, noCharset}}},
        {"Windows-1252 without a charset",
         plain,
         {},
         {"<ITEM \xDC"
          "ber,|u.html|>"},
         {}},
        {"UTF-8 beside Windows-1252", plain, {}, {"<ITEM Caf\xC3\xA9\xE9,|b|>"}, {{1, noCharset}}},
        {"UTF-8 in an address",
         plain,
         {},
         {"<ITEM a,|" + utf8 + ".html|>"},
         {{1, "address" + noCharset.substr(5)}}},
        {"no UTF-8: overlong, surrogate, past U+10FFFF, cut short",
         plain,
         {},
         {"<ITEM \xC0\xAF\xED\xA0\x80\xF5\x80\x80\x80\xC3,|b|>"},
         {}},
        {"UTF-8 that never reaches the page",
         plain,
         {},
         {"<ITEM a,|b|> " + utf8, utf8 + " text", "</MENU> " + utf8},
         {{2, "line matches no marker; the page shows an empty line for it"}, {3, kUnopened}}},
        {"UTF-8 under a UTF-8 meta", meta, {}, {"<ITEM " + utf8 + ",|u.html|>"}, {}},
        {"Windows-1252 under a UTF-8 meta",
         meta,
         {},
         {"<ITEM Caf\xE9,|index.html|>"},
         {{1, "label holds bytes that are not UTF-8 (\"\\xE9\"), but the page declares the "
              "charset utf-8 (\"utf-8\"), so browsers show U+FFFD for them; write the text in "
              "UTF-8"}}},
        {"UTF-8 under a byte-order mark",
         {"\xEF\xBB\xBF<HTML>"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {}},
        {"a Windows-1252 meta over UTF-8",
         {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {{1, "label holds UTF-8 text, but the page declares the charset windows-1252 "
              "(\"iso-8859-1\"), under which browsers show it garbled; declare utf-8 instead"}}},
        {"a commented-out meta",
         {"<!-- <meta charset=\"utf-8\"> -->"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {{1, noCharset}}},
        {"content without http-equiv",
         {"<meta content=\"text/html; charset=utf-8\">"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {{1, noCharset}}},
        {"an unknown label",
         {"<meta charset=\"utf8mb4\">"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {{1, noCharset}}},
        {"the word in the title",
         {"<TITLE>charset=utf-8</TITLE>"},
         {},
         {"<ITEM " + utf8 + ",|u|>"},
         {{1, noCharset}}},
        {"a meta in the footer of a short page",
         plain,
         {"<meta charset=utf-8>"},
         {"<ITEM " + utf8 + ",|u|>"},
         {}},
        {"UTF-8 in the header of an empty data file",
         {"<TITLE>" + utf8 + "sicht</TITLE>"},
         {},
         {},
         {{0, "header line 1" + noCharset.substr(5)}}},
        {"Windows-1252 in the footer under a UTF-8 meta",
         meta,
         {"<P>\xA9 2026</P>"},
         {},
         {{0, "footer line 1 holds bytes that are not UTF-8 (\"\\xA9\"), but the page declares "
              "the charset utf-8 (\"utf-8\"), so browsers show U+FFFD for them; write the text "
              "in UTF-8"}}},
        {"a label that browsers refuse to decode with",
         {"<meta charset=\"iso-2022-kr\">"},
         {},
         {"<ITEM a,|b|>"},
         {{0, "the page declares the charset \"iso-2022-kr\", which browsers refuse to decode: "
              "they show the whole page as one U+FFFD; declare utf-8 instead"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkPage(c.lines, c.header, c.footer), c.found) << c.name;
    }
}

// The encoding is known once the page's first 1,024 bytes are; what comes later counts
// for nothing, and the findings held back until then keep their order.
TEST(DataChecker, FindsTheEncodingInThePagesFirstKilobyte) {
    const std::string utf8Item = "<ITEM \xC3\x9C"
                                 "ber,|u.html|>";
    std::vector<std::string> lines(600, "");
    lines[0] = "stray";
    lines[1] = utf8Item;
    const Found found = checkPage(lines, {"<HTML>"}, {"<meta charset=utf-8>"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (std::pair<std::size_t, std::string>(
                            1, "line matches no marker; the page shows an empty line for it")));
    EXPECT_EQ(found[1].first, 2u);
    EXPECT_EQ(found[1].second.substr(0, 25), "label holds UTF-8 text, b");
    EXPECT_TRUE(checkPage({utf8Item}, {"<HTML>"}, {"<meta charset=utf-8>"}).empty());
    // A long line alone can push the footer past the first kilobyte.
    const std::string longItem = "<ITEM " + std::string(2000, 'x') + ",|a.html|>";
    EXPECT_EQ(checkPage({utf8Item, longItem}, {"<HTML>"}, {"<meta charset=utf-8>"}).size(), 1u);
    EXPECT_TRUE(
        checkPage({utf8Item, "<ITEM a,|b|>"}, {"<HTML>"}, {"<meta charset=utf-8>"}).empty());
}

} // namespace
} // namespace tarvanel

namespace tarvanel {
namespace {

// Past the first kilobyte, a meta still counts while the page is in its head, as
// headless Chromium read these pages; not in the body, nor inside the title.
TEST(DataChecker, FindsALateMetaInTheHeadAsChromiumDoes) {
    const std::string comment = "<!-- " + std::string(1500, 'x') + " -->";
    const std::string title = std::string(1500, 'y');
    const std::string meta = "<META CHARSET=\"utf-8\">";
    const std::pair<std::string, bool> cases[] = {
        {"<HTML><HEAD>" + comment + meta + "<TITLE>T</TITLE></HEAD><BODY>", true},
        {"<HTML><HEAD>" + comment + "</HEAD><BODY>" + meta, false},
        {"<HTML><HEAD><TITLE>" + title + meta + "</TITLE></HEAD><BODY>", false},
        {"<HTML><HEAD><TITLE>" + title + "</TITLE>" + meta + "</HEAD><BODY>", true},
        {"<HTML><HEAD>" + std::string(1600, 'z') + meta + "</HEAD><BODY>", true},
        {"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>" + comment + meta, false},
    };
    const std::string utf8Item = "<ITEM Caf\xC3\xA9,|cafe.htm|>";
    for (const auto& [header, utf8] : cases) {
        // Read as UTF-8, the label shows as it is; read as windows-1252, garbled.
        EXPECT_EQ(checkPage({utf8Item}, {header}, {}).empty(), utf8) << header.substr(0, 40);
    }
}

// A finding as its rule, line and byte range.
struct Placed {
    std::string code;
    std::size_t line;
    std::size_t column;
    std::size_t endColumn;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.code << "@" << p.line << ":" << p.column << "-" << p.endColumn;
}

std::vector<Placed> placed(const std::vector<std::string>& lines, std::string_view start = {}) {
    std::vector<Placed> found;
    const LineList none;
    const CheckedPage page{none, none, std::nullopt};
    DataChecker checker(page, [&](const Finding& f) {
        found.push_back({std::string(InfoOf(f.rule).code), f.line, f.column, f.endColumn});
    });
    checker.start(start.empty() && !lines.empty() ? std::string_view(lines[0]) : start);
    for (const auto& line : lines) {
        checker.line(line);
    }
    checker.finish();
    return found;
}

// Each rule at the bytes it is about; harmless lines are notes, and lines that show as
// their author wrote them draw nothing.
TEST(DataChecker, PlacesEachFindingAtTheBytesOfItsRule) {
    const std::pair<std::vector<std::string>, std::vector<Placed>> cases[] = {
        {{"just text"}, {{"TV001", 1, 1, 10}}},
        {{" \t "}, {{"TV002", 1, 1, 4}}},
        {{"# Navigation, Stand Mai"}, {{"TV003", 1, 1, 24}}},
        {{"; comment"}, {{"TV003", 1, 1, 10}}},
        {{"  // comment"}, {{"TV003", 1, 1, 13}}},
        {{"REM alt"}, {{"TV003", 1, 1, 8}}},
        {{"remark"}, {{"TV001", 1, 1, 7}}},
        {{"\x1A"}, {{"TV004", 1, 1, 2}}},
        {{"x y<ITEM a,|b|>"}, {{"TV010", 1, 1, 4}, {"TV102", 1, 4, 6}}},
        // A commented-out entry is to be deleted; where its comment changes what the page
        // shows, that is told too, without the advice to start the line with the marker.
        {{"<!-- <ITEM Alte Seite,|alt.htm|> -->"},
         {{"TV011", 1, 1, 37}, {"TV010", 1, 1, 6}, {"TV102", 1, 6, 8}}},
        {{"// <ITEM Baustelle,|bau.htm|>"},
         {{"TV011", 1, 1, 30}, {"TV010", 1, 1, 4}, {"TV102", 1, 4, 6}}},
        {{"#<ITEM a,|b|>"}, {{"TV011", 1, 1, 14}}},
        {{"rem <ITEM a,|b|>"}, {{"TV011", 1, 1, 17}, {"TV010", 1, 1, 5}, {"TV102", 1, 5, 7}}},
        {{"<item Home,|a|>"}, {{"TV014", 1, 1, 6}}},
        {{"<ITEM a,|a.htm|>", " </MENU>"}, {{"TV015", 2, 2, 9}}},
        {{"<ITEM Dr. Schmidt, Peter,|a.htm|>"}, {{"TV020", 1, 18, 26}}},
        {{"<MENU Kanzlei Schmidt, Berger & Partner,|*|>", "</MENU>"}, {{"TV020", 1, 22, 41}}},
        {{"<ITEM Home | Start,|index.htm|>"}, {{"TV021", 1, 12, 13}}},
        {{"<SHOW URL=next.html|Next ->>"}, {{"TV022", 1, 27, 28}}},
        {{"<ITEM Home,|index.htm|,_top>"}, {{"TV023", 1, 23, 28}}},
        {{"<ITEM Home,|index.htm|_blank|>"}, {{"TV023", 1, 23, 30}}},
        {{"<ITEM a,|a.htm|>\x1A"}, {}},
        {{"<ITEM Home,|index.htm| >"}, {}},
        {{"<ITEM Home,|index.htm|> <!-- Startseite -->"}, {}},
        {{"<ITEM Home, |index.htm|>"}, {}},
        {{"<SHOW URL=a.htm|Weiter> <!-- x -->"}, {}},
        {{"<MENU Price list,|prices.htm|>", "<ITEM a,|a.htm|>"}, {}},
        {{"<ITEM a<b,|x|>"}, {{"TV102", 1, 8, 10}}},
        {{"<SHOW URL=a|I<b>"}, {{"TV102", 1, 14, 16}}},
        {{"<ITEM a,|x&copy;|>"}, {{"TV103", 1, 11, 17}}},
        {{"<SHOW URL=a&#1;|b>"}, {{"TV103", 1, 12, 14}}},
    };
    for (const auto& [lines, found] : cases) {
        EXPECT_EQ(placed(lines), found) << ::testing::PrintToString(lines);
    }
}

// Bytes of the header that only a comment holds show nothing, in whatever encoding.
TEST(DataChecker, LeavesTheHeadersCommentsOut) {
    LineList header;
    for (const char* line : {"<HTML><HEAD><META CHARSET=\"utf-8\"><!-- Erkl\xE4rung", "\xE4 -->",
                             "<TITLE>\xE4</TITLE><!-- \xE4 --></HEAD>"}) {
        header.append(line);
    }
    const Found found = checkPage({}, header, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second.rfind("header line 3 holds bytes that are not UTF-8", 0), 0u)
        << found[0].second;
}

// A menu with an address and entries under it, meant as a heading, is named at its own
// line once a </MENU> is left over, with the </MENU> it was meant to pair with.
TEST(DataChecker, NamesTheMenuWhoseEndClosedTheHeadingAroundIt) {
    const std::pair<std::vector<std::string>, std::vector<Placed>> cases[] = {
        {{"<MENU Stadt,|*|>", "<MENU Rathaus,|rathaus/index.htm|>", "<ITEM Zeiten,|z.htm|>",
          "</MENU>", "<ITEM Kontakt,|k.htm|>", "</MENU>"},
         {{"TV017", 2, 1, 1}, {"TV015", 6, 1, 8}}},
        {{"<MENU Rathaus,|rathaus/index.htm|>", "<ITEM Zeiten,|z.htm|>", "</MENU>"},
         {{"TV017", 1, 1, 1}, {"TV015", 3, 1, 8}}},
        // A large entry among entries, with the heading's own </MENU> after it, is meant.
        {{"<MENU Produkte,|*|>", "<ITEM A,|a.htm|>", "<MENU Preise,|preise.htm|>", "</MENU>"}, {}},
        {{"<MENU Produkte,|*|>", "<MENU Preise,|preise.htm|>", "<ITEM A,|a.htm|>", "</MENU>"}, {}},
        // Without entries under it, the menu is not what was meant as a heading.
        {{"<MENU Preise,|preise.htm|>", "</MENU>"}, {{"TV015", 2, 1, 8}}},
    };
    for (const auto& [lines, found] : cases) {
        EXPECT_EQ(placed(lines), found) << ::testing::PrintToString(lines);
    }
    const LineList none;
    const CheckedPage page{none, none, std::nullopt};
    std::string message;
    DataChecker checker(page, [&](const Finding& f) {
        if (f.rule == Rule::MenuWithAddressHasEntries) {
            message = f.message;
        }
    });
    for (const char* line :
         {"<MENU Stadt,|*|>", "<MENU Rathaus,|r.htm|>", "<ITEM Z,|z.htm|>", "</MENU>", "</MENU>"}) {
        checker.line(line);
    }
    checker.finish();
    EXPECT_NE(message.find("</MENU> on line 4"), std::string::npos) << message;
}

// Notepad's "Unicode" is UTF-16: one finding for the file, none of what its bytes would
// be one by one.
TEST(DataChecker, TellsADataFileSavedAsUtf16) {
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        {"\xFF\xFE<\0I\0T\0E\0M\0"s, true}, {"\xFE\xFF\0<\0I\0T\0E\0M"s, true},
        {"<\0I\0T\0E\0M\0 \0"s, true},      {"\0<\0I\0T\0E\0M\0 "s, true},
        {"<ITEM a,|b|>\0x"s, false},        {"\0\0\0\0"s, false},
    };
    for (const auto& [bytes, utf16] : cases) {
        const std::string firstLine = bytes.substr(0, bytes.find('\0'));
        const std::vector<Placed> found = placed({firstLine}, bytes);
        const std::vector<Placed> told{{"TV031", 1, 1, 1}};
        EXPECT_EQ(found == told, utf16)
            << ::testing::PrintToString(bytes) << ::testing::PrintToString(found);
    }
}

} // namespace
} // namespace tarvanel

#include "check_reference.h"

#include <random>

namespace tarvanel {
namespace {

// Data that trips the checker up: markers in every case and place, the bytes its pieces
// are cut at, references, markup, quotes, UTF-8 beside other bytes, every byte value,
// long runs of plain bytes and of blanks, every kind of line break and now and then a NUL.
std::string generatedData(std::mt19937& random) {
    static const std::vector<std::string> kFragments = {
        "<ITEM ", "<MENU ", "</MENU>",  "<SHOW URL=", "<SHOW ", "<item ",
        "<Menu",  "<ITEM",  "Home",     "a b",        ",",      ",|",
        "|",      "|>",     "*",        ">",          "=",      " ",
        "\t",     "&amp;",  "&copy",    "&#x4",       "&#1",    "&notit",
        "<b",     "<!--",   "-->",      "\"",         "#",      "; ",
        "// ",    "rem ",   "\x1A",     "\xC3\x9C",   "\xE9",   "\xF0\x9F\x98\x80",
        "\xC3",   "x.html", "?a=1&b=2", "%22",        ""};
    std::string data;
    const int lines = std::uniform_int_distribution(0, 40)(random);
    for (int i = 0; i < lines; ++i) {
        auto fragment = [&] {
            const int what = std::uniform_int_distribution(0, 19)(random);
            if (what == 0) {
                return std::string(
                    1, static_cast<char>(std::uniform_int_distribution(0, 255)(random)));
            }
            if (what == 1) {
                // A long run, now and then longer than a portion or a long line.
                const char run = "x  9\t"[std::uniform_int_distribution(0, 4)(random)];
                return std::string(std::uniform_int_distribution(1, 3000)(random), run);
            }
            return kFragments[std::uniform_int_distribution<std::size_t>(0, kFragments.size() -
                                                                                1)(random)];
        };
        const int kind = std::uniform_int_distribution(0, 9)(random);
        if (kind < 2) {
            // Written as the markers want, around any pieces.
            const std::string label = fragment() + fragment(), address = fragment();
            switch (std::uniform_int_distribution(0, 3)(random)) {
            case 0:
                data += "<ITEM " + label + ",|" + address + "|>";
                break;
            case 1:
                data += "<MENU " + label + ",|" + address + "|>";
                break;
            case 2:
                data += "<SHOW URL=" + address + "|" + label + ">";
                break;
            default:
                data += "<MENU " + label + ",|*|>";
            }
        } else if (kind < 4) {
            // A line as most data files hold them.
            const char* forms[] = {"<ITEM Home,|index.html|>", "<MENU Site,|*|>", "</MENU>",
                                   "<SHOW URL=a.html|Next>", "<MENU Big,|big.html|>"};
            data += forms[std::uniform_int_distribution(0, 4)(random)];
        } else {
            const int pieces = std::uniform_int_distribution(0, 12)(random);
            for (int p = 0; p < pieces; ++p) {
                data += fragment();
            }
        }
        const char* breaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\n"};
        data += breaks[std::uniform_int_distribution(0, 4)(random)];
    }
    return data;
}

// The line of the first finding that differs, for a failure's message.
std::string firstDifference(const std::vector<testing::Told>& a,
                            const std::vector<testing::Told>& b, std::string_view data) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    const std::size_t line = i < b.size() ? b[i].line : i < a.size() ? a[i].line : 0;
    const std::vector<std::string> lines = testing::SplitLinesBytewise(data);
    const std::string told = (i < a.size() ? ::testing::PrintToString(a[i]) : "(none)") +
                             " against " +
                             (i < b.size() ? ::testing::PrintToString(b[i]) : "(none)") + "\n";
    return told + (line == 0 || line > lines.size() ? std::string("(no line)")
                                                    : ::testing::PrintToString(lines[line - 1]));
}

// The quiet lines that the masks let through, lines across portions and lines kept only
// in part give the same findings as the full reading of each whole line: with the same
// messages where every line is kept whole, at the same bytes where long ones are not.
TEST(CheckData, FindsWhatTheFullReadingOfEachLineFinds) {
    std::mt19937 random(36);
    const LineList plain = {"<HTML><HEAD><TITLE>Site</TITLE></HEAD><BODY>"};
    const LineList utf8 = {"<HTML><HEAD><META CHARSET=\"utf-8\"></HEAD><BODY>" +
                           std::string(1100, ' ')};
    const LineList none;
    for (int round = 0; round < 3000; ++round) {
        std::string data = generatedData(random);
        if (round % 10 == 9) {
            data.insert(std::uniform_int_distribution<std::size_t>(0, data.size())(random), 1,
                        '\0');
        }
        const LineList& header = round % 3 == 0 ? plain : round % 3 == 1 ? utf8 : none;
        const std::optional<std::string_view> frame =
            round % 4 == 0 ? std::optional<std::string_view>("a&copy\"") : std::nullopt;
        const CheckedPage page{header, none, frame};
        CheckReading reading;
        reading.portion = std::uniform_int_distribution<std::size_t>(1, 700)(random);
        const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 900)(random);
        const std::string_view firstRead =
            std::string_view(data).substr(0, std::min(reading.portion, chunk));
        const std::vector<testing::Told> expected =
            testing::CheckedLineByLine(data, page, firstRead);
        ASSERT_EQ(testing::CheckedThrough(data, page, reading, chunk), expected)
            << "round " << round << " portion " << reading.portion << " chunk " << chunk << "\n"
            << ::testing::PrintToString(data);
        // Long lines kept only in part, from 100 bytes on, against whole lines judged as such.
        reading.longLine = 100;
        reading.dropAtLeast = std::uniform_int_distribution<std::size_t>(1, 64)(random);
        std::vector<testing::Told> placed = testing::CheckedThrough(data, page, reading, chunk);
        std::vector<testing::Told> expectedPlaces =
            testing::CheckedLineByLine(data, page, firstRead, reading.longLine);
        for (auto* found : {&placed, &expectedPlaces}) {
            for (testing::Told& t : *found) {
                t.message.clear();
            }
        }
        ASSERT_EQ(placed, expectedPlaces)
            << "round " << round << " portion " << reading.portion << " chunk " << chunk << " drop "
            << reading.dropAtLeast << "\n"
            << firstDifference(placed, expectedPlaces, data);
    }
}

} // namespace
} // namespace tarvanel
