#include "line_converter.h"

#include "target_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tarvanel {
namespace {

constexpr auto npos = std::string_view::npos;

// The bytes of text from index from up to before index end; empty (at from) when end is
// npos or not past from.
std::string_view Between(std::string_view text, std::size_t from, std::size_t end) {
    return {text.data() + from, end != npos && end > from ? end - from : 0};
}

// The first eight bytes of a piece, as a little-endian load of them gives them.
constexpr std::uint64_t Word(std::string_view piece) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(piece[i])} << (8 * i);
    }
    return word;
}

// A marker as the first bytes of a little-endian load of eight from its '<', which of
// those bytes it is, and its bit.
struct MarkerShape {
    std::uint64_t mask;
    std::uint64_t bytes;
    unsigned marker;
};
constexpr MarkerShape kMarkerShapes[] = {
    {0, 1, 0}, // matches nothing
    {0xFF'FFFF'FFFF, Word("<ITEM"), kItemMarker},
    {0xFF'FFFF'FFFF, Word("<MENU"), kMenuMarker},
    {0xFF'FFFF'FFFF, Word("<SHOW"), kShowMarker},
    {0xFF'FFFF'FFFF'FFFF, Word("</MENU>"), kMenuEndMarker},
};
// The one marker a byte after a '<' can begin, as an index of kMarkerShapes.
constexpr auto kShapeAfterOpening = [] {
    std::array<unsigned char, 256> shapes{};
    shapes['I'] = 1;
    shapes['M'] = 2;
    shapes['S'] = 3;
    shapes['/'] = 4;
    return shapes;
}();

// MarkerAt, for this file's callers to inline: where eight bytes follow, the one marker
// that the next byte allows is compared at once.
[[gnu::always_inline]] inline unsigned MarkerIn(std::string_view text, std::size_t at) {
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            const MarkerShape& shape =
                kMarkerShapes[kShapeAfterOpening[static_cast<unsigned char>(text[at + 1])]];
            return (word & shape.mask) == shape.bytes ? shape.marker : 0;
        }
    }
    const std::string_view rest = text.substr(at);
    return (rest.starts_with("<ITEM") ? kItemMarker : 0) |
           (rest.starts_with("<MENU") ? kMenuMarker : 0) |
           (rest.starts_with("<SHOW") ? kShowMarker : 0) |
           (rest.starts_with("</MENU>") ? kMenuEndMarker : 0);
}

// The markers that stand in the line from index from to before end.
unsigned MarkersIn(ClassifiedText& text, std::size_t from, std::size_t end) {
    unsigned markers = 0;
    for (std::size_t at = text.first(kOpening, from, end); at != npos;
         at = text.first(kOpening, at + 1, end)) {
        markers |= MarkerIn(text.text(), at);
    }
    return markers;
}

// The converter classifies the text a stretch of blocks at a time, and keeps each class's
// masks of the stretch in a row: the last block of the stretch before, the stretch's own
// blocks, and a block whose bits lie past any line.
constexpr std::size_t kStretchBlocks = 64;
constexpr std::size_t kRowWords = kStretchBlocks + 2;

