#include "guarded_bytes.h"
#include "line_converter.h"
#include "line_list.h"
#include "reference.h"
#include "stepwise_converter.h"
#include "target_frame.h"

#include <gtest/gtest.h>
#include <random>

namespace tarvanel {
namespace {

struct Case {
    const char* line;
    bool withTarget;
    const char* frame;
    const char* expected;
};

const Case kCases[] = {
    // No marker, or a marker in the wrong case.
    {"", false, "", ""},
    {"just some text", true, "f", ""},
    {"<item Home,|index.html|>", false, "", ""},
    {"<Menu Home,|*|>", false, "", ""},
    // Items.
    {"<ITEM Home,|index.html|>", false, "", "<LI><A HREF=\"index.html\">Home</A></LI>"},
    {"<ITEM Home,|index.html|>", true, "main",
     "<LI><A HREF=\"index.html\" TARGET=\"main\">Home</A></LI>"},
    {"<ITEM Home,|index.html|>", true, "", "<LI><A HREF=\"index.html\" TARGET=\"\">Home</A></LI>"},
    {"  xx <ITEM Home,|a.html|>", false, "", "<LI><A HREF=\"a.html\"> xx <ITEM Home</A></LI>"},
    {"<ITEM Home|a.html|>", false, "", "<LI><A HREF=\"a.html\"></A></LI>"},
    {"<ITEM Home,|a.html>", false, "", "<LI><A HREF=\"\">Home</A></LI>"},
    {"<ITEM Home,|a.html>", true, "f", "<LI><A HREF=\"\" TARGET=\"f\">Home</A></LI>"},
    {"<ITEM,Home x|a|>", false, "", "<LI><A HREF=\"a\"></A></LI>"},
    {"<ITEM,|a|>", false, "", "<LI><A HREF=\"a\"><ITEM</A></LI>"},
    {"<ITEM Say \"hi\" <b>,|a\"b.html|>", false, "",
     "<LI><A HREF=\"a\"b.html\">Say \"hi\" <b></A></LI>"},
    // Menus: a heading only for an address of exactly "*".
    {"<MENU Products,|*|>", false, "", "<BR><FONT SIZE=+2>Products</FONT><UL>"},
    {"<MENU Products,|*|>", true, "f", "<BR><FONT SIZE=+2>Products</FONT><UL>"},
    {"<MENU Products,| *|>", false, "",
     "<LI><FONT SIZE=+2><A HREF=\" *\">Products</A></FONT></LI>"},
    {"<MENU Products,|**|>", false, "",
     "<LI><FONT SIZE=+2><A HREF=\"**\">Products</A></FONT></LI>"},
    {"<MENU Prices,|p.html|>", true, "f",
     "<LI><FONT SIZE=+2><A HREF=\"p.html\" TARGET=\"f\">Prices</A></FONT></LI>"},
    {"<MENU Prices,>", false, "", "<LI><FONT SIZE=+2><A HREF=\"\">Prices</A></FONT></LI>"},
    // The end of a branch wins over whatever came before it.
    {"</MENU>", false, "", "</UL>"},
    {"<MENU a,|*|></MENU>", false, "", "</UL>"},
    {"<ITEM a,|x|> </MENU>", true, "f", "</UL>"},
    // Show lines.
    {"<SHOW URL=news.html|Latest news>", false, "",
     "<LI><A HREF=\"news.html\">Latest news</A></LI>"},
    {"<SHOW URL=news.html|Latest news>", true, "f",
     "<LI><A HREF=\"news.html\" TARGET=\"f\">Latest news</A></LI>"},
    {"<SHOW |a=b>", false, "", "<LI><A HREF=\"\">a=b</A></LI>"},
    {"<SHOW news>", false, "", "<LI><A HREF=\"\"><SHOW news</A></LI>"},
    {"<SHOW =a|b", false, "", "<LI><A HREF=\"a\"></A></LI>"},
    // Steps share the working copy and the accumulators.
    {"<ITEM <SHOW=s|L,|x|>", false, "", "<LI><A HREF=\"L,sL,\"><SHOW=s|Lx|</A></LI>"},
    {"<ITEM a,<ME|NU |x|", false, "", "<LI><FONT SIZE=+2><A HREF=\"NU x\">aa</A></FONT></LI>"},
    {"<MENU a,</|MENU>|x|", false, "", "</UL>"},
    // A bar removed six bytes after a '<' completes the longest marker.
    {"<ITEM a,</MENU|>|x|", false, "", "</UL>"},
    {"<MENU a,<|SHOW=s|L>|x|", false, "", "<LI><A HREF=\"SHOW=ss\">aL</A></LI>"},
    {"<ITEM a,|x|><SHOW=s|L>", false, "", "<LI><A HREF=\"x\">a</A></LI>"},
    {"<ITEM a,|x|</MENU>", false, "", "</UL>"},
    {"<ITEM a,|x| <MENU b,|*|>", false, "",
     "<LI><FONT SIZE=+2><A HREF=\"x <MENU b,\">aa</A></FONT></LI>"},
};

TEST(ConvertLine, ConvertsEachLineForm) {
    for (const Case& c : kCases) {
        TargetFrame = c.frame;
        EXPECT_EQ(ConvertLine(c.line, c.withTarget), c.expected)
            << "line: " << c.line << " target: " << c.withTarget;
    }
    TargetFrame.clear();
}

TEST(ConvertLine, IgnoresFrameNameWhenTargetIsOff) {
    TargetFrame = "elsewhere";
    EXPECT_EQ(ConvertLine("<ITEM Home,|index.html|>", false),
              "<LI><A HREF=\"index.html\">Home</A></LI>");
    TargetFrame.clear();
}

TEST(ConvertLine, KeepsNonAsciiBytesUnchanged) {
    const std::string line = "<ITEM Gr\xFC\xDF"
                             "e,|\xE4.html|>";
    EXPECT_EQ(ConvertLine(line, false), "<LI><A HREF=\"\xE4.html\">Gr\xFC\xDF"
                                        "e</A></LI>");
}

TEST(AppendConvertedLine, AgreesWithTheStepwiseForm) {
    // Lines near the forms the shortcuts take, with the markers, blanks, commas and bars
    // in every order, scanned at every level this processor has.
    const std::string pieces[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW", " ", ",", "|",
                                  "=",     ">",     "*",       "ab",    "<", "<|"};
    for (const ScanLevel level : ScanLevelsHere()) {
        ConvertScratch scratch;
        scratch.level = level;
        auto check = [&](const std::string& line) {
            for (bool withTarget : {false, true}) {
                std::string fast;
                std::string stepwise;
                AppendConvertedLine(fast, line, withTarget, "f", scratch);
                testing::AppendConvertedLineStepwise(stepwise, line, withTarget, "f");
                ASSERT_EQ(fast, stepwise) << "line: " << line << ", level " << int(level);
            }
        };
        for (const auto& a : pieces) {
            for (const auto& b : pieces) {
                for (const auto& c : pieces) {
                    for (const auto& d : pieces) {
                        check(a + b + c + d);
                        check(a + " x," + b + c + "|" + d);
                    }
                }
            }
        }
        for (const Case& c : kCases) {
            check(c.line);
        }
    }
}

// The HTML of a line from its parts as ranges, as a long line is written.
std::string RangedHtml(const RangedParts& parts, std::string_view line, bool withTarget) {
    std::string html;
    auto copy = [&](const RangedParts::Ranges& ranges) {
        for (std::size_t i = 0; i < ranges.count; ++i) {
            html += line.substr(ranges.ranges[i].at, ranges.ranges[i].size);
        }
    };
    PutLineHtml<false>(
        parts.form, [&](const FixedPiece& piece) { html += piece.view(); },
        [&] { copy(parts.label); }, [&] { copy(parts.address); },
        [&] { AppendAfterAddress(html, withTarget, "f"); });
    return html;
}

// A line fed in pieces of every size, down to none, gives as ranges what the step-by-step
// form gives for it whole, with the few bytes it asks for read only from within it.
TEST(LineRangeParser, AgreesWithTheStepwiseFormInAnyPieces) {
    // With the halves of markers that removing a bar joins.
    const std::string pieces[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW", " ",     ",",
                                  "|",     "=",     ">",       "*",     "ab",    "<",
                                  "<|",    "x",     "ITEM",    "MENU>", "/MENU", "SHOW"};
    for (const ScanLevel level : ScanLevelsHere()) {
        std::mt19937 random(23);
        for (int round = 0; round < 20000; ++round) {
            std::string line;
            const int count = static_cast<int>(random() % 14);
            for (int i = 0; i < count; ++i) {
                line += pieces[random() % std::size(pieces)];
                if (random() % 8 == 0) {
                    line += std::string(random() % 150, 'y'); // pieces blocks apart
                }
            }
            LineRangeParser parser(level);
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t n = std::min<std::size_t>(line.size() - at, random() % 70);
                parser.feed(std::string_view(line).substr(at, n));
                at += n;
            }
            const RangedParts parts =
                parser.finish([&](std::uint64_t at, std::size_t size, char* to) {
                    ASSERT_LE(at + size, line.size());
                    line.copy(to, size, at);
                });
            const bool withTarget = round % 2 == 0;
            std::string stepwise;
            testing::AppendConvertedLineStepwise(stepwise, line, withTarget, "f");
            ASSERT_EQ(RangedHtml(parts, line, withTarget), stepwise)
                << "line: " << ::testing::PrintToString(line) << ", level " << int(level);
        }
        // The hand-picked lines, a byte at a time.
        for (const Case& c : kCases) {
            LineRangeParser parser(level);
            const std::string_view line = c.line;
            for (std::size_t at = 0; at < line.size(); ++at) {
                parser.feed(line.substr(at, 1));
            }
            const RangedParts parts = parser.finish(
                [&](std::uint64_t at, std::size_t size, char* to) { line.copy(to, size, at); });
            std::string stepwise;
            testing::AppendConvertedLineStepwise(stepwise, line, c.withTarget, "f");
            EXPECT_EQ(RangedHtml(parts, line, c.withTarget), stepwise) << c.line;
        }
    }
}

// What the one-pass conversion of text must give: the step-by-step form's HTML for each
// of the lines it splits into, each followed by CR LF.
std::string StepwiseLines(const std::string& text, bool withTarget,
                          const std::string& frame = "f") {
    std::string expected;
    for (const std::string& line : testing::SplitLinesBytewise(text)) {
        testing::AppendConvertedLineStepwise(expected, line, withTarget, frame);
        expected += "\r\n";
    }
    return expected;
}

// Whole texts converted in one pass give, line for line, what the step-by-step form gives
// for the lines they split into, at every alignment of the lines, with every break and
// at every scan level.
TEST(AppendConvertedLines, AgreesWithTheStepwiseFormLineForLine) {
    const std::string pieces[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW", " ",  ",",  "|",  "=",
                                  ">",     "*",     "ab",      "<",     "<|", "\r", "\n", "\r\n"};
    for (const ScanLevel level : ScanLevelsHere()) {
        std::mt19937 random(19);
        ConvertScratch scratch;
        scratch.level = level;
        for (int round = 0; round < 20000; ++round) {
            std::string text(random() % 24, 'x'); // shifts the lines against the blocks
            const int count = static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i) {
                text += pieces[random() % std::size(pieces)];
            }
            const bool withTarget = round % 2 == 0;
            ByteBuffer onePass;
            AppendConvertedLines(onePass, text, withTarget, "f", scratch);
            ASSERT_EQ(onePass.view(), StepwiseLines(text, withTarget))
                << "text: " << ::testing::PrintToString(text) << ", level " << int(level);
        }
    }
}

