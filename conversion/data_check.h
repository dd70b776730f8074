// DataChecker: finds the lines of a data file that the page would render badly, such
// as lines that match no marker or branches that are never closed.
#pragma once

#include "line_converter.h"
#include "line_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// Each finding is handed over as soon as it is made, with its 1-based line number,
// so that a file with many findings costs no memory for them.
class DataChecker {
  public:
    using Report = std::function<void(std::size_t line, std::string_view message)>;
    explicit DataChecker(Report report) : report_(std::move(report)) {}

    // The header and footer the page gets, before the first line: whether the header
    // declares a charset, and whether the header or footer holds UTF-8 text.
    void page(const LineList& header, const LineList& footer);
    // Feed every line of the file in order; the line's findings are reported at once.
    void line(std::string_view text);
    // Reports a NUL byte on line (1-based) that ends the text, and how many bytes
    // after it are ignored.
    void nul(std::size_t line, std::uint64_t ignoredBytes);
    // Reports the heading menus still open at the end, in line order.
    void finish();
    // How many lines have been fed.
    std::size_t lines() const { return lineNumber_; }

  private:
    Report report_;
    std::size_t lineNumber_ = 0;
    std::vector<std::size_t> openHeadings_;
    ConvertScratch scratch_;
    bool charsetDeclared_ = true; // unless page() says otherwise
    bool utf8InFrame_ = false;
    bool utf8Reported_ = false;
};

} // namespace tarvanel