// A line of fewer than 64 bytes, read off the rows of masks: the first byte of a class is
// the lowest set bit of its bits from the line's first byte on, within the line. Its
// indexes count from that byte, and 64 is none. Where a line is no longer than 56 bytes,
// its bits of a class are one load of eight bytes of the row, shifted by less than a
// byte; a longer one joins two words of the row.
template <bool kByteLoad> class ShortLine {
  public:
    static constexpr std::size_t kNone = 64;
    static constexpr std::size_t kLongest = kByteLoad ? 56 : 63;

    // at: the bit of the rows that stands for the line's first byte.
    ShortLine(const char* start, std::size_t rest, const std::uint64_t* rows, std::size_t at,
              std::size_t length)
        : rest_(start, rest), rows_(rows), at_(at), inLine_((std::uint64_t{1} << length) - 1) {}

    // The line and everything after it.
    std::string_view bytes() const { return rest_; }
    std::size_t start() const { return 0; }
    // The first byte of class c at or after index from, below 64.
    std::size_t first(ByteClass c, std::size_t from) const {
        return static_cast<std::size_t>(std::countr_zero(word(c) & ~0ULL << from));
    }
    unsigned markers() const {
        std::uint64_t at = word(kOpening);
        // Most lines start with their one marker: it is read at once, without waiting
        // for the masks to say where it is.
        const unsigned first = MarkerIn(rest_, 0);
        unsigned markers = (at & 1) != 0 ? first : 0;
        for (at &= ~std::uint64_t{1}; at != 0; at &= at - 1) {
            markers |= MarkerIn(rest_, static_cast<std::size_t>(std::countr_zero(at)));
        }
        return markers;
    }

  private:
    std::uint64_t word(ByteClass c) const {
        const std::uint64_t* const row = rows_ + c * kRowWords;
        if constexpr (kByteLoad) {
            std::uint64_t bits;
            std::memcpy(&bits, reinterpret_cast<const char*>(row) + at_ / 8, sizeof bits);
            return (bits >> (at_ % 8)) & inLine_;
        } else {
            // The high word shifted in two steps, so that a shift of 0 takes none of it.
            const std::uint64_t low = row[at_ / 64], high = row[at_ / 64 + 1];
            const std::size_t shift = at_ % 64;
            return ((low >> shift) | ((high << 1) << (63 - shift))) & inLine_;
        }
    }

    std::string_view rest_;
    const std::uint64_t* rows_;
    std::size_t at_;
    std::uint64_t inLine_;
};

// Any line, searched through the window of masks.
class AnyLine {
  public:
    static constexpr std::size_t kNone = npos;

    AnyLine(ClassifiedText& text, std::size_t start, std::size_t end)
        : text_(text), start_(start), end_(end) {}

    std::string_view bytes() const { return text_.text(); }
    std::size_t start() const { return start_; }
    std::size_t first(ByteClass c, std::size_t from) const { return text_.first(c, from, end_); }
    unsigned markers() const { return MarkersIn(text_, start_, end_); }

  private:
    ClassifiedText& text_;
    std::size_t start_;
    std::size_t end_;
};

// Reads a line's parts straight off its masks, for every line whose steps cannot see each
// other's work; returns false for the others. Those are the lines with both an item and
// a menu marker, with a show marker after either (its step adds to their label and
// address), or where removing the first bar could join a new marker out of the bytes
// around it. Inlined into the converter's loop: some compilers would call it there, which
// puts each line's parts in memory.
template <class Line>
[[gnu::always_inline]] inline bool ParseDirect(const Line& line, LineParts& parts) {
    // Worked out in locals and stored at the end, so that the masks need not be read
    // again after each store.
    const std::string_view bytes = line.bytes();
    const std::size_t start = line.start();
    constexpr std::size_t kNone = Line::kNone;
    // The bytes from index from up to before index end; empty (at from) when end is
    // none or not past from.
    auto between = [&bytes](std::size_t from, std::size_t end) {
        return std::string_view(bytes.data() + from, end != kNone && end > from ? end - from : 0);
    };
    const std::string_view none = between(start, kNone);
    const unsigned markers = line.markers();
    LineForm form = LineForm::None;
    std::string_view label = none;
    std::string_view address = none;
    if ((markers & (kItemMarker | kMenuMarker)) != 0) {
        if ((markers & (kItemMarker | kMenuMarker)) == (kItemMarker | kMenuMarker) ||
            (markers & kShowMarker) != 0) {
            return false;
        }
        const std::size_t bar = line.first(kBar, start);
        if (bar != kNone) {
            // A marker joined by removing the bar would start with a '<' at most six
            // bytes before it; markers themselves hold no bar, so none can be broken.
            const std::size_t opening = line.first(kOpening, bar - start >= 6 ? bar - 6 : start);
            if (opening < bar) {
                return false;
            }
            // The address ends at the bar after the removed one.
            address = between(bar + 1, line.first(kBar, bar + 1));
        }
        const std::size_t blank = line.first(kBlank, start);
        label = between(blank == kNone ? start : blank + 1, line.first(kComma, start));
        if ((markers & kMenuEndMarker) != 0) {
            form = LineForm::MenuEnd;
        } else if ((markers & kItemMarker) != 0) {
            form = LineForm::Item;
        } else {
            form = address == "*" ? LineForm::Heading : LineForm::LargeItem;
        }
    } else if ((markers & kShowMarker) != 0) {
        const std::size_t bar = line.first(kBar, start);
        // An address from the first '=' on, and none when that comes after the bar.
        const std::size_t equals = bar == kNone ? kNone : line.first(kEquals, start);
        address = between(equals == kNone ? start : equals + 1, bar);
        label = between(bar == kNone ? start : bar + 1, line.first(kClosing, start));
        form = LineForm::Item;
    } else if (markers != 0) {
        form = LineForm::MenuEnd;
    }
    parts = {form, label, address};
    return true;
}