// A text's last line of every length about the 64 bytes classified from its start, in
// every form and with every break, converted where memory ends right after the text: a
// read past its end crashes, and one into the bytes after a text would change the page.
TEST(AppendConvertedLines, ReadsNothingPastTheTextsEnd) {
    const std::string forms[] = {"<ITEM a,|b|>", "<MENU h,|*|>", "</MENU>", "<SHOW URL=u|l>",
                                 "<ITEM a b,|",  "x <ITEM y,|z", "<SHOW=|", "ab"};
    const std::string breaks[] = {"", "\r", "\n", "\r\n", "\r\n<ITEM q,|r|>"};
    testing::GuardedBytes memory(512);
    for (const ScanLevel level : ScanLevelsHere()) {
        ConvertScratch scratch;
        scratch.level = level;
        for (const std::string& form : forms) {
            for (std::size_t length = form.size(); length <= 140; ++length) {
                for (const std::string& end : breaks) {
                    // The form with blanks before its end, so that its pieces reach it.
                    std::string line = form;
                    line.insert(line.size() - 1, length - form.size(), ' ');
                    const std::string text = "<ITEM p,|o|>\r\n" + line + end;
                    ByteBuffer out;
                    AppendConvertedLines(out, memory.place(text), true, "f", scratch);
                    ASSERT_EQ(out.view(), StepwiseLines(text, true))
                        << "line of " << length << " bytes: " << ::testing::PrintToString(text)
                        << ", level " << int(level);
                }
            }
        }
    }
}

