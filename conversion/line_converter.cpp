#include "line_converter.h"

#include "target_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvanel {
namespace {

using Position = long long; // 1-based; 0 when absent

class WorkingCopy {
  public:
    WorkingCopy(std::string& text, std::string_view line) : text_(text) { text_.assign(line); }

    Position position(std::string_view piece) const {
        const auto i = text_.find(piece);
        return i == std::string::npos ? 0 : static_cast<Position>(i) + 1;
    }
    bool contains(std::string_view piece) const { return text_.find(piece) != std::string::npos; }

    // Appends characters from to to (1-based, both included); nothing when to < from.
    void collect(std::string& into, Position from, Position to) const {
        if (from < 1) {
            from = 1;
        }
        if (to < from) {
            return;
        }
        into.append(text_, static_cast<std::size_t>(from - 1),
                    static_cast<std::size_t>(to - from + 1));
    }

    // The label runs from after the first blank to before the first comma; the address
    // lies between the first two bars, and the first bar is removed on the way.
    void collectLabelAndAddress(std::string& label, std::string& address) {
        collect(label, position(" ") + 1, position(",") - 1);
        const Position bar = position("|");
        if (bar > 0) {
            text_.erase(static_cast<std::size_t>(bar - 1), 1);
        }
        collect(address, bar, position("|") - 1);
    }

  private:
    std::string& text_;
};

using Form = LineForm;
using Converted = LineParts;

// Applies the marker steps one after another to a working copy: each step tests the
// copy as the earlier steps left it and adds to the shared label and address, and the
// last step that matches decides the form.
Converted ConvertStepwise(std::string_view line, ConvertScratch& scratch) {
    std::string& label = scratch.label;
    std::string& address = scratch.address;
    label.clear();
    address.clear();
    WorkingCopy work(scratch.work, line);

    Form form = Form::None;
    if (work.contains("<ITEM")) {
        work.collectLabelAndAddress(label, address);
        form = Form::Item;
    }
    if (work.contains("<MENU")) {
        work.collectLabelAndAddress(label, address);
        form = address == "*" ? Form::Heading : Form::LargeItem;
    }
    if (work.contains("</MENU>")) {
        form = Form::MenuEnd;
    }
    if (work.contains("<SHOW")) {
        const Position bar = work.position("|");
        work.collect(address, work.position("=") + 1, bar - 1);
        work.collect(label, bar + 1, work.position(">") - 1);
        form = Form::Item;
    }
    return {form, label, address};
}

constexpr auto npos = std::string_view::npos;

// The bytes from index from up to before index end; empty when end is npos or not
// past from.
std::string_view Between(std::string_view line, std::size_t from, std::size_t end) {
    return end != npos && end > from ? line.substr(from, end - from) : std::string_view();
}

// What one forward pass over a line finds: the first of each byte the forms are cut at,
// and which markers stand in it.
struct Scan {
    // The first blank, comma, '=' and '>', by the slot kSlot gives them.
    std::size_t first[4] = {npos, npos, npos, npos};
    std::size_t bars[2] = {npos, npos}; // the first two bars
    int barCount = 0;
    std::size_t lastOpening = npos; // the last '<' seen before the first bar
    bool item = false, menu = false, menuEnd = false, show = false;

    std::size_t blank() const { return first[0]; }
    std::size_t comma() const { return first[1]; }
    std::size_t equals() const { return first[2]; }
    std::size_t closing() const { return first[3]; }
    std::size_t bar() const { return bars[0]; }
    std::size_t secondBar() const { return bars[1]; }

    // Takes the byte c found at index at of line; line runs at least to the line's end.
    void take(std::string_view line, std::size_t at, char c) {
        const int slot = kSlot[static_cast<unsigned char>(c)];
        if (slot >= 0) {
            first[slot] = std::min(first[slot], at);
        } else if (c == '|') {
            if (barCount < 2) {
                bars[barCount++] = at;
            }
        } else if (c == '<') {
            takeOpening(line, at);
        }
    }

    // A '<' at index at of line: a marker, perhaps, and perhaps one just before the bar.
    void takeOpening(std::string_view line, std::size_t at) {
        const std::string_view rest = line.substr(at);
        item = item || rest.starts_with("<ITEM");
        menu = menu || rest.starts_with("<MENU");
        menuEnd = menuEnd || rest.starts_with("</MENU>");
        show = show || rest.starts_with("<SHOW");
        if (bars[0] == npos || at < bars[0]) {
            lastOpening = at;
        }
    }

    // A '<' in the six bytes before the first bar.
    bool nearBar() const {
        return bars[0] != npos && lastOpening != npos && lastOpening < bars[0] &&
               lastOpening + 6 >= bars[0];
    }