// The lines ParseDirect leaves: the marker steps applied one after another to a working
// copy, each step finding its pieces in the copy as the earlier steps left it and adding
// to the shared label and address; the last step that matches decides the form.
LineParts ParseInSteps(std::string_view line, ConvertScratch& scratch) {
    std::string& work = scratch.work;
    std::string& label = scratch.label;
    std::string& address = scratch.address;
    work.assign(line);
    label.clear();
    address.clear();
    auto markers = [&] {
        ClassifiedText text(work, scratch.level);
        return MarkersIn(text, 0, work.size());
    };
    // The item and the menu step: the label from after the first blank to before the
    // first comma, the address between the first two bars, and the first bar removed,
    // which may join a marker for the later steps.
    auto labelAndAddress = [&] {
        ClassifiedText text(work, scratch.level);
        const std::size_t blank = text.first(kBlank, 0, work.size());
        label += Between(work, blank == npos ? 0 : blank + 1, text.first(kComma, 0, work.size()));
        if (const std::size_t bar = text.first(kBar, 0, work.size()); bar != npos) {
            address += Between(work, bar + 1, text.first(kBar, bar + 1, work.size()));
            work.erase(bar, 1);
        }
        return markers();
    };
    LineForm form = LineForm::None;
    unsigned found = markers();
    if ((found & kItemMarker) != 0) {
        found = labelAndAddress();
        form = LineForm::Item;
    }
    if ((found & kMenuMarker) != 0) {
        found = labelAndAddress();
        form = address == "*" ? LineForm::Heading : LineForm::LargeItem;
    }
    if ((found & kMenuEndMarker) != 0) {
        form = LineForm::MenuEnd;
    }
    if ((found & kShowMarker) != 0) {
        ClassifiedText text(work, scratch.level);
        const std::size_t bar = text.first(kBar, 0, work.size());
        if (bar != npos) {
            const std::size_t equals = text.first(kEquals, 0, work.size());
            address += Between(work, equals == npos ? 0 : equals + 1, bar);
        }
        label += Between(work, bar == npos ? 0 : bar + 1, text.first(kClosing, 0, work.size()));
        form = LineForm::Item;
    }
    return {form, label, address};
}

// How far a piece copy may write past the piece's end.
constexpr std::size_t kWide = kWidePiece;

// Writes the HTML of lines and their CR LF into room made for each, every piece in one
// copy: the fixed ones, the label, the address and the end of the address with the
// target after it.
class HtmlWriter {
  public:
    HtmlWriter(bool withTarget, std::string_view frame, std::string& afterAddress) {
        // With room to be read past its end.
        afterAddress.clear();
        AppendAfterAddress(afterAddress, withTarget, frame);
        afterSize_ = afterAddress.size();
        afterAddress.append(kWide, '\0');
        after_ = afterAddress.data();
    }

