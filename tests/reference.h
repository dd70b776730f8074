// In-memory forms of the splitter and of the page, for holding the library's streamed
// work against in tests and fuzzing.
#pragma once

#include "line_converter.h"
#include "line_list.h"
#include "page_builder.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvanel::testing {

// A copy of the lines of a list, one string each.
inline std::vector<std::string> LinesOf(const LineList& list) {
    return {list.begin(), list.end()};
}

// The same lines as feeding text to a LineSplitter in one piece.
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto take = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed(text, take);
    splitter.finish(take);
    return lines;
}

// The lines of text by the line-break rules, read a byte at a time with no scan of the
// library's: CR LF is one break, any other CR or LF ends a line, a NUL ends the text,
// and a final break adds no empty line.
inline std::vector<std::string> SplitLinesBytewise(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false; // a line has begun that no break has ended
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// The page's lines for the lines of a data file, assembled in memory.
inline std::vector<std::string> AssemblePage(const std::vector<std::string>& dataLines,
                                             const PageParts& parts) {
    std::vector<std::string> page(parts.header.begin(), parts.header.end());
    page.emplace_back("<UL>");
    ConvertScratch scratch;
    for (const std::string& line : dataLines) {
        std::string html;
        AppendConvertedLine(html, line, parts.withTarget, parts.frame, scratch);
        page.push_back(std::move(html));
    }
    page.emplace_back("</UL>");
    page.insert(page.end(), parts.footer.begin(), parts.footer.end());
    return page;
}

} // namespace tarvanel::testing
