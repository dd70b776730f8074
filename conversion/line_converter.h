// ConvertLine: turns one line of a TreeNav data file into at most one line of HTML
// for the navigation list. It never fails; malformed lines give empty or partial
// labels and addresses.
#pragma once

#include "byte_buffer.h"
#include "byte_classifier.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// Buffers that one converter call works in; reusing them across calls spares the
// allocations when many lines are converted. level says how the bytes are scanned.
struct ConvertScratch {
    std::string work;
    std::string label;
    std::string address;
    std::string afterAddress;
    std::vector<std::uint64_t> rows;
    std::vector<std::uint32_t> breaks;
    ScanLevel level = BestScanLevel();
};

// Appends the HTML for line to out (nothing when the line matches no marker), with
// frame as the target frame when withTarget is set.
void AppendConvertedLine(std::string& out, std::string_view line, bool withTarget,
                         std::string_view frame, ConvertScratch& scratch);

// Appends the HTML of every line of text, each followed by CR LF, in one pass over its
// bytes, to a buffer whose new room is not initialised first. The lines are split as a
// data file's are: CR LF is one break, any other CR or LF ends a line by itself, and a
// final break adds no empty line. text holds no NUL.
void AppendConvertedLines(ByteBuffer& out, std::string_view text, bool withTarget,
                          std::string_view frame, ConvertScratch& scratch);

// What a data line converts to: its form, and for links and headings its label and
// address, which view the line or scratch.
enum class LineForm { None, Item, LargeItem, Heading, MenuEnd };
struct LineParts {
    LineForm form = LineForm::None;
    std::string_view label;
    std::string_view address;
};
LineParts ParseDataLine(std::string_view line, ConvertScratch& scratch);
// The same for a line whose masks its caller searches as well.
LineParts ParseDataLine(ClassifiedText& line, ConvertScratch& scratch);

// Parses every line of text, split as AppendConvertedLines splits it, in the same pass
// over its bytes, and calls take(parts, start) for each with the index of its first
// byte; parts may view scratch until the next call. text holds no NUL.
void ParseDataLines(std::string_view text, ConvertScratch& scratch,
                    const std::function<void(const LineParts&, std::size_t)>& take);

// The markers, as bits.
inline constexpr unsigned kItemMarker = 1, kMenuMarker = 2, kMenuEndMarker = 4, kShowMarker = 8;
// The marker that starts at index at of text, where a '<' stands; 0 for none.
unsigned MarkerAt(std::string_view text, std::size_t at);

// Appends the HTML for a line's parts, as AppendConvertedLine does.
void AppendHtml(std::string& out, const LineParts& parts, bool withTarget, std::string_view frame);

// A line's HTML as the line's own bytes: its form and its label and address as ranges of
// the line (from its first byte), for a line too long to hold. Removing a bar may split
// a piece of the label or the address, so each is a few ranges.
struct LineRange {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
};
struct RangedParts {
    static constexpr std::size_t kMost = 6; // a piece from each step, split by two bars
    struct Ranges {
        LineRange ranges[kMost];
        std::size_t count = 0;
        std::uint64_t size() const;
        void add(LineRange range);
    };
    LineForm form = LineForm::None;
    Ranges label;
    Ranges address;
};

// Reads a line as it streams by, piece after piece, and then gives its parts as ranges,
// exactly as ParseDataLine would give them for the whole line held at once. Only a few
// bytes are read again: those around a removed bar, and an address of one byte.
class LineRangeParser {
  public:
    explicit LineRangeParser(ScanLevel level = BestScanLevel()) : level_(level) {}
    // The line's next bytes; it holds no break and no NUL.
    void feed(std::string_view piece);
    // The parts, once every piece is fed. bytesAt(at, size, to) copies the line's bytes
    // from index at into to; size is below 64.
    RangedParts finish(const std::function<void(std::uint64_t, std::size_t, char*)>& bytesAt);

  private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    void seeBlock(const BlockMasks& masks, std::string_view piece, std::size_t at);

    ScanLevel level_;
    std::uint64_t length_ = 0;
    // The first blank, comma, equals sign and closing bracket, and the first three bars.
    std::uint64_t first_[kClassCount] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    std::uint64_t bars_[3] = {kNone, kNone, kNone};
    unsigned markers_ = 0;
    std::string tail_; // the last bytes before the piece, for a marker across pieces
};

// A fixed piece of a line's HTML, padded so that it goes in one wide copy.
inline constexpr std::size_t kWidePiece = 32;
struct FixedPiece {
    char bytes[kWidePiece];
    std::size_t size;
    constexpr std::string_view view() const { return {bytes, size}; }
};
// text, and the line's CR LF after it where withBreak.
constexpr FixedPiece MakeFixed(std::string_view text, bool withBreak = false) {
    FixedPiece piece{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        piece.bytes[i] = text[i];
    }
    piece.size = text.size();
    if (withBreak) {
        piece.bytes[piece.size++] = '\r';
        piece.bytes[piece.size++] = '\n';
    }
    return piece;
}

// What follows a link's address: its closing quote, the target where withTarget, and '>'.
void AppendAfterAddress(std::string& out, bool withTarget, std::string_view frame);

// The one writer of each line form's HTML: hands its fixed pieces to
// fixed(const FixedPiece&) and calls label(), address() and afterAddress() where those
// go, in order. kWithBreak: the line's CR LF ends its last fixed piece, and a line of no
// form is that alone.
template <bool kWithBreak, class Fixed, class Label, class Address, class After>
[[gnu::always_inline]] inline void PutLineHtml(LineForm form, Fixed&& fixed, Label&& label,
                                               Address&& address, After&& afterAddress) {
    static constexpr FixedPiece kItemOpening = MakeFixed("<LI><A HREF=\"");
    static constexpr FixedPiece kLargeItemOpening = MakeFixed("<LI><FONT SIZE=+2><A HREF=\"");
    static constexpr FixedPiece kItemClosing = MakeFixed("</A></LI>", kWithBreak);
    static constexpr FixedPiece kLargeItemClosing = MakeFixed("</A></FONT></LI>", kWithBreak);
    static constexpr FixedPiece kHeadingOpening = MakeFixed("<BR><FONT SIZE=+2>");
    static constexpr FixedPiece kHeadingClosing = MakeFixed("</FONT><UL>", kWithBreak);
    static constexpr FixedPiece kBranchEnd = MakeFixed("</UL>", kWithBreak);
    static constexpr FixedPiece kEmptyLine = MakeFixed("", kWithBreak);
    auto link = [&] {
        address();
        afterAddress();
        label();
    };
    switch (form) {
    case LineForm::None:
        if constexpr (kWithBreak) {
            fixed(kEmptyLine);
        }
        break;
    case LineForm::Item:
        fixed(kItemOpening);
        link();
        fixed(kItemClosing);
        break;
    case LineForm::LargeItem:
        fixed(kLargeItemOpening);
        link();
        fixed(kLargeItemClosing);
        break;
    case LineForm::Heading:
        fixed(kHeadingOpening);
        label();
        fixed(kHeadingClosing);
        break;
    case LineForm::MenuEnd:
        fixed(kBranchEnd);
        break;
    }
}

// The HTML line for one data line, reading the frame name from TargetFrame.
std::string ConvertLine(std::string_view line, bool withTarget);

} // namespace tarvanel
