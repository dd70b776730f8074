#include "byte_classifier.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define TARVANEL_X86_64 1
#endif

namespace tarvanel {
namespace {

constexpr std::array<unsigned char, kClassCount> kClassByte = {0, ' ', ',', '|', '=', '>', '<'};

// The class bits of every byte value: bit c for class c.
constexpr auto kClassesOf = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned b = 0; b < 256; ++b) {
        if (EndsLine(static_cast<char>(b))) {
            classes[b] = 1u << kLineEnd;
        }
    }
    for (unsigned c = kBlank; c < kClassCount; ++c) {
        classes[kClassByte[c]] = static_cast<unsigned char>(1u << c);
    }
    return classes;
}();

// Each level's classifier of one block: it fills out and returns the block's CR and LF
// bits, from which its line breaks are found.
struct CrLf {
    std::uint64_t cr;
    std::uint64_t lf;
};

CrLf ClassifyPlain(const char* data, BlockMasks& out) {
    std::fill(std::begin(out.bits), std::end(out.bits), 0);
    CrLf crLf{0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        for (unsigned bits = kClassesOf[static_cast<unsigned char>(data[i])]; bits != 0;
             bits &= bits - 1) {
            out.bits[std::countr_zero(bits)] |= std::uint64_t{1} << i;
        }
        crLf.cr |= std::uint64_t{data[i] == '\r'} << i;
        crLf.lf |= std::uint64_t{data[i] == '\n'} << i;
    }
    return crLf;
}

#if defined(TARVANEL_X86_64)

// SSE2 is part of every x86-64 processor.
[[gnu::always_inline]] inline CrLf ClassifySse2(const char* data, BlockMasks& out) {
    __m128i bytes[4];
    for (int q = 0; q < 4; ++q) {
        bytes[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q));
    }
    auto equal = [&](char c) {
        const __m128i wanted = _mm_set1_epi8(c);
        std::uint64_t m = 0;
        for (int q = 0; q < 4; ++q) {
            m |= static_cast<std::uint64_t>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[q], wanted))))
                 << (16 * q);
        }
        return m;
    };
    const CrLf crLf{equal('\r'), equal('\n')};
    out.bits[kLineEnd] = crLf.cr | crLf.lf | equal('\0');
    for (unsigned c = kBlank; c < kClassCount; ++c) {
        out.bits[c] = equal(static_cast<char>(kClassByte[c]));
    }
    return crLf;
}

// Chosen at run time, so only these functions use AVX2 instructions. They keep no vector
// beyond their registers, as 32-byte spills are not safe on every x86-64 ABI's stack.
#define TARVANEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

TARVANEL_AVX2 std::uint64_t EqualAvx2(__m256i lo, __m256i hi, char c) {
    const __m256i v = _mm256_set1_epi8(c);
    return static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)))) |
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v))))
               << 32;
}

TARVANEL_AVX2 CrLf ClassifyAvx2(const char* data, BlockMasks& out) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    const CrLf crLf{EqualAvx2(lo, hi, '\r'), EqualAvx2(lo, hi, '\n')};
    out.bits[kLineEnd] = crLf.cr | crLf.lf | EqualAvx2(lo, hi, '\0');
    out.bits[kBlank] = EqualAvx2(lo, hi, ' ');
    out.bits[kComma] = EqualAvx2(lo, hi, ',');
    out.bits[kBar] = EqualAvx2(lo, hi, '|');
    out.bits[kEquals] = EqualAvx2(lo, hi, '=');
    out.bits[kClosing] = EqualAvx2(lo, hi, '>');
    out.bits[kOpening] = EqualAvx2(lo, hi, '<');
    return crLf;
}

// AVX-512 with byte compares (AVX512BW): each compare of the 64 bytes against a byte
// gives the class's mask itself.
#define TARVANEL_AVX512 __attribute__((target("avx512f,avx512bw"), always_inline)) inline

