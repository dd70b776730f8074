#include "byte_classifier.h"
#include "guarded_bytes.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tarvanel {
namespace {

// The class of each byte, as the rules name it.
bool IsOfClass(char c, ByteClass of) {
    switch (of) {
    case kLineEnd:
        return c == '\r' || c == '\n' || c == '\0';
    case kBlank:
        return c == ' ';
    case kComma:
        return c == ',';
    case kBar:
        return c == '|';
    case kEquals:
        return c == '=';
    case kClosing:
        return c == '>';
    case kOpening:
        return c == '<';
    case kClassCount:
        break;
    }
    return false;
}

// Random bytes, most of them of a class or differing from one only in the top bit, which
// a signed comparison could mistake for it.
std::string RandomText(std::mt19937& random, std::size_t size) {
    const char nearby[] = {'\r',   '\n',   '\0',   ' ',    ',',    '|',    '=',
                           '>',    '<',    'a',    '\x8d', '\x8a', '\x80', '\xa0',
                           '\xac', '\xfc', '\xbd', '\xbe', '\xbc', '\xff'};
    std::string text(size, 'x');
    for (char& c : text) {
        c = random() % 4 == 0 ? static_cast<char>(random()) : nearby[random() % std::size(nearby)];
    }
    return text;
}

TEST(ClassifyBlocks, SetTheBitOfEveryByteOfEachClassAtEveryLevel) {
    std::mt19937 random(3);
    const std::string text = RandomText(random, 64 * 200);
    for (const ScanLevel level : ScanLevelsHere()) {
        std::vector<BlockMasks> masks(200);
        ClassifyBlocks(level, text.data(), masks.size(), masks.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (unsigned c = 0; c < kClassCount; ++c) {
                const bool set = (masks[i / 64].bits[c] >> (i % 64) & 1) != 0;
                ASSERT_EQ(set, IsOfClass(text[i], ByteClass(c)))
                    << "byte " << i << " (" << int(static_cast<unsigned char>(text[i]))
                    << "), class " << c << ", level " << int(level);
            }
        }
    }
}

// A text cut into stretches of random lengths: each stretch's masks hold its bytes' classes,
// and its breaks are the lines' ends as a reading a byte at a time finds them, a CR LF
// split between two stretches among them.
TEST(ClassifyStretch, FindsEveryBreakAndClassAcrossStretchesAtEveryLevel) {
    std::mt19937 random(5);
    const std::string text = RandomText(random, 64 * 300 + 17);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lfOfCrLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
        if (IsOfClass(text[i], kLineEnd) && !lfOfCrLf) {
            expected.push_back(i);
        }
    }
    for (const ScanLevel level : ScanLevelsHere()) {
        std::vector<std::size_t> found;
        bool crBefore = false;
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t size = std::min<std::size_t>(1 + random() % 300, text.size() - from);
            const std::size_t blocks = (size + 63) / 64;
            std::vector<std::uint64_t> masks(kClassCount * blocks);
            std::vector<std::uint32_t> at(size + 8);
            const std::size_t count = ClassifyStretch(level, text.data() + from, size, masks.data(),
                                                      blocks, crBefore, at.data());
            for (std::size_t k = 0; k < count; ++k) {
                found.push_back(from + at[k]);
            }
            for (std::size_t i = 0; i < blocks * 64; ++i) {
                for (unsigned c = 0; c < kClassCount; ++c) {
                    const bool set = (masks[c * blocks + i / 64] >> (i % 64) & 1) != 0;
                    ASSERT_EQ(set, i < size && IsOfClass(text[from + i], ByteClass(c)))
                        << "byte " << from + i << ", class " << c << ", level " << int(level);
                }
            }
            from += size;
        }
        EXPECT_EQ(found, expected) << "level " << int(level);
    }
}

// At every length and position, and with bytes after the end of the range that must not
// count: the range ends where a page's read ends.
TEST(FindNul, FindsTheFirstNulOfARangeAtEveryLevel) {
    std::mt19937 random(5);
    std::string text(700, 'x');
    // Every size up to a few blocks, and sizes about those that are searched in larger
    // steps.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size) {
        sizes.push_back(size);
    }
    for (const std::size_t step : {256, 512}) {
        for (std::size_t size = step - 66; size <= step + 66; ++size) {
            sizes.push_back(size);
        }
    }
    sizes.push_back(650);
    for (const ScanLevel level : ScanLevelsHere()) {
        for (const std::size_t size : sizes) {
            for (std::size_t nul = 0; nul <= size + 1 && nul < text.size(); ++nul) {
                std::fill(text.begin(), text.end(), '\x80');
                text[nul] = '\0';
                // A second, later one, where there is room.
                if (const std::size_t later = nul + 1 + random() % 70; later < text.size()) {
                    text[later] = '\0';
                }
                const std::size_t expected = std::min(nul, size);
                ASSERT_EQ(FindNul(level, text.data(), size), expected)
                    << "size " << size << ", NUL at " << nul << ", level " << int(level);
            }
        }
    }
}

// Where memory ends right after the bytes, at every size the search steps by.
TEST(FindNul, ReadsNothingPastTheEnd) {
    testing::GuardedBytes memory(1200);
    const std::string text(1200, 'x');
    for (const ScanLevel level : ScanLevelsHere()) {
        for (std::size_t size = 0; size <= text.size(); ++size) {
            const std::string_view placed = memory.place(std::string_view(text).substr(0, size));
            ASSERT_EQ(FindNul(level, placed.data(), size), size) << "size " << size;
        }
    }
}

TEST(ClassifiedText, FindsTheFirstByteOfAClassInARange) {
    std::mt19937 random(5);
    // Sizes around the window of masks it keeps (64 blocks), and not whole blocks.
    for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 13001u}) {
        const std::string text = RandomText(random, size);
        for (const ScanLevel level : ScanLevelsHere()) {
            ClassifiedText classified(text, level);
            for (int round = 0; round < 2000; ++round) {
                const std::size_t from = random() % (size + 1);
                // Mostly short ranges, as lines are, some to the end.
                const std::size_t to =
                    round % 5 == 0 ? size : std::min<std::size_t>(size, from + random() % 300);
                if (round % 7 == 0) {
                    classified.anchor(random() % (from + 1));
                }
                const auto c = ByteClass(random() % kClassCount);
                std::size_t expected = std::string::npos;
                for (std::size_t i = from; i < to; ++i) {
                    if (IsOfClass(text[i], c)) {
                        expected = i;
                        break;
                    }
                }
                ASSERT_EQ(classified.first(c, from, to), expected)
                    << "size " << size << ", [" << from << ", " << to << "), class " << c
                    << ", level " << int(level);
            }
        }
    }
}

} // namespace
} // namespace tarvanel