  private:
    static constexpr auto kSlot = [] {
        std::array<signed char, 256> slots{};
        slots.fill(-1);
        slots[' '] = 0;
        slots[','] = 1;
        slots['='] = 2;
        slots['>'] = 3;
        return slots;
    }();
};

// Gives the same result as ConvertStepwise, read straight off what the scan found, for
// every line whose steps cannot see each other's work; returns false for the others.
// Those are the lines with both an item and a menu marker, with a show marker after
// either (its step adds to their label and address), or where removing the first bar
// could join a new marker out of the bytes around it.
bool ConvertDirect(std::string_view line, const Scan& found, Converted& result) {
    if (found.item || found.menu) {
        // A marker joined by removing the bar would start with a '<' at most six
        // bytes before it; markers themselves hold no bar, so none can be broken.
        if ((found.item && found.menu) || found.show || found.nearBar()) {
            return false;
        }
        result.label = Between(line, found.blank() == npos ? 0 : found.blank() + 1, found.comma());
        // The address ends at the bar after the removed one.
        result.address = found.bar() == npos ? std::string_view()
                                             : Between(line, found.bar() + 1, found.secondBar());
        if (found.menuEnd) {
            result.form = Form::MenuEnd;
        } else if (found.item) {
            result.form = Form::Item;
        } else {
            result.form = result.address == "*" ? Form::Heading : Form::LargeItem;
        }
        return true;
    }
    if (found.show) {
        result.address =
            found.bar() == npos
                ? std::string_view()
                : Between(line, found.equals() == npos ? 0 : found.equals() + 1, found.bar());
        result.label = Between(line, found.bar() == npos ? 0 : found.bar() + 1, found.closing());
        result.form = Form::Item;
    } else if (found.menuEnd) {
        result.form = Form::MenuEnd;
    }
    return true;
}

// Whether c is a byte that a line's form is cut at, or that ends a line.
constexpr bool Notable(char c) {
    return c == '<' || c == ' ' || c == ',' || c == '|' || c == '=' || c == '>' || c == '\r' ||
           c == '\n';
}

// Hands every notable byte of text to take(index, byte), in order; SSE2 looks at sixteen
// bytes at a time.
template <class Take> void ForEachNotable(std::string_view text, Take&& take) {
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted[] = {_mm_set1_epi8('<'),  _mm_set1_epi8(' '), _mm_set1_epi8(','),
                              _mm_set1_epi8('|'),  _mm_set1_epi8('='), _mm_set1_epi8('>'),
                              _mm_set1_epi8('\r'), _mm_set1_epi8('\n')};
    for (; at + 16 <= n; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        __m128i hits = _mm_cmpeq_epi8(block, wanted[0]);
        for (int i = 1; i < 8; ++i) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, wanted[i]));
        }
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
             mask &= mask - 1) {
            const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(mask));
            take(i, data[i]);
        }
    }
#endif
    for (; at < n; ++at) {
        if (Notable(data[at])) {
            take(at, data[at]);
        }
    }
}

Converted Parse(std::string_view line, const Scan& found, ConvertScratch& scratch) {
    Converted converted;
    if (!ConvertDirect(line, found, converted)) {
        converted = ConvertStepwise(line, scratch);
    }
    return converted;
}

// Hands the pieces of a line's HTML, in order, to put(std::string_view).
template <class Put>
void PutHtml(Put&& put, const Converted& line, bool withTarget, std::string_view frame) {
    auto link = [&] {
        put(line.address);
        if (withTarget) {
            put("\" TARGET=\"");
            put(frame);
        }
        put("\">");
        put(line.label);
    };
    switch (line.form) {
    case Form::None:
        break;
    case Form::Item:
        put("<LI><A HREF=\"");
        link();
        put("</A></LI>");
        break;
    case Form::LargeItem:
        put("<LI><FONT SIZE=+2><A HREF=\"");
        link();
        put("</A></FONT></LI>");
        break;
    case Form::Heading:
        put("<BR><FONT SIZE=+2>");
        put(line.label);
        put("</FONT><UL>");
        break;
    case Form::MenuEnd:
        put("</UL>");
        break;
    }
}

} // namespace

void AppendHtml(std::string& out, const LineParts& line, bool withTarget, std::string_view frame) {
    PutHtml([&out](std::string_view piece) { out += piece; }, line, withTarget, frame);
}

LineParts ParseDataLine(std::string_view line, ConvertScratch& scratch) {
    Scan found;
    ForEachNotable(line, [&](std::size_t at, char c) { found.take(line, at, c); });
    return Parse(line, found, scratch);
}