TARVANEL_AVX512 std::uint64_t EqualAvx512(__m512i v, char c) {
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

TARVANEL_AVX512 CrLf ClassifyAvx512(const char* data, BlockMasks& out) {
    const __m512i v = _mm512_loadu_si512(data);
    const CrLf crLf{EqualAvx512(v, '\r'), EqualAvx512(v, '\n')};
    out.bits[kLineEnd] = crLf.cr | crLf.lf | _mm512_testn_epi8_mask(v, v);
    out.bits[kBlank] = EqualAvx512(v, ' ');
    out.bits[kComma] = EqualAvx512(v, ',');
    out.bits[kBar] = EqualAvx512(v, '|');
    out.bits[kEquals] = EqualAvx512(v, '=');
    out.bits[kClosing] = EqualAvx512(v, '>');
    out.bits[kOpening] = EqualAvx512(v, '<');
    return crLf;
}

#endif

// Writes the index of each line break of a block, base on, to at and returns how many
// there are: its line ends but the LF of a CR LF. carry is 1 when the byte before the
// block is a CR, and is left so for the next block.
[[gnu::always_inline]] inline std::size_t PutBreaks(const BlockMasks& masks, CrLf crLf,
                                                    std::uint64_t& carry, std::uint32_t base,
                                                    std::uint32_t* at) {
    std::uint64_t breaks = masks.bits[kLineEnd] & ~(crLf.lf & (crLf.cr << 1 | carry));
    carry = crLf.cr >> 63;
    // Four at a time: most blocks hold fewer, and the indexes written past them are
    // overwritten by the next block's.
    const auto count = static_cast<std::size_t>(std::popcount(breaks));
    for (std::size_t i = 0; i < count || i == 0; i += 4) {
        for (std::size_t j = i; j < i + 4; ++j) {
            at[j] = base + static_cast<std::uint32_t>(std::countr_zero(breaks));
            breaks &= breaks - 1;
        }
    }
    return count;
}

// Each level's classifiers of blocks in turn, with and without their breaks, for the
// function table below; target is the instructions the level may use.
#define TARVANEL_CLASSIFIERS(Level, target)                                                        \
    target void Classify##Level##Blocks(const char* data, std::size_t count, BlockMasks* masks) {  \
        for (std::size_t b = 0; b < count; ++b) {                                                  \
            Classify##Level(data + 64 * b, masks[b]);                                              \
        }                                                                                          \
    }                                                                                              \
    target std::size_t Classify##Level##Stretch(                                                   \
        const char* data, std::size_t count, std::uint64_t* masks, std::size_t stride,             \
        std::uint64_t& carry, std::uint32_t base, std::uint32_t* at) {                             \
        std::uint64_t last = carry; /* kept out of memory */                                       \
        std::size_t found = 0;                                                                     \
        for (std::size_t b = 0; b < count; ++b) {                                                  \
            BlockMasks block;                                                                      \
            const CrLf crLf = Classify##Level(data + 64 * b, block);                               \
            for (unsigned c = 0; c < kClassCount; ++c) {                                           \
                masks[c * stride + b] = block.bits[c];                                             \
            }                                                                                      \
            found += PutBreaks(block, crLf, last, base + static_cast<std::uint32_t>(64 * b),       \
                               at + found);                                                        \
        }                                                                                          \
        carry = last;                                                                              \
        return found;                                                                              \
    }
TARVANEL_CLASSIFIERS(Plain, )
#if defined(TARVANEL_X86_64)
TARVANEL_CLASSIFIERS(Sse2, )
TARVANEL_CLASSIFIERS(Avx2, __attribute__((target("avx2,popcnt,bmi"))))
TARVANEL_CLASSIFIERS(Avx512, __attribute__((target("avx512f,avx512bw,popcnt,bmi"))))
#endif
#undef TARVANEL_CLASSIFIERS

#if defined(TARVANEL_X86_64)

// The first NUL from index from on, a byte at a time, for the last bytes of a search.
std::size_t FirstNulFrom(const char* data, std::size_t from, std::size_t size) {
    while (from < size && data[from] != '\0') {
        ++from;
    }
    return from;
}

std::size_t FindNulSse2(const char* data, std::size_t size) {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    auto nuls = [&](int q) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * q)),
                              zero);
    };
    // Up to the 64 bytes that hold the first NUL.
    while (size - i >= 64 && _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(nuls(0), nuls(1)),
                                                            _mm_or_si128(nuls(2), nuls(3)))) == 0) {
        i += 64;
    }
    return FirstNulFrom(data, i, size);
}

__attribute__((target("avx2"))) std::size_t FindNulAvx2(const char* data, std::size_t size) {
    std::size_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    while (size - i >= 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
        if (_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpeq_epi8(lo, zero), _mm256_cmpeq_epi8(hi, zero))) != 0) {
            break;
        }
        i += 64;
    }
    return FirstNulFrom(data, i, size);
}

__attribute__((target("avx512f,avx512bw"))) std::size_t FindNulAvx512(const char* data,
                                                                      std::size_t size) {
    std::size_t i = 0;
    // 256 bytes at a time: their least byte is 0 where one of them is.
    for (; size - i >= 256; i += 256) {
        const char* const at = data + i;
        const __m512i least = _mm512_min_epu8(
            _mm512_min_epu8(_mm512_loadu_si512(at), _mm512_loadu_si512(at + 64)),
            _mm512_min_epu8(_mm512_loadu_si512(at + 128), _mm512_loadu_si512(at + 192)));
        if (_mm512_testn_epi8_mask(least, least) != 0) {
            break;
        }
    }
    for (; i < size; i += 64) {
        // The text's last bytes through a masked load, which reads nothing past them.
        const std::size_t left = size - i;
        const __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i v = _mm512_maskz_loadu_epi8(in, data + i);
        if (const __mmask64 nuls = _mm512_testn_epi8_mask(v, v) & in; nuls != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(nuls));
        }
    }
    return size;
}

