#include "tree_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvanel {
namespace {

// The tree of data, without the <nav> around it, written a portion per element of
// portions; the headings to open as a scan of the same portions finds them.
std::string TreeInPortions(const std::vector<std::string>& portions,
                           const TreePageOptions& options) {
    TreeScan scan(options);
    for (const std::string& portion : portions) {
        scan.portion(portion);
    }
    TreeWriter writer(options, scan.encoding(), scan.openHeadings());
    std::string html;
    writer.begin(html);
    const std::size_t begin = html.size();
    for (const std::string& portion : portions) {
        writer.portion(html, portion);
    }
    const std::size_t end = html.size();
    writer.end(html);
    // What the end added beyond the list's and the <nav>'s closing, as "|" + it.
    const std::string closing = "</ul>\r\n</nav>\r\n";
    EXPECT_EQ(html.substr(html.size() - closing.size()), closing);
    std::string tree = html.substr(begin, end - begin);
    const std::string closedAtEnd = html.substr(end, html.size() - closing.size() - end);
    if (!closedAtEnd.empty()) {
        tree += "|" + closedAtEnd;
    }
    return tree;
}

std::string TreeOf(const std::string& data, const TreePageOptions& options = {}) {
    return TreeInPortions({data}, options);
}

const std::string kClose = "</ul>\r\n</details></li>\r\n";

std::string Branch(const std::string& label, const std::string& attributes = "",
                   const std::string& open = "") {
    return "<li class=\"tree-branch" + attributes + "\"><details" + open + "><summary>" + label +
           "</summary>\r\n<ul>\r\n";
}

std::string Item(const std::string& address, const std::string& label,
                 const std::string& attributes = "", const std::string& kind = "") {
    return (kind.empty() ? "<li>" : "<li class=\"" + kind + "\">") + "<a href=\"" + address + "\"" +
           attributes + ">" + label + "</a></li>\r\n";
}

TEST(TreeWriter, WritesEachFormAsTheDataMeansIt) {
    struct Case {
        std::string data;
        std::string tree;
    };
    const Case cases[] = {
        {"", ""},
        {"no marker\n\n", ""},
        {"<ITEM Home,|index.htm|>\n", Item("index.htm", "Home")},
        {"<SHOW =s.htm|Shown>\r\n", Item("s.htm", "Shown")},
        {"<MENU Large,|big.htm|>\n", Item("big.htm", "Large", "", "tree-large")},
        {"<MENU Top,|*|>\n<ITEM a,|a.htm|>\n</MENU>\n",
         Branch("Top") + Item("a.htm", "a") + kClose},
        {"<MENU A,|*|>\n<MENU B,|*|>\n</MENU>\n</MENU>\n",
         Branch("A") + Branch("B") + kClose + kClose},
        // An end with no heading open closes nothing; headings never closed are closed at
        // the end, innermost first.
        {"</MENU>\n<ITEM a,|a|>\n</MENU>\n", Item("a", "a")},
        {"<MENU A,|*|>\n<MENU B,|*|>\n", Branch("A") + Branch("B") + "|" + kClose + kClose},
        {"<MENU A,|*|>\n</MENU>\n</MENU>\n<ITEM a,|a|>\n", Branch("A") + kClose + Item("a", "a")},
        // A line with a heading and an end is an end, as on the list page.
        {"<MENU A,|*|></MENU>\n", ""},
        // Labels and addresses show exactly what the data holds.
        {"<ITEM Q&A <b> \"x\",|a?b=1&c=2|>\n",
         Item("a?b=1&amp;c=2", "Q&amp;A &lt;b&gt; &quot;x&quot;")},
        {"<MENU <i>,|*|>\n", Branch("&lt;i&gt;") + "|" + kClose},
        // An entry with no label is named by its address, else as untitled; a heading
        // as untitled.
        {"<ITEM ,|x.htm|>\n", Item("x.htm", "", " aria-label=\"x.htm\"")},
        {"<ITEM \xC2\xA0\xE2\x80\x8B,|x|>\n",
         Item("x", "\xC2\xA0\xE2\x80\x8B", " aria-label=\"x\"")},
        {"<ITEM  ,||>\n", Item("", " ", " aria-label=\"untitled\"")},
        {"<MENU ,|*|>\n",
         "<li class=\"tree-branch\"><details><summary aria-label=\"untitled\"></summary>\r\n"
         "<ul>\r\n|" +
             kClose},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeOf(c.data), c.tree) << c.data;
        // The same with every line a portion of its own, converted apart from the others.
        std::vector<std::string> lines;
        for (std::size_t from = 0, at; (at = c.data.find('\n', from)) != std::string::npos;
             from = at + 1) {
            lines.push_back(c.data.substr(from, at + 1 - from));
        }
        EXPECT_EQ(TreeInPortions(lines, {}), c.tree) << c.data;
    }
}

