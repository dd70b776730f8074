// libFuzzer target: the checker reading any bytes portion by portion, with its quiet
// lines, lines across portions and long lines kept only in part, must find what the full
// reading of each whole line finds: the same findings where every line is kept whole,
// at the same bytes where long ones are not. The first byte chooses the portion size, the
// second the size of each read, the third the header.
#include "check_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace tarvanel;
    if (size < 3) {
        return 0;
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 3, size - 3);
    const LineList none;
    // A header of 1 KB or more makes the encoding known before the first line, and with
    // it the masks' quiet lines.
    const LineList utf8 = {"<META CHARSET=\"utf-8\">" + std::string(bytes[2] % 4 / 2 * 1100, ' ')};
    const CheckedPage page{bytes[2] % 8 < 2 ? none : utf8, none,
                           bytes[2] % 2 == 0 ? std::nullopt
                                             : std::optional<std::string_view>("a&copy")};
    CheckReading reading;
    reading.portion = std::size_t{bytes[0]} * 8 + 1;
    const std::size_t chunk = std::size_t{bytes[1]} * 8 + 1;
    const std::vector<testing::Told> expected =
        testing::CheckedLineByLine(data, page, data.substr(0, std::min(reading.portion, chunk)));
    if (testing::CheckedThrough(data, page, reading, chunk) != expected) {
        std::abort();
    }
    reading.longLine = 48;
    reading.dropAtLeast = bytes[1] % 16 + 1;
    std::vector<testing::Told> placed = testing::CheckedThrough(data, page, reading, chunk);
    std::vector<testing::Told> places = testing::CheckedLineByLine(
        data, page, data.substr(0, std::min(reading.portion, chunk)), reading.longLine);
    for (auto* found : {&placed, &places}) {
        for (testing::Told& t : *found) {
            t.message.clear();
        }
    }
    if (placed != places) {
        std::abort();
    }
    return 0;
}
