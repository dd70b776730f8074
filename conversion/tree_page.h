// The tree page: the data's heading menus as branches that fold and unfold without
// script (<details>), in an HTML5 document written in UTF-8, every label, address and
// frame name escaped so that the page shows the text the data holds. A page of its
// own beside the list page, which it leaves as it is.
#pragma once

#include "byte_buffer.h"
#include "line_converter.h"
#include "line_list.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvanel {

// How the data's bytes are read: as UTF-8 where the whole data is valid UTF-8 and as
// Windows-1252 otherwise, or as one of them whatever the data holds.
enum class DataEncoding { Detect, Utf8, Windows1252 };

// The encoding named by a label as --encoding takes it ("utf-8", "windows-1252",
// "cp1252", "latin1", letter case ignored); none for any other.
std::optional<DataEncoding> DataEncodingNamed(std::string_view label);

// Whether bytes are valid UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Which branches the page shows open.
enum class OpenBranches {
    None, // every branch folded
    All,  // every branch unfolded
    Path, // the branches on the way to every link to openAddress
};

struct TreePageOptions {
    DataEncoding encoding = DataEncoding::Detect;
    OpenBranches open = OpenBranches::None;
    std::string openAddress;          // UTF-8, compared with the addresses as the page shows them
    std::optional<std::string> frame; // UTF-8; set: every link opens in this frame
};

// The header and footer the tree page gets unless others are named: an HTML5 document
// in UTF-8 with a title and a small style sheet of its own; lang is the page's language.
LineList TreePageHeader(std::string_view lang);
LineList TreePageFooter();

// The heading lines (by their byte offset in the data) whose branches the page shows
// open, found by a pass over the whole data before the page is written.
class TreeScan {
  public:
    explicit TreeScan(const TreePageOptions& options);
    // Feed every portion of whole lines in order, as PortionReader hands them over.
    void portion(std::string_view bytes);
    // The encoding the data is read in, and the headings to open (sorted), once every
    // portion is fed.
    DataEncoding encoding() const;
    std::vector<std::uint64_t> openHeadings();

  private:
    // Closes the innermost open heading as read in encoding e.
    void close(int e);

    const TreePageOptions& options_;
    bool utf8_ = true;
    std::uint64_t offset_ = 0; // of the next portion
    // The headings open at this point of the data, and whether a link to the address
    // lies within each: [0] as UTF-8, [1] as Windows-1252.
    struct Open {
        std::uint64_t at;
        bool onPath;
    };
    std::vector<Open> stack_[2];
    std::vector<std::uint64_t> onPath_[2];
    // The address asked for, as the data would hold it in UTF-8 and in Windows-1252;
    // none where Windows-1252 lacks one of its characters.
    std::optional<std::string> wanted_[2];
    ConvertScratch scratch_;
    std::string stripped_;
};

// A portion's HTML as a thread converts it, before it is known how many branches are
// open where the portion starts.
struct TreePortion {
    std::string html;
    // Where the ends of menus stand in html that close a branch opened before the
    // portion, innermost first: the first n of them close the n branches open at its
    // start, and the rest close nothing.
    std::vector<std::pair<std::size_t, std::size_t>> outerEnds;
    std::int64_t depthChange = 0; // branches opened less those closed within it
    // The converting thread's own working buffers.
    ConvertScratch scratch;
    std::string stripped;
    std::string label; // an entry's accessible name
};

// Writes the tree's lines: the <nav> and its list, a branch for each heading menu, a link
// for each item, show entry and large item. An end of a menu where no heading is open
// closes nothing, and the branches still open at the end are closed.
class TreeWriter {
  public:
    // encoding is Utf8 or Windows1252; openHeadings as TreeScan found them (sorted).
    TreeWriter(const TreePageOptions& options, DataEncoding encoding,
               std::vector<std::uint64_t> openHeadings);
    // The <nav> and its list's opening.
    void begin(std::string& out) const;
    // Converts a portion of whole lines that starts at byte offset at of the data. Any
    // number of threads may convert portions at once, each into its own TreePortion.
    void convert(std::uint64_t at, std::string_view bytes, TreePortion& portion) const;
    // Hands the HTML of the next portion in the data's order to write, without its ends
    // that close nothing.
    void write(const TreePortion& portion, const std::function<void(std::string_view)>& write);
    // Converts the next portion and appends its HTML to out, on one thread.
    void portion(std::string& out, std::string_view bytes);
    // Closes what is still open, then the list and the <nav>.
    void end(std::string& out);

  private:
    void line(TreePortion& portion, const LineParts& parts, std::uint64_t at, std::int64_t& depth,
              std::int64_t& lowest) const;
    void link(TreePortion& portion, const LineParts& parts, bool large) const;

    const TreePageOptions& options_;
    DataEncoding encoding_;
    std::vector<std::uint64_t> openHeadings_;
    std::string target_; // the target attribute, escaped, or empty
    std::string untitled_;
    std::optional<std::string> wanted_; // the address of the current page, as data bytes
    std::uint64_t offset_ = 0;          // of the next portion that portion() converts
    std::uint64_t depth_ = 0;           // branches open after the portions written
    TreePortion single_;                // portion()'s
};

// Converts the data that read gives (a source's read: up to size bytes, 0 at its end) in
// portions of whole lines on up to four threads, and hands the tree's HTML to write in
// order, from the <nav> to its end.
void WriteTree(const std::function<std::size_t(char*, std::size_t)>& read,
               const std::function<void(std::string_view)>& write, TreeWriter& writer);

// Appends bytes, read in encoding (Utf8 or Windows1252), to out as HTML text that shows
// them: &, <, >, and " as references, control characters as their pictures (U+2400 on),
// and what a page may not hold (C1 controls, noncharacters) as U+FFFD.
void AppendTreeText(std::string& out, std::string_view bytes, DataEncoding encoding);
// An address as a browser takes it: without the blanks and control characters around
// it and the tabs and line breaks in it; a view of bytes, or of spare where it had to
// leave out bytes within.
std::string_view StrippedAddress(std::string_view bytes, std::string& spare);
// Appends a stripped address as an href's value that leads where the address leads: read
// in encoding, with every character that a URL may not hold as it stands percent-encoded
// (as UTF-8; a byte that is not UTF-8 as itself), and & as a reference.
void AppendTreeAddress(std::string& out, std::string_view address, DataEncoding encoding);
// UTF-8 text as bytes of encoding (Utf8 or Windows1252); none where that lacks one of its
// characters.
std::optional<std::string> EncodeText(std::string_view utf8, DataEncoding encoding);

} // namespace tarvanel
