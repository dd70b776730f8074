// Windows-1252 as browsers read it: the one table of the characters its bytes stand for.
#pragma once

namespace tarvanel {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; 0 marks the five bytes it
// leaves undefined, which browsers read as the control characters of the same codes.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character that a Windows-1252 byte stands for, as browsers decode it.
constexpr char32_t Windows1252Character(unsigned char byte) {
    const char16_t mapped = (byte >= 0x80 && byte <= 0x9F) ? kWindows1252High[byte - 0x80] : 0;
    return mapped != 0 ? mapped : char32_t{byte};
}

// The Windows-1252 byte that stands for a character; -1 where none does.
constexpr int Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (Windows1252Character(static_cast<unsigned char>(0x80 + i)) == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

} // namespace tarvanel