    // The most that write() uses for a line.
    std::size_t room(const LineParts& parts) const {
        return parts.label.size() + parts.address.size() + afterSize_ + 64 + kWide;
    }

    // Writes the line at to, whose room() bytes may be written, and returns where it
    // ends. wide: kWide bytes may be read from the start of the label and the address.
    char* write(char* to, const LineParts& parts, bool wide) const {
        auto fixed = [&to](const FixedPiece& piece) {
            std::memcpy(to, piece.bytes, kWide);
            to += piece.size;
        };
        auto piece = [&to](const char* from, std::size_t size, bool readable) {
            // A short piece goes in one wide copy, which the next piece then cuts back.
            if (size <= kWide && readable) {
                std::memcpy(to, from, kWide);
            } else if (size > 0) {
                std::memcpy(to, from, size);
            }
            to += size;
        };
        PutLineHtml<true>(
            parts.form, fixed, [&] { piece(parts.label.data(), parts.label.size(), wide); },
            [&] { piece(parts.address.data(), parts.address.size(), wide); },
            [&] { piece(after_, afterSize_, true); });
        return to;
    }

  private:
    const char* after_ = nullptr;
    std::size_t afterSize_ = 0;
};

} // namespace

unsigned MarkerAt(std::string_view text, std::size_t at) {
    return MarkerIn(text, at);
}

void AppendAfterAddress(std::string& out, bool withTarget, std::string_view frame) {
    out += '"';
    if (withTarget) {
        out.append(" TARGET=\"").append(frame).append("\"");
    }
    out += '>';
}

void AppendHtml(std::string& out, const LineParts& line, bool withTarget, std::string_view frame) {
    PutLineHtml<false>(
        line.form, [&out](const FixedPiece& piece) { out += piece.view(); },
        [&] { out += line.label; }, [&] { out += line.address; },
        [&] { AppendAfterAddress(out, withTarget, frame); });
}

std::uint64_t RangedParts::Ranges::size() const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += ranges[i].size;
    }
    return total;
}

void RangedParts::Ranges::add(LineRange range) {
    if (range.size > 0) {
        ranges[count++] = range;
    }
}

void LineRangeParser::seeBlock(const BlockMasks& masks, std::string_view piece, std::size_t at) {
    for (const ByteClass c : {kBlank, kComma, kEquals, kClosing}) {
        if (first_[c] == kNone && masks.bits[c] != 0) {
            first_[c] = length_ + at + static_cast<std::size_t>(std::countr_zero(masks.bits[c]));
        }
    }
    for (std::uint64_t m = masks.bits[kBar]; m != 0 && bars_[2] == kNone; m &= m - 1) {
        const std::uint64_t bar = length_ + at + static_cast<std::size_t>(std::countr_zero(m));
        *std::find(std::begin(bars_), std::end(bars_), kNone) = bar;
    }
    for (std::uint64_t m = masks.bits[kOpening]; m != 0; m &= m - 1) {
        markers_ |= MarkerIn(piece, at + static_cast<std::size_t>(std::countr_zero(m)));
    }
}

