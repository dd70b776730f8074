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

} // namespace
} // namespace tarvanel