namespace {

// Splits text into lines and hands each line and what its form is to emit(line, parts),
// in one pass over the bytes.
template <class Emit>
void ConvertLines(std::string_view text, ConvertScratch& scratch, Emit&& emit) {
    // One pass over the bytes: the notable bytes of each line are taken as they come,
    // and the line is converted when its break is reached.
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0; // of the current line
    Scan found;
    auto finish = [&](std::size_t end) {
        const std::string_view line = text.substr(start, end - start);
        emit(line, Parse(line, found, scratch));
        found = Scan();
        // CR LF is one break.
        start = end + 1 + (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n' ? 1 : 0);
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, a mask for each kind of notable byte; only the first of
    // most kinds counts, so most blocks need a few instructions and no loop.
    const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','),
                  equals = _mm_set1_epi8('='), closing = _mm_set1_epi8('>'),
                  bar = _mm_set1_epi8('|'), opening = _mm_set1_epi8('<'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    auto mask = [](__m128i block, __m128i of) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, of)));
    };
    for (; at + 16 <= n; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const unsigned kinds[4] = {mask(block, blank), mask(block, comma), mask(block, equals),
                                   mask(block, closing)};
        const unsigned bars = mask(block, bar);
        const unsigned openings = mask(block, opening);
        unsigned breaks = mask(block, cr) | mask(block, lf);
        unsigned all = (kinds[0] | kinds[1] | kinds[2] | kinds[3] | bars | openings | breaks);
        if (all == 0) {
            continue;
        }
        for (;;) {
            // The bits of the current line in this block: from its start to its break.
            const unsigned from = start > at ? (start - at >= 16 ? 0u : ~0u << (start - at)) : ~0u;
            breaks &= from;
            const unsigned line = from & (breaks != 0 ? (breaks & (0u - breaks)) - 1 : ~0u);
            const std::size_t base = at - start; // index in the line of the block's first byte
            for (int k = 0; k < 4; ++k) {
                if (const unsigned m = kinds[k] & line; m != 0 && found.first[k] == npos) {
                    found.first[k] = base + static_cast<std::size_t>(std::countr_zero(m));
                }
            }
            for (unsigned m = bars & line; m != 0 && found.barCount < 2; m &= m - 1) {
                found.bars[found.barCount++] = base + static_cast<std::size_t>(std::countr_zero(m));
            }
            for (unsigned m = openings & line; m != 0; m &= m - 1) {
                found.takeOpening(text.substr(start),
                                  base + static_cast<std::size_t>(std::countr_zero(m)));
            }
            if (breaks == 0) {
                break;
            }
            finish(at + static_cast<std::size_t>(std::countr_zero(breaks)));
        }
    }
#endif
    for (; at < n; ++at) {
        if (at < start) {
            continue; // the LF of a CR LF already taken
        }
        const char c = data[at];
        if (c == '\r' || c == '\n') {
            finish(at);
        } else if (Notable(c)) {
            found.take(text.substr(start), at - start, c);
        }
    }
    if (start < n) {
        const std::string_view line = text.substr(start);
        emit(line, Parse(line, found, scratch));
    }
}

// Writes the HTML of a line and its CR LF at to, which has room for it (LineRoom), and
// returns where it ends.
char* WriteHtml(char* to, const Converted& line, bool withTarget, std::string_view frame) {
    auto put = [&to](std::string_view piece) {
        // An empty piece may have no data at all, which memcpy must not be given.
        if (!piece.empty()) {
            std::memcpy(to, piece.data(), piece.size());
            to += piece.size();
        }
    };
    PutHtml(put, line, withTarget, frame);
    put("\r\n");
    return to;
}

// The most that WriteHtml writes for a line: its label and address, which are parts of
// it, and the fixed pieces.
std::size_t LineRoom(const Converted& parts, std::string_view frame) {
    return parts.label.size() + parts.address.size() + frame.size() + 64;
}

} // namespace

void AppendConvertedLines(ByteBuffer& out, std::string_view text, bool withTarget,
                          std::string_view frame, ConvertScratch& scratch) {
    ConvertLines(text, scratch, [&](std::string_view, const Converted& parts) {
        char* const room = out.roomFor(LineRoom(parts, frame));
        out.resize(out.size() +
                   static_cast<std::size_t>(WriteHtml(room, parts, withTarget, frame) - room));
    });
}

void AppendConvertedLine(std::string& out, std::string_view line, bool withTarget,
                         std::string_view frame, ConvertScratch& scratch) {
    AppendHtml(out, ParseDataLine(line, scratch), withTarget, frame);
}

void AppendConvertedLineStepwise(std::string& out, std::string_view line, bool withTarget,
                                 std::string_view frame, ConvertScratch& scratch) {
    AppendHtml(out, ConvertStepwise(line, scratch), withTarget, frame);
}

std::string ConvertLine(std::string_view line, bool withTarget) {
    std::string out;
    ConvertScratch scratch;
    AppendConvertedLine(out, line, withTarget, TargetFrame, scratch);
    return out;
}

} // namespace tarvanel