void LineRangeParser::feed(std::string_view piece) {
    // A marker that begins in the bytes before this piece and ends in it.
    if (!tail_.empty()) {
        const std::string joined = tail_ + std::string(piece.substr(0, 7));
        for (std::size_t i = 0; i < tail_.size(); ++i) {
            if (joined[i] == '<') {
                markers_ |= MarkerIn(joined, i);
            }
        }
    }
    const BlockClassifier classify = ClassifierAt(level_);
    constexpr std::size_t kBlocks = 64;
    BlockMasks masks[kBlocks];
    const std::size_t whole = piece.size() / 64;
    for (std::size_t block = 0; block < whole; block += kBlocks) {
        const std::size_t count = std::min(kBlocks, whole - block);
        classify(piece.data() + 64 * block, count, masks);
        for (std::size_t i = 0; i < count; ++i) {
            seeBlock(masks[i], piece, 64 * (block + i));
        }
    }
    if (const std::size_t rest = piece.size() % 64; rest > 0) {
        ClassifyEnd(classify, piece.data() + 64 * whole, rest, masks[0]);
        seeBlock(masks[0], piece, 64 * whole);
    }
    length_ += piece.size();
    // Markers are at most seven bytes long.
    tail_ =
        (tail_ + std::string(piece.substr(piece.size() - std::min<std::size_t>(piece.size(), 6))));
    tail_.erase(0, tail_.size() - std::min<std::size_t>(tail_.size(), 6));
}

RangedParts
LineRangeParser::finish(const std::function<void(std::uint64_t, std::size_t, char*)>& bytesAt) {
    // The steps of ParseInSteps, on positions: the working copy is the line with the bars
    // removed so far, which are always its first bars.
    std::size_t removed = 0;
    // An index of the working copy as an index of the line, and back.
    auto lineIndex = [&](std::uint64_t w) {
        for (std::size_t i = 0; i < removed; ++i) {
            w += bars_[i] <= w;
        }
        return w;
    };
    auto workIndex = [&](std::uint64_t at) {
        if (at == kNone) {
            return kNone;
        }
        std::uint64_t w = at;
        for (std::size_t i = 0; i < removed; ++i) {
            w -= bars_[i] < at;
        }
        return w;
    };
    // Between(work, from, end), as ranges of the line.
    auto between = [&](RangedParts::Ranges& to, std::uint64_t from, std::uint64_t end) {
        if (end == kNone || end <= from) {
            return;
        }
        std::uint64_t at = lineIndex(from);
        const std::uint64_t last = lineIndex(end - 1) + 1;
        for (std::size_t i = 0; i < removed; ++i) {
            if (bars_[i] >= at && bars_[i] < last) {
                to.add({at, bars_[i] - at});
                at = bars_[i] + 1;
            }
        }
        to.add({at, last - at});
    };
    auto first = [&](ByteClass c) { return workIndex(first_[c]); };
    auto bar = [&](std::size_t k) {
        return workIndex(removed + k < 3 ? bars_[removed + k] : kNone);
    };
    unsigned markers = markers_;
    // Removes the working copy's first bar, and adds the markers it joins.
    auto removeBar = [&] {
        const std::uint64_t at = bars_[removed];
        ++removed;
        constexpr std::uint64_t kAround = 24;
        const std::uint64_t from = at > kAround ? at - kAround : 0;
        const std::uint64_t to = std::min(length_, at + kAround);
        char bytes[2 * kAround];
        bytesAt(from, static_cast<std::size_t>(to - from), bytes);
        std::string work;
        std::size_t join = 0; // where the bytes after the removed bar now begin
        for (std::uint64_t i = from; i < to; ++i) {
            if (i == at) {
                join = work.size();
            }
            if (std::find(bars_, bars_ + removed, i) == bars_ + removed) {
                work += bytes[i - from];
            }
        }
        for (std::size_t i = join >= 6 ? join - 6 : 0; i < join; ++i) {
            if (work[i] == '<') {
                markers |= MarkerIn(work, i);
            }
        }
    };
    RangedParts parts;
    auto labelAndAddress = [&] {
        const std::uint64_t blank = first(kBlank);
        between(parts.label, blank == kNone ? 0 : blank + 1, first(kComma));
        if (const std::uint64_t b = bar(0); b != kNone) {
            between(parts.address, b + 1, bar(1));
            removeBar();
        }
    };
    LineForm form = LineForm::None;
    if ((markers & kItemMarker) != 0) {
        labelAndAddress();
        form = LineForm::Item;
    }
    if ((markers & kMenuMarker) != 0) {
        labelAndAddress();
        form = LineForm::LargeItem;
        if (parts.address.size() == 1) {
            char only = 0;
            bytesAt(parts.address.ranges[0].at, 1, &only);
            form = only == '*' ? LineForm::Heading : LineForm::LargeItem;
        }
    }
    if ((markers & kMenuEndMarker) != 0) {
        form = LineForm::MenuEnd;
    }
    if ((markers & kShowMarker) != 0) {
        const std::uint64_t b = bar(0);
        if (b != kNone) {
            const std::uint64_t equals = first(kEquals);
            between(parts.address, equals == kNone ? 0 : equals + 1, b);
        }
        between(parts.label, b == kNone ? 0 : b + 1, first(kClosing));
        form = LineForm::Item;
    }
    parts.form = form;
    return parts;
}