#endif

// Where the last bytes have no level of their own: the C library's search.
std::size_t FindNulPlain(const char* data, std::size_t size) {
    const void* nul = std::memchr(data, '\0', size);
    return nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - data);
}

// What each level does.
struct LevelFunctions {
    BlockClassifier classify;
    std::size_t (*classifyStretch)(const char* data, std::size_t count, std::uint64_t* masks,
                                   std::size_t stride, std::uint64_t& carry, std::uint32_t base,
                                   std::uint32_t* at);
    std::size_t (*findNul)(const char* data, std::size_t size);
};

LevelFunctions FunctionsAt(ScanLevel level) {
    switch (level) {
#if defined(TARVANEL_X86_64)
    case ScanLevel::Avx512:
        return {ClassifyAvx512Blocks, ClassifyAvx512Stretch, FindNulAvx512};
    case ScanLevel::Avx2:
        return {ClassifyAvx2Blocks, ClassifyAvx2Stretch, FindNulAvx2};
    case ScanLevel::Sse2:
        return {ClassifySse2Blocks, ClassifySse2Stretch, FindNulSse2};
#else
    case ScanLevel::Avx512:
    case ScanLevel::Avx2:
    case ScanLevel::Sse2:
        break;
#endif
    case ScanLevel::Plain:
        break;
    }
    return {ClassifyPlainBlocks, ClassifyPlainStretch, FindNulPlain};
}

} // namespace

std::size_t FindNul(ScanLevel level, const char* data, std::size_t size) {
    return FunctionsAt(level).findNul(data, size);
}

BlockClassifier ClassifierAt(ScanLevel level) {
    return FunctionsAt(level).classify;
}

namespace {

// Every level this processor and system can run, Plain first.
std::vector<ScanLevel> FindLevels() {
    std::vector<ScanLevel> levels{ScanLevel::Plain};
#if defined(TARVANEL_X86_64)
    // The compiler's check asks the processor and whether the system saves the registers.
    __builtin_cpu_init();
    levels.push_back(ScanLevel::Sse2);
    // The two upper levels count a block's line breaks and take their indexes with
    // POPCNT and BMI, which every processor with AVX2 has; they are asked all the same.
    const bool counts = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    if (counts && __builtin_cpu_supports("avx2")) {
        levels.push_back(ScanLevel::Avx2);
    }
    if (counts && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) {
        levels.push_back(ScanLevel::Avx512);
    }
#endif
    return levels;
}

} // namespace

ScanLevel BestScanLevel() {
    static const ScanLevel best = ScanLevelsHere().back();
    return best;
}

std::vector<ScanLevel> ScanLevelsHere() {
    static const std::vector<ScanLevel> levels = FindLevels();
    return levels;
}

void ClassifyBlocks(ScanLevel level, const char* data, std::size_t count, BlockMasks* masks) {
    ClassifierAt(level)(data, count, masks);
}

namespace {

// The fewer than 64 bytes at data, the end of a text, as a whole block: padded with
// bytes of no class.
struct PaddedEnd {
    PaddedEnd(const char* data, std::size_t size) {
        std::memset(bytes, 'x', sizeof bytes);
        std::memcpy(bytes, data, size);
    }
    char bytes[64];
};

} // namespace

std::size_t ClassifyStretch(ScanLevel level, const char* data, std::size_t size,
                            std::uint64_t* masks, std::size_t stride, bool& crBefore,
                            std::uint32_t* at) {
    const LevelFunctions functions = FunctionsAt(level);
    std::uint64_t carry = crBefore ? 1 : 0;
    const std::size_t whole = size / 64;
    std::size_t found = functions.classifyStretch(data, whole, masks, stride, carry, 0, at);
    if (whole * 64 < size) {
        const PaddedEnd end(data + whole * 64, size - whole * 64);
        found += functions.classifyStretch(end.bytes, 1, masks + whole, stride, carry,
                                           static_cast<std::uint32_t>(whole * 64), at + found);
    }
    if (size > 0) {
        crBefore = data[size - 1] == '\r';
    }
    return found;
}

void ClassifyEnd(BlockClassifier classify, const char* data, std::size_t size, BlockMasks& masks) {
    const PaddedEnd end(data, size);
    classify(end.bytes, 1, &masks);
}

void ClassifiedText::loadFrom(std::size_t start) {
    firstBlock_ = start;
    blocks_ = std::min(kWindow, totalBlocks() - firstBlock_);
    const std::size_t whole = std::min(blocks_, text_.size() / 64 - firstBlock_);
    const BlockClassifier classify = ClassifierAt(level_);
    classify(text_.data() + firstBlock_ * 64, whole, masks_);
    if (whole < blocks_) {
        // The text's last, partial block.
        const std::size_t at = (firstBlock_ + whole) * 64;
        ClassifyEnd(classify, text_.data() + at, text_.size() - at, masks_[whole]);
    }
}

} // namespace tarvanel
