// The one scan of the data's bytes: blocks of 64 bytes turned into a bit mask for each
// kind of byte that lines end at or that the line forms are cut at. The splitter, the
// converter and the checker all work on these masks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvanel {

// The data's line-break rule, written here once for every reader: a CR, an LF or a NUL
// ends a line, CR LF is one break, and a NUL ends the text as well.
constexpr bool EndsLine(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}
// Whether an LF after the byte before it belongs to that byte's break (CR LF).
constexpr bool JoinsBreak(char before, char c) {
    return before == '\r' && c == '\n';
}
// How many bytes the break at index at of text takes: 2 for CR LF, else 1.
constexpr std::size_t BreakLength(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && JoinsBreak(text[at], text[at + 1]) ? 2 : 1;
}

// The kinds of byte the masks are made for.
enum ByteClass : unsigned {
    kLineEnd, // CR, LF or NUL
    kBlank,   // ' '
    kComma,   // ','
    kBar,     // '|'
    kEquals,  // '='
    kClosing, // '>'
    kOpening, // '<'
    kClassCount
};

// Bit i of bits[c] is set when byte i of the block is of class c. A block's masks fill
// 64 bytes; the last word is not used.
struct BlockMasks {
    std::uint64_t bits[8];
};
static_assert(kClassCount < 8);

// How the blocks are classified: 64 bytes at a time with AVX-512 (its byte compares give
// a block's mask at once) or with AVX2, sixteen at a time with SSE2, or a byte at a time.
// All give the same masks; the best one the processor and the system have is chosen once,
// when the program starts.
enum class ScanLevel { Plain, Sse2, Avx2, Avx512 };
ScanLevel BestScanLevel();
// Every level this processor can run, Plain first.
std::vector<ScanLevel> ScanLevelsHere();

// Classifies count whole blocks at data into masks[0] to masks[count - 1].
void ClassifyBlocks(ScanLevel level, const char* data, std::size_t count, BlockMasks* masks);
// Index of the first NUL in the size bytes at data, which ends a text; size when there is
// none. A reader looks for it in every byte it reads, so it is searched at the same level
// rather than through the C library, whose search on some systems goes a byte at a time.
std::size_t FindNul(ScanLevel level, const char* data, std::size_t size);
// The same, as a function of the level, for a caller that classifies a block at a time.
using BlockClassifier = void (*)(const char* data, std::size_t count, BlockMasks* masks);
BlockClassifier ClassifierAt(ScanLevel level);
// Classifies the size bytes at data (size below 2^32), the last block padded with bytes
// of no class, and writes the index of each line break among them to at, in order,
// returning how many there are; at has room for size + 8 indexes. The masks are kept
// class by class: class c's mask of block b is masks[c * stride + b], so that a class's
// bits for the whole stretch follow each other in memory. Lines break at every CR and
// NUL, and at every LF that does not follow a CR: CR LF is one break, at its CR.
// crBefore tells whether the byte before data is a CR, and is left telling whether the
// last of them is, for the bytes that follow.
std::size_t ClassifyStretch(ScanLevel level, const char* data, std::size_t size,
                            std::uint64_t* masks, std::size_t stride, bool& crBefore,
                            std::uint32_t* at);
// Classifies the fewer than 64 bytes at data, the end of a text, as a block padded with
// bytes of no class.
void ClassifyEnd(BlockClassifier classify, const char* data, std::size_t size, BlockMasks& masks);

// A text seen through its masks. The masks of a window of blocks are kept, made afresh
// where a search leaves them; a search near the anchor (the start of the line being
// worked on) keeps the window starting at the anchor's block, so that all searches
// within a line of up to a few KiB use the same masks.
class ClassifiedText {
  public:
    static constexpr std::size_t npos = std::string_view::npos;

    ClassifiedText(std::string_view text, ScanLevel level) : text_(text), level_(level) {}

    std::string_view text() const { return text_; }
    void anchor(std::size_t at) { anchorBlock_ = at / 64; }

    // Index of the first byte of class c in [from, to), npos when there is none.
    std::size_t first(ByteClass c, std::size_t from, std::size_t to) {
        while (from < to) {
            const std::size_t block = from / 64;
            if (block - firstBlock_ >= blocks_) {
                loadFor(block);
            }
            std::size_t i = block - firstBlock_;
            std::uint64_t m = masks_[i].bits[c] & (~std::uint64_t{0} << (from % 64));
            for (;;) {
                if (m != 0) {
                    const std::size_t at =
                        (firstBlock_ + i) * 64 + static_cast<std::size_t>(std::countr_zero(m));
                    return at < to ? at : npos;
                }
                if (++i == blocks_ || (firstBlock_ + i) * 64 >= to) {
                    break;
                }
                m = masks_[i].bits[c];
            }
            from = (firstBlock_ + i) * 64;
        }
        return npos;
    }

  private:
    static constexpr std::size_t kWindow = 64; // blocks, 4 KiB of text

    std::size_t totalBlocks() const { return (text_.size() + 63) / 64; }
    // Classifies the window from the anchor's block on when that holds block, else
    // from block on.
    void loadFor(std::size_t block) {
        loadFrom(block >= anchorBlock_ && block - anchorBlock_ < kWindow ? anchorBlock_ : block);
    }
    void loadFrom(std::size_t start);

    std::string_view text_;
    ScanLevel level_;
    std::size_t anchorBlock_ = 0;
    std::size_t firstBlock_ = 0; // of the window
    std::size_t blocks_ = 0;     // in the window
    BlockMasks masks_[kWindow];
};

} // namespace tarvanel