LineParts ParseDataLine(ClassifiedText& line, ConvertScratch& scratch) {
    LineParts parts;
    line.anchor(0);
    if (!ParseDirect(AnyLine(line, 0, line.text().size()), parts)) {
        parts = ParseInSteps(line.text(), scratch);
    }
    return parts;
}

LineParts ParseDataLine(std::string_view line, ConvertScratch& scratch) {
    ClassifiedText text(line, scratch.level);
    return ParseDataLine(text, scratch);
}

namespace {

// The room after a buffer's end, written through a pointer of its own and taken in large
// steps, so that a line costs one comparison.
class OutputRoom {
  public:
    explicit OutputRoom(ByteBuffer& out) : out_(out) {}
    ~OutputRoom() { out_.resize(out_.size() + static_cast<std::size_t>(to_ - from_)); }

    // Where the next need bytes may be written.
    char* take(std::size_t need) {
        if (end_ - to_ < static_cast<std::ptrdiff_t>(need)) {
            out_.resize(out_.size() + static_cast<std::size_t>(to_ - from_));
            const std::size_t step = std::max<std::size_t>(need, 1 << 16);
            from_ = to_ = out_.roomFor(step);
            end_ = to_ + step;
        }
        return to_;
    }
    // The bytes up to to are written.
    void wrote(char* to) { to_ = to; }

  private:
    ByteBuffer& out_;
    char* from_ = nullptr; // where out_'s size ends
    char* to_ = nullptr;
    char* end_ = nullptr;
};

} // namespace

namespace {

// Splits text into lines as a data file's are split and reads each line's parts off the
// masks: calls stretch(lines) before the lines of each stretch of text, then
// line(parts, direct, isShort, start, end, left) for each line from index start to
// before end, left counting it and the stretch's lines after it. parts holds only where
// direct; the others are left to ParseInSteps. text holds no NUL.
template <class Stretch, class Line>
[[gnu::always_inline]] inline void EachLineOf(std::string_view text, ConvertScratch& scratch,
                                              Stretch&& stretch, Line&& line) {
    // Searched only for lines of 64 bytes or more.
    ClassifiedText classified(text, scratch.level);
    const std::size_t n = text.size();
    // The text is classified a stretch at a time, and the stretch's line breaks found
    // with its masks, ahead of the lines' own work: no line waits for the one before it
    // to learn where it starts. A text that does not end with a break has its end after
    // the last stretch's breaks, to end its last line.
    constexpr std::size_t kStretch = 64 * kStretchBlocks;
    scratch.rows.assign(kClassCount * kRowWords, 0);
    scratch.breaks.resize(kStretch + 9);
    std::uint64_t* const rows = scratch.rows.data();
    std::uint32_t* const breaks = scratch.breaks.data();
    const bool endsWithBreak = n > 0 && EndsLine(text[n - 1]);
    bool crBefore = false;
    std::size_t start = 0;
    for (std::size_t from = 0; from < n; from += kStretch) {
        const std::size_t size = std::min(kStretch, n - from);
        std::size_t found = ClassifyStretch(scratch.level, text.data() + from, size, rows + 1,
                                            kRowWords, crBefore, breaks);
        const std::size_t stretchBlocks = (size + 63) / 64;
        if (from + size == n && !endsWithBreak) {
            breaks[found++] = static_cast<std::uint32_t>(size);
        }
        stretch(found);
        for (const std::uint32_t* at = breaks; at != breaks + found; ++at) {
            const std::size_t end = from + *at;
            LineParts parts;
            bool direct;
            const std::size_t length = end - start;
            const bool isShort = length < 64;
            // A short line starts in this stretch's blocks or in the last one before.
            const std::size_t bit = start + 64 - from;
            if (length <= ShortLine<true>::kLongest) {
                direct = ParseDirect(
                    ShortLine<true>(text.data() + start, n - start, rows, bit, length), parts);
            } else if (isShort) {
                direct = ParseDirect(
                    ShortLine<false>(text.data() + start, n - start, rows, bit, length), parts);
            } else {
                // All searches within a long line keep to the masks from its start on.
                classified.anchor(start);
                direct = ParseDirect(AnyLine(classified, start, end), parts);
            }
            line(parts, direct, isShort, start, end, static_cast<std::size_t>(breaks + found - at));
            start = end + BreakLength(text, end);
        }
        for (unsigned c = 0; c < kClassCount; ++c) {
            rows[c * kRowWords] = rows[c * kRowWords + stretchBlocks];
        }
    }
}

} // namespace