// Many portions converted on several threads give the page one thread gives, with the
// ends that close nothing and the branches open across portions as one pass has them.
TEST(TreeWriter, WritesTheSameTreeOnSeveralThreads) {
    std::string data;
    for (int i = 0; data.size() < (3 << 20); ++i) {
        data += i % 7 == 0   ? "</MENU>\r\n"
                : i % 3 == 0 ? "<MENU M" + std::to_string(i) + ",|*|>\n"
                             : "<ITEM a&" + std::to_string(i) + ",|x|>\n";
        if (i % 1000 == 0) {
            data += "</MENU>\n</MENU>\n</MENU>\n</MENU>\n";
        }
    }
    data += "<MENU last,|*|>\n<ITEM x,|x|>";
    TreePageOptions options;
    options.open = OpenBranches::Path;
    options.openAddress = "x";
    TreeScan scan(options);
    scan.portion(data);
    const std::vector<std::uint64_t> open = scan.openHeadings();
    ASSERT_FALSE(open.empty());
    std::string alone;
    TreeWriter one(options, DataEncoding::Utf8, open);
    one.begin(alone);
    one.portion(alone, data);
    one.end(alone);
    std::string_view rest = data;
    std::string threaded;
    TreeWriter many(options, DataEncoding::Utf8, open);
    WriteTree(
        [&](char* buffer, std::size_t size) {
            const std::size_t n = std::min<std::size_t>({size, rest.size(), 100000});
            std::copy_n(rest.data(), n, buffer);
            rest.remove_prefix(n);
            return n;
        },
        [&](std::string_view html) { threaded += html; }, many);
    EXPECT_EQ(threaded, alone);
}

TEST(TreeWriter, GivesEveryLinkTheFrameEscaped) {
    TreePageOptions options;
    options.frame = "a\"&<b";
    EXPECT_EQ(TreeOf("<ITEM a,|a|>\n<MENU L,|l|>\n<SHOW =s|s>\n", options),
              Item("a", "a", " target=\"a&quot;&amp;&lt;b\"") +
                  Item("l", "L", " target=\"a&quot;&amp;&lt;b\"", "tree-large") +
                  Item("s", "s", " target=\"a&quot;&amp;&lt;b\""));
    // No name is no frame: the link opens where it is.
    options.frame = "";
    EXPECT_EQ(TreeOf("<ITEM a,|a|>\n", options), Item("a", "a"));
}

TEST(TreeWriter, OpensTheBranchesOnTheWayToAnAddress) {
    const std::string data = "<MENU A,|*|>\n"     // 0: on the way
                             "<MENU B,|*|>\n"     // 1: not
                             "<ITEM b,|b.htm|>\n" //
                             "</MENU>\n"          //
                             "<MENU C,|*|>\n"     // 4: on the way
                             "<ITEM c,| c.htm|>\n"
                             "</MENU>\n"
                             "</MENU>\n"
                             "<ITEM c,|c.htm|>\n" // at the top, in no branch
                             "<MENU D,|*|>\n"     // 9: on the way, never closed
                             "<SHOW =c.htm|d>\n";
    TreePageOptions options;
    options.open = OpenBranches::Path;
    options.openAddress = "c.htm";
    const std::string current = " class=\"tree-current\" aria-current=\"page\"";
    const std::string path = " tree-path";
    const std::string expected = Branch("A", path, " open") + Branch("B") + Item("b.htm", "b") +
                                 kClose + Branch("C", path, " open") + Item("c.htm", "c", current) +
                                 kClose + kClose + Item("c.htm", "c", current) +
                                 Branch("D", path, " open") + Item("c.htm", "d", current) + "|" +
                                 kClose;
    EXPECT_EQ(TreeOf(data, options), expected);
    // The same however the data is cut into portions of whole lines.
    EXPECT_EQ(TreeInPortions({data.substr(0, 13), data.substr(13, 38), data.substr(51)}, options),
              expected);
    options.open = OpenBranches::All;
    EXPECT_EQ(TreeOf("<MENU A,|*|>\n<MENU B,|*|>\n</MENU>\n</MENU>\n", options),
              Branch("A", "", " open") + Branch("B", "", " open") + kClose + kClose);
}