// Texts of many KiB, whose lines cross the windows of masks the converter keeps, among
// them lines longer than a window and pieces that start in one and end in another.
TEST(AppendConvertedLines, AgreesWithTheStepwiseFormAcrossWindows) {
    const std::string shortPieces[] = {
        "<ITEM a b,|x.htm|y|>\r\n", "<MENU Top,|*|>\n", "</MENU>\r", "<SHOW URL=n.htm|News>\r\n",
        std::string(70, 'x'),       "<IT|EM <ITEM q,|", "=<SHOW|>"};
    const std::string longPieces[] = {std::string(5000, ' '), std::string(9000, ','),
                                      std::string(4100, 'y') + "|"};
    for (const ScanLevel level : ScanLevelsHere()) {
        std::mt19937 random(7);
        ConvertScratch scratch;
        scratch.level = level;
        for (int round = 0; round < 60; ++round) {
            std::string text(random() % 64, 'x');
            const int count = static_cast<int>(random() % 400);
            for (int i = 0; i < count; ++i) {
                text += random() % 20 == 0 ? longPieces[random() % std::size(longPieces)]
                                           : shortPieces[random() % std::size(shortPieces)];
            }
            const bool withTarget = round % 2 == 0;
            ByteBuffer onePass;
            AppendConvertedLines(onePass, text, withTarget, "f", scratch);
            ASSERT_EQ(onePass.view(), StepwiseLines(text, withTarget))
                << "round " << round << ", level " << int(level);
        }
    }
}