void AppendConvertedLines(ByteBuffer& out, std::string_view text, bool withTarget,
                          std::string_view frame, ConvertScratch& scratch) {
    const HtmlWriter writer(withTarget, frame, scratch.afterAddress);
    OutputRoom room(out);
    const std::size_t n = text.size();
    // The most that a short line that is read directly writes: its label and its address
    // each lie within it, but they may overlap, so together they reach twice its length.
    const std::size_t shortRoom = writer.room(LineParts{LineForm::None, {}, {}}) + 2 * 63;
    char* to = nullptr;
    EachLineOf(
        text, scratch,
        [&](std::size_t lines) {
            // Room for all of the stretch's lines if they are short, made afresh after a
            // line that may need more.
            room.wrote(to);
            to = room.take(lines * shortRoom);
        },
        [&](const LineParts& parts, bool direct, bool isShort, std::size_t start, std::size_t end,
            std::size_t left) {
            // The pieces of a direct line lie within it, so wide copies of them read no
            // further than kWide bytes past its end.
            if (isShort && direct) {
                to = writer.write(to, parts, n - end >= kWide);
            } else {
                // Kept apart from parts, whose address is then never taken, so that the
                // short lines' parts stay out of memory.
                const LineParts other =
                    direct ? parts : ParseInSteps(text.substr(start, end - start), scratch);
                room.wrote(to);
                to = room.take(writer.room(other) + left * shortRoom);
                to = writer.write(to, other, direct && n - end >= kWide);
            }
        });
    room.wrote(to);
}

void ParseDataLines(std::string_view text, ConvertScratch& scratch,
                    const std::function<void(const LineParts&, std::size_t)>& take) {
    EachLineOf(
        text, scratch, [](std::size_t) {},
        [&](const LineParts& parts, bool direct, bool, std::size_t start, std::size_t end,
            std::size_t) {
            take(direct ? parts : ParseInSteps(text.substr(start, end - start), scratch), start);
        });
}

void AppendConvertedLine(std::string& out, std::string_view line, bool withTarget,
                         std::string_view frame, ConvertScratch& scratch) {
    AppendHtml(out, ParseDataLine(line, scratch), withTarget, frame);
}

std::string ConvertLine(std::string_view line, bool withTarget) {
    std::string out;
    ConvertScratch scratch;
    AppendConvertedLine(out, line, withTarget, TargetFrame, scratch);
    return out;
}

} // namespace tarvanel
