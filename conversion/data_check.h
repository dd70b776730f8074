// DataChecker: finds the lines of a data file that the page would render badly, such
// as lines that match no marker or branches that are never closed.
#pragma once

#include "line_converter.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

struct Finding {
    std::size_t line; // 1-based
    std::string message;
};

class DataChecker {
  public:
    // Feed every line of the file in order.
    void line(std::string_view text);
    // The findings in line order, including the heading menus still open at the end.
    std::vector<Finding> finish();

  private:
    std::size_t lineNumber_ = 0;
    std::vector<std::size_t> openHeadings_;
    std::vector<Finding> findings_;
    ConvertScratch scratch_;
    std::string converted_;
};

} // namespace tarvanel