// Every line's parts and start as the one pass reads them, against each line split
// off on its own and parsed alone, on texts whose lines cross the windows of masks.
TEST(ParseDataLines, AgreesWithEachLineParsedAlone) {
    const std::string pieces[] = {"<ITEM a b,|x.htm|y|>\r\n",
                                  "<MENU Top,|*|>\n",
                                  "</MENU>\r",
                                  "<SHOW URL=n.htm|News>\r\n",
                                  std::string(70, 'x'),
                                  "<IT|EM <ITEM q,|",
                                  "=<SHOW|>",
                                  "\r\n",
                                  "\n\r",
                                  std::string(5000, ','),
                                  "<ITEM <SHOW=s|L,|x|>\n"};
    const auto shown = [](LineParts parts) {
        return std::to_string(static_cast<int>(parts.form)) + " [" + std::string(parts.label) +
               "] [" + std::string(parts.address) + "]";
    };
    for (const ScanLevel level : ScanLevelsHere()) {
        std::mt19937 random(11);
        ConvertScratch scratch;
        scratch.level = level;
        for (int round = 0; round < 300; ++round) {
            std::string text(random() % 64, 'x');
            const int count = static_cast<int>(random() % 300);
            for (int i = 0; i < count; ++i) {
                const std::size_t piece = random() % std::size(pieces);
                text += piece == 9 && random() % 10 != 0 ? pieces[0] : pieces[piece];
            }
            std::vector<std::string> alone;
            ConvertScratch own;
            LineSplitter splitter;
            auto take = [&](std::string_view line) {
                const std::size_t at =
                    line.data() >= text.data() && line.data() <= text.data() + text.size()
                        ? static_cast<std::size_t>(line.data() - text.data())
                        : text.size() - line.size();
                alone.push_back(std::to_string(at) + ": " + shown(ParseDataLine(line, own)));
            };
            splitter.feed(text, take);
            splitter.finish(take);
            std::vector<std::string> onePass;
            ParseDataLines(text, scratch, [&](const LineParts& parts, std::size_t at) {
                onePass.push_back(std::to_string(at) + ": " + shown(parts));
            });
            ASSERT_EQ(onePass, alone) << "round " << round << ", level " << int(level);
        }
    }
}

// Short lines whose label and address overlap, so that their HTML holds more than the
// line's bytes twice over, each with room only for what it writes: with a long frame
// name, room made for the line alone ends where the buffer's memory ends, and with many
// such lines in a row, room made for a stretch of lines runs out before its last.
// Writing past the room shows under the sanitizers, and as a wrong page or a crash
// without them.
TEST(AppendConvertedLines, WritesShortLinesWithOverlappingPiecesWithinTheirRoom) {
    const std::string overlapping = " |<MENU" + std::string(54, 'a') + ",|"; // 63 bytes
    auto times = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    struct Run {
        std::string text;
        bool withTarget;
        std::string frame;
    };
    const Run runs[] = {
        {overlapping, true, std::string(65400, 'F')},
        {" |<MENU" + std::string(47, 'a') + ",|", true, std::string(65400, 'F')}, // 56 bytes
        {times(overlapping + "\n", 56), true, std::string(1000, 'F')},
        {times("<ITEM a,|b|>\n", 3) + times(overlapping + "\n", 392), false, ""},
        {times(overlapping + "\r\n", 3000), false, ""},
    };
    for (const ScanLevel level : ScanLevelsHere()) {
        ConvertScratch scratch;
        scratch.level = level;
        for (const Run& run : runs) {
            ByteBuffer out;
            AppendConvertedLines(out, run.text, run.withTarget, run.frame, scratch);
            ASSERT_EQ(out.view(), StepwiseLines(run.text, run.withTarget, run.frame))
                << run.text.size() << " bytes, level " << int(level);
        }
    }
}

TEST(AppendConvertedLine, GivesTheSameResultWithReusedBuffers) {
    ConvertScratch scratch;
    for (const Case& c : kCases) {
        std::string out = "prefix";
        AppendConvertedLine(out, c.line, c.withTarget, c.frame, scratch);
        EXPECT_EQ(out, std::string("prefix") + c.expected) << c.line;
    }
}

} // namespace
} // namespace tarvanel
