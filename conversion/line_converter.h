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

// The HTML line for one data line, reading the frame name from TargetFrame.
std::string ConvertLine(std::string_view line, bool withTarget);

} // namespace tarvanel
