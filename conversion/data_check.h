// DataChecker: finds the lines of a data file that the page would render otherwise than
// their entries mean, and the lines that say something other than their author meant,
// such as lines that match no marker or branches that are never closed.
#pragma once

#include "check_rules.h"
#include "file_io.h"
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

// One finding: its rule, its text, and the bytes of its line it is about.
struct Finding {
    Rule rule;
    std::string_view message;
    std::size_t line;      // 1-based; 0 for the page as a whole (its header, footer or encoding)
    std::size_t column;    // 1-based byte column of the piece's first byte; 0 with line 0
    std::size_t endColumn; // the column just after the piece; column itself for a point
};

// How the checker reads the data: so many bytes at a time, and how a line longer than
// longLine is kept: only the bytes within keepAround of those its findings can depend
// on, where more than dropAtLeast plain bytes could be left out, so that a line of any
// length takes little memory. Tests make them small.
struct CheckReading {
    std::size_t portion = std::size_t{1} << 17;
    std::size_t longLine = std::size_t{1} << 20;
    std::size_t keepAround = 40;
    std::size_t dropAtLeast = 4096;
};

// Each finding is handed over as it is made. A line's findings are handed over once the
// page's encoding is known, which takes the page's first kCharsetPrescanBytes, so that
// a file with many findings costs no memory for them.
class DataChecker {
  public:
    using Report = std::function<void(const Finding& finding)>;
    DataChecker(const CheckedPage& page, Report report);

    // The data file's first bytes (any number), before its first line: they tell a file
    // saved as UTF-16.
    void start(std::string_view firstBytes);
    // Feed every line of the file in order.
    void line(std::string_view text);
    // Reports a NUL byte on line (1-based) that ends the text, and how many bytes
    // after it are ignored.
    void nul(std::size_t line, std::uint64_t ignoredBytes);
    // Reports what is still held back and the heading menus still open at the end.
    void finish();
    // How many lines have been fed.
    std::size_t lines() const { return lineNumber_; }
    // Whether the page's encoding is known, which the first bytes of the page decide.
    bool encodingKnown() const { return encoding_.has_value(); }

    // Where the bytes of a line that is kept only in part stand in the line: from kept
    // offset kept on, at original offset original on.
    struct Segment {
        std::size_t kept;
        std::size_t original;
    };
    // Feeds a line kept only in part: text holds its bytes that its findings can depend
    // on, segments (the first from offset 0) where they stand, length its whole length.
    void line(std::string_view text, const std::vector<Segment>& segments, std::size_t length);

  private:
    friend class CheckReader;
    // The columns of a line kept only in part; none for a whole line.
    struct ColumnMap {
        std::vector<Segment> segments;
        std::size_t keptLength = 0;
        std::size_t length = 0;
        // The line's column of a 1-based column of its kept bytes; the one after the
        // last kept byte is the one after the line.
        std::size_t column(std::size_t kept) const;
    };
    // A piece of a line's HTML whose bytes a browser decodes: label, address or target.
    struct Piece {
        Msg name; // what a finding about it calls it
        std::string_view bytes;
        std::size_t column; // where it starts in its line; 0 for the frame name
        bool inLine;        // offsets within it count as columns from column on
    };
    // A finding of a line as it is made, before it is handed over.
    struct Pending {
        Rule rule;
        std::size_t column;
        std::size_t endColumn;
        std::string message;
    };
    // A line's findings while the page's encoding is not yet known, with its own copy of
    // its pieces.
    struct Held {
        std::size_t line;
        std::vector<Pending> findings;
        std::vector<std::pair<Piece, std::string>> pieces;
        std::optional<ColumnMap> map;
    };
    // The finding about an encoding, where its piece's bytes show otherwise.
    struct EncodingFinding {
        Rule rule;
        std::string message;
        std::size_t offset; // of its first byte that shows otherwise in the piece
        std::size_t length;
    };
    void decide();
    void judge(std::string_view text, const ColumnMap* map);
    void report(std::size_t line, const std::vector<Pending>& findings,
                const std::vector<Piece>& pieces, const ColumnMap* map);
    // Whether a line of this form, written as its marker wants and holding nothing a
    // browser reads otherwise, draws no finding of its own here; then quiet() takes it.
    bool quietAllowed(LineForm form) const;
    // Takes such a line: counts it and keeps the menus' and headings' state.
    void quiet(LineForm form, unsigned marker);
    // The menus' and headings' state for an entry, a large entry that may be meant as
    // a heading, and a heading.
    void entry(LineForm form, unsigned kinds);
    // The finding about bytes of what (a text of the table, with number where it takes
    // one) under the page's encoding; none when browsers show them as they are.
    std::optional<EncodingFinding> encodingFinding(Msg what, std::string_view number,
                                                   std::string_view bytes) const;
    // Judges which menus with an address were meant as headings, at a </MENU> with depth
    // open headings before it.
    void menuEnd(std::size_t depth);

    const CheckedPage& page_;
    Report report_;
    Language language_; // of the findings
    std::size_t lineNumber_ = 0;
    std::vector<std::size_t> openHeadings_;
    // A menu with an address, the last at its depth of open headings, that a </MENU> at
    // that depth would close if it were a heading: its line, and how many entries came
    // before it.
    struct MaybeHeading {
        std::size_t line = 0;
        std::size_t entriesBefore = 0;
    };
    std::vector<MaybeHeading> maybeHeadings_; // by depth; line 0 where there is none
    // Such menus with entries whose </MENU> closed the enclosing heading instead: the
    // menu's line and the </MENU>'s, the latest last, for a </MENU> that closes nothing.
    std::vector<std::pair<std::size_t, std::size_t>> suspects_;
    std::size_t entries_ = 0;
    bool utf16_ = false; // the data is UTF-16: its lines say nothing of their own
    ConvertScratch scratch_;
    ConvertScratch fromMarker_;
    bool targetSeen_ = false; // the first link, which carries the target, was checked
    // The page's first bytes, until its encoding is known.
    std::string prefix_;
    std::optional<PageEncoding> encoding_;
    std::vector<Held> held_;
    std::vector<Pending> findings_; // the line's, while it is judged
    std::vector<Piece> pieces_;
    std::vector<std::size_t> openings_; // where the line's '<' stand
    std::vector<std::size_t> markers_;  // where its markers stand
};

// Checks the data in file, line by line as the page reads it, with checker; calls
// beforeRead before every read of it, so that findings so far can be shown. A NUL byte,
// which ends the text, is reported with what follows it. Throws FileError as reading does.
void CheckData(InputFile& file, DataChecker& checker, const std::function<void()>& beforeRead);
// The same for data that read(buffer, size) gives, 0 at its end, read as reading says.
using DataReader = std::function<std::size_t(char* buffer, std::size_t size)>;
void CheckData(const DataReader& read, DataChecker& checker,
               const std::function<void()>& beforeRead, const CheckReading& reading);

} // namespace tarvanel
