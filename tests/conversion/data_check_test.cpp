#include "data_check.h"

#include <gtest/gtest.h>

namespace tarvanel {
namespace {

std::vector<std::pair<std::size_t, std::string>> check(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::size_t, std::string>> found;
    DataChecker checker(
        [&](std::size_t line, std::string_view message) { found.emplace_back(line, message); });
    for (const auto& line : lines) {
        checker.line(line);
    }
    checker.finish();
    return found;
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
    using Found = std::vector<std::pair<std::size_t, std::string>>;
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
        {{"<SHOW text>"}, {{1, kNoShowAddress}}},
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
// quotes in labels and addresses, markers out of place, and text in the wrong charset.
TEST(DataChecker, ReportsWhatABrowserWouldReadOtherwise) {
    const std::string reference = "is read as a character reference; write &amp; for a plain '&'";
    const std::string markup = "is read as markup; write &lt; for a plain '<'";
    const std::string quote = "a '\"' ends the address early; write %22 for a quote in an address";
    const std::string misplaced = "the marker does not start its line: what stands before it "
                                  "becomes part of the entry; start the line with the marker";
    const std::string twoMarkers = "more than one marker on a line: the page gets one entry for "
                                   "it; put each entry on a line of its own";
    const std::string emptyBranch =
        "a heading menu and its </MENU> on one line: the page gets only </UL>, which closes "
        "the list around it early; put </MENU> on a line of its own";
    using Found = std::vector<std::pair<std::size_t, std::string>>;
    const std::pair<std::string, Found> cases[] = {
        {"<ITEM Tips&nothing,|t.html|>", {{1, "label: \"&not\" " + reference}}},
        {"<ITEM &copy,|c.html|>", {{1, "label: \"&copy\" " + reference}}},
        {"<ITEM Caf&eacute;,|c.html|>", {{1, "label: \"&eacute;\" " + reference}}},
        {"<ITEM &#228;,|c.html|>",
         {{1, "label: \"&#\" starts a character reference; write "
              "&amp; for a plain '&'"}}},
        {"<ITEM a<b,|a.html|>", {{1, "label: \"<b\" " + markup}}},
        {"<ITEM x<i>italic,|x.html|>", {{1, "label: \"<i\" " + markup}}},
        {"<ITEM a,|a\"b.html|>", {{1, "address: " + quote}}},
        {"<ITEM a,|x.html\" onclick=\"go()|>", {{1, "address: " + quote}}},
        {"   <ITEM Indented,|a.html|>", {{1, misplaced}}},
        {"text before <ITEM x,|a.html|>", {{1, misplaced}}},
        {"<ITEM a,|a.html|><SHOW URL=b.html|Show part>", {{1, twoMarkers}}},
        {"<MENU X,|*|></MENU>", {{1, emptyBranch}, {1, "</MENU> closes no open heading menu"}}},
        // What browsers show as it stands is no finding.
        {"<ITEM R&D 1 < 2 & 3,|rd.html|>", {}},
        {"<ITEM a,|p.html?a=1&copy=2&notes|>", {}},
        {"<SHOW URL=news.html|Latest news>", {}},
    };
    for (const auto& [line, found] : cases) {
        EXPECT_EQ(check({line}), found) << line;
    }
}

TEST(DataChecker, ReportsUtf8TextOnceWhenTheHeaderDeclaresNoCharset) {
    auto checkWith = [](const LineList& header, const std::vector<std::string>& lines) {
        std::vector<std::pair<std::size_t, std::string>> found;
        DataChecker checker(
            [&](std::size_t line, std::string_view message) { found.emplace_back(line, message); });
        checker.page(header, {"</BODY>"});
        for (const auto& line : lines) {
            checker.line(line);
        }
        return found;
    };
    const std::string utf8 = "<ITEM \xC3\x9C"
                             "ber uns,|u.html|>";
    const std::string windows1252 = "<ITEM \xDC"
                                    "ber uns,|u.html|>";
    const auto found = checkWith({"<HTML><BODY>"}, {windows1252, utf8, utf8});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, 2u);
    EXPECT_NE(found[0].second.find("add <meta charset=\"utf-8\"> to the header"),
              std::string::npos);
    EXPECT_TRUE(checkWith({"<HTML><HEAD><META CHARSET=\"utf-8\"></HEAD>"}, {utf8}).empty());
    EXPECT_TRUE(checkWith({"<HTML><BODY>"}, {windows1252}).empty());
    EXPECT_EQ(checkWith({"<TITLE>\xC3\x9C"
                         "bersicht</TITLE>"},
                        {"<ITEM a,|b|>"})
                  .size(),
              1u);
}

} // namespace
} // namespace tarvanel
