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
    classes['\r'] = classes['\n'] = classes['\0'] = 1u << kLineEnd;
    for (unsigned c = kBlank; c < kClassCount; ++c) {
        classes[kClassByte[c]] = static_cast<unsigned char>(1u << c);
    }
    return classes;
}();

void ClassifyPlain(const char* data, std::size_t count, BlockMasks* masks) {
    for (std::size_t b = 0; b < count; ++b, data += 64) {
        BlockMasks& out = masks[b];
        std::fill(std::begin(out.bits), std::end(out.bits), 0);
        for (unsigned i = 0; i < 64; ++i) {
            for (unsigned bits = kClassesOf[static_cast<unsigned char>(data[i])]; bits != 0;
                 bits &= bits - 1) {
                out.bits[std::countr_zero(bits)] |= std::uint64_t{1} << i;
            }
        }
    }
}

#if defined(TARVANEL_X86_64)

// SSE2 is part of every x86-64 processor.
void ClassifySse2(const char* data, std::size_t count, BlockMasks* masks) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    __m128i wanted[kClassCount];
    for (unsigned c = kBlank; c < kClassCount; ++c) {
        wanted[c] = _mm_set1_epi8(static_cast<char>(kClassByte[c]));
    }
    for (std::size_t b = 0; b < count; ++b, data += 64) {
        __m128i bytes[4];
        for (int q = 0; q < 4; ++q) {
            bytes[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q));
        }
        auto mask = [&](auto&& test) {
            std::uint64_t m = 0;
            for (int q = 0; q < 4; ++q) {
                m |= static_cast<std::uint64_t>(
                         static_cast<unsigned>(_mm_movemask_epi8(test(bytes[q]))))
                     << (16 * q);
            }
            return m;
        };
        BlockMasks& out = masks[b];
        out.bits[kLineEnd] = mask([&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, nul));
        });
        for (unsigned c = kBlank; c < kClassCount; ++c) {
            out.bits[c] = mask([&](__m128i v) { return _mm_cmpeq_epi8(v, wanted[c]); });
        }
    }
}

// Chosen at run time, so only these functions use AVX2 instructions. They keep no vector
// beyond their registers, as 32-byte spills are not safe on every x86-64 ABI's stack.
#define TARVANEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

TARVANEL_AVX2 std::uint64_t JoinAvx2(__m256i lo, __m256i hi) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

TARVANEL_AVX2 std::uint64_t EqualAvx2(__m256i lo, __m256i hi, char c) {
    const __m256i v = _mm256_set1_epi8(c);
    return JoinAvx2(_mm256_cmpeq_epi8(lo, v), _mm256_cmpeq_epi8(hi, v));
}

TARVANEL_AVX2 __m256i LineEndsAvx2(__m256i v) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                           _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))),
                           _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) void ClassifyAvx2(const char* data, std::size_t count,
                                                  BlockMasks* masks) {
    for (std::size_t b = 0; b < count; ++b, data += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
        BlockMasks& out = masks[b];
        out.bits[kLineEnd] = JoinAvx2(LineEndsAvx2(lo), LineEndsAvx2(hi));
        out.bits[kBlank] = EqualAvx2(lo, hi, ' ');
        out.bits[kComma] = EqualAvx2(lo, hi, ',');
        out.bits[kBar] = EqualAvx2(lo, hi, '|');
        out.bits[kEquals] = EqualAvx2(lo, hi, '=');
        out.bits[kClosing] = EqualAvx2(lo, hi, '>');
        out.bits[kOpening] = EqualAvx2(lo, hi, '<');
    }
}

// AVX-512 with byte compares (AVX512BW): each compare of the 64 bytes against a byte
// gives the class's mask itself.
__attribute__((target("avx512f,avx512bw"))) void ClassifyAvx512(const char* data, std::size_t count,
                                                                BlockMasks* masks) {
    const __m512i cr = _mm512_set1_epi8('\r'), lf = _mm512_set1_epi8('\n');
    const __m512i nul = _mm512_setzero_si512();
    const __m512i blank = _mm512_set1_epi8(' '), comma = _mm512_set1_epi8(',');
    const __m512i bar = _mm512_set1_epi8('|'), equals = _mm512_set1_epi8('=');
    const __m512i closing = _mm512_set1_epi8('>'), opening = _mm512_set1_epi8('<');
    for (std::size_t b = 0; b < count; ++b, data += 64) {
        const __m512i v = _mm512_loadu_si512(data);
        BlockMasks& out = masks[b];
        out.bits[kLineEnd] = _mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, lf) |
                             _mm512_cmpeq_epi8_mask(v, nul);
        out.bits[kBlank] = _mm512_cmpeq_epi8_mask(v, blank);
        out.bits[kComma] = _mm512_cmpeq_epi8_mask(v, comma);
        out.bits[kBar] = _mm512_cmpeq_epi8_mask(v, bar);
        out.bits[kEquals] = _mm512_cmpeq_epi8_mask(v, equals);
        out.bits[kClosing] = _mm512_cmpeq_epi8_mask(v, closing);
        out.bits[kOpening] = _mm512_cmpeq_epi8_mask(v, opening);
    }
}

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
    std::size_t (*findNul)(const char* data, std::size_t size);
};

LevelFunctions FunctionsAt(ScanLevel level) {
    switch (level) {
#if defined(TARVANEL_X86_64)
    case ScanLevel::Avx512:
        return {ClassifyAvx512, FindNulAvx512};
    case ScanLevel::Avx2:
        return {ClassifyAvx2, FindNulAvx2};
    case ScanLevel::Sse2:
        return {ClassifySse2, FindNulSse2};
#else
    case ScanLevel::Avx512:
    case ScanLevel::Avx2:
    case ScanLevel::Sse2:
        break;
#endif
    case ScanLevel::Plain:
        break;
    }
    return {ClassifyPlain, FindNulPlain};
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
    if (__builtin_cpu_supports("avx2")) {
        levels.push_back(ScanLevel::Avx2);
    }
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) {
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

void ClassifyEnd(BlockClassifier classify, const char* data, std::size_t size, BlockMasks& masks) {
    char padded[64];
    std::memset(padded, 'x', sizeof padded);
    std::memcpy(padded, data, size);
    classify(padded, 1, &masks);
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