TEST(TreeWriter, ReadsTheDataAsUtf8OnlyWhereAllOfItIs) {
    TreePageOptions options;
    // "é" in UTF-8, and in Windows-1252 once another line is not UTF-8.
    EXPECT_EQ(TreeOf("<ITEM caf\xC3\xA9,|x|>\n", options), Item("x", "caf\xC3\xA9"));
    EXPECT_EQ(TreeInPortions({"<ITEM caf\xC3\xA9,|x|>\n", "<ITEM \x80,|y|>\n"}, options),
              Item("x", "caf\xC3\x83\xC2\xA9") + Item("y", "\xE2\x82\xAC"));
    options.encoding = DataEncoding::Windows1252;
    EXPECT_EQ(TreeOf("<ITEM caf\xC3\xA9,|x|>\n", options), Item("x", "caf\xC3\x83\xC2\xA9"));
    // The address asked for is compared as the data's encoding holds it.
    options.open = OpenBranches::Path;
    options.openAddress = "\xC3\xA9.htm";
    EXPECT_EQ(TreeOf("<MENU M,|*|>\n<ITEM e,|\xE9.htm|>\n", options),
              Branch("M", " tree-path", " open") +
                  Item("\xC3\xA9.htm", "e", " class=\"tree-current\" aria-current=\"page\"") + "|" +
                  kClose);
}

TEST(TreeText, ShowsEveryByteAsAPageMayHoldIt) {
    struct Case {
        std::string bytes;
        DataEncoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"a\tb", DataEncoding::Utf8, "a\tb"},
        {"&<>\"'", DataEncoding::Utf8, "&amp;&lt;&gt;&quot;'"},
        {"\x01\x1F\x7F", DataEncoding::Utf8, "\xE2\x90\x81\xE2\x90\x9F\xE2\x90\xA1"},
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", DataEncoding::Utf8, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        // C1 controls and noncharacters may not stand in a page.
        {"\xC2\x85|\xEF\xB7\x90|\xEF\xBF\xBE", DataEncoding::Utf8,
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"\x80\x81\x9F\xA0\xFF", DataEncoding::Windows1252,
         "\xE2\x82\xAC\xEF\xBF\xBD\xC5\xB8\xC2\xA0\xC3\xBF"},
        // Bytes that are not UTF-8, where it is read as UTF-8 all the same.
        {"a\xFF"
         "b\xC3",
         DataEncoding::Utf8,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string text;
        AppendTreeText(text, c.bytes, c.encoding);
        EXPECT_EQ(text, c.text) << c.bytes;
    }
}

TEST(TreeAddress, LeadsWhereTheAddressLeads) {
    struct Case {
        std::string bytes;
        DataEncoding encoding;
        std::string href;
    };
    const Case cases[] = {
        {"http://example.org/a/b.htm?x=1&y=2#top", DataEncoding::Utf8,
         "http://example.org/a/b.htm?x=1&amp;y=2#top"},
        // What a browser strips, it strips; what a URL may not hold, it encodes.
        {" \t a b\tc.htm \x01", DataEncoding::Utf8, "a%20bc.htm"},
        {"\"<>\\^`{|}[]", DataEncoding::Utf8, "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {"100%25 %zz %4", DataEncoding::Utf8, "100%25%20%25zz%20%254"},
        {"a#b#c", DataEncoding::Utf8, "a#b%23c"},
        {"caf\xC3\xA9/\x7F", DataEncoding::Utf8, "caf\xC3\xA9/%7F"},
        {"caf\xE9\x80", DataEncoding::Windows1252, "caf\xC3\xA9\xE2\x82\xAC"},
        {"\x81", DataEncoding::Windows1252, "%C2%81"},
        {"a\xFF", DataEncoding::Utf8, "a%FF"},
        {"it's", DataEncoding::Utf8, "it's"},
    };
    for (const Case& c : cases) {
        std::string href;
        std::string spare;
        AppendTreeAddress(href, StrippedAddress(c.bytes, spare), c.encoding);
        EXPECT_EQ(href, c.href) << c.bytes;
    }
}

TEST(TreeEncoding, TellsValidUtf8AndNamesEncodings) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII, longer than eight bytes", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true},
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"abcdefgh\xC3", false},     // cut short
        {"\x80", false},
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
    }
    EXPECT_EQ(DataEncodingNamed("UTF-8"), DataEncoding::Utf8);
    EXPECT_EQ(DataEncodingNamed("Windows-1252"), DataEncoding::Windows1252);
    EXPECT_EQ(DataEncodingNamed("cp1252"), DataEncoding::Windows1252);
    EXPECT_EQ(DataEncodingNamed("utf-16"), std::nullopt);
    EXPECT_EQ(EncodeText("\xE2\x82\xAC", DataEncoding::Windows1252), std::string("\x80"));
    EXPECT_EQ(EncodeText("\xE2\x98\x83", DataEncoding::Windows1252), std::nullopt);
}

} // namespace
} // namespace tarvanel
