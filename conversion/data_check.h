// DataChecker: finds the lines of a data file that the page would render otherwise than
// their entries mean, and the lines that say something other than their author meant,
// such as lines that match no marker or branches that are never closed.
#pragma once

#include "line_converter.h"
#include "line_list.h"
#include "messages.h"
#include "page_encoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvanel {

// What the page is made of besides the data lines.
struct CheckedPage {
    const LineList& header;
    const LineList& footer;
    std::optional<std::string_view> frame; // set: every link gets this target frame
};

// Each finding is handed over with its 1-based line number, 0 for one about the page as
// a whole (its header, footer or encoding). A line's findings are handed over once the
// page's encoding is known, which takes the page's first kCharsetPrescanBytes, so that
// a file with many findings costs no memory for them.
class DataChecker {
  public:
    using Report = std::function<void(std::size_t line, std::string_view message)>;
    DataChecker(const CheckedPage& page, Report report);

    // Feed every line of the file in order.
    void line(std::string_view text);
    // Reports a NUL byte on line (1-based) that ends the text, and how many bytes
    // after it are ignored.
    void nul(std::size_t line, std::uint64_t ignoredBytes);
    // Reports what is still held back and the heading menus still open at the end.
    void finish();
    // How many lines have been fed.
    std::size_t lines() const { return lineNumber_; }

  private:
    // A piece of a line's HTML whose bytes a browser decodes: label, address or target.
    struct Piece {
        Msg name; // what a finding about it calls it
        std::string_view bytes;
    };
    // A line's findings while the page's encoding is not yet known, with its own copy of
    // its pieces.
    struct Held {
        std::size_t line;
        std::vector<std::string> findings;
        std::vector<std::pair<Msg, std::string>> pieces;
    };
    void decide();
    void report(std::size_t line, const std::vector<std::string>& findings,
                const std::vector<Piece>& pieces);
    // The finding about bytes of what (a text of the table, with number where it takes
    // one) under the page's encoding; empty when browsers show them as they are.
    std::string encodingFinding(Msg what, std::string_view number, std::string_view bytes) const;

    const CheckedPage& page_;
    Report report_;
    Language language_; // of the findings
    std::size_t lineNumber_ = 0;
    std::vector<std::size_t> openHeadings_;
    ConvertScratch scratch_;
    ConvertScratch fromMarker_;
    bool targetSeen_ = false; // the first link, which carries the target, was checked
    // The page's first bytes, until its encoding is known.
    std::string prefix_;
    std::optional<PageEncoding> encoding_;
    std::vector<Held> held_;
    std::vector<std::string> findings_; // the line's, while it is judged
    std::vector<Piece> pieces_;
    std::vector<std::size_t> openings_; // where the line's '<' stand
    std::vector<std::size_t> markers_;  // where its markers stand
};

} // namespace tarvanel
