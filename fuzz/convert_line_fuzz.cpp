// libFuzzer target: the line converter on any bytes, with and without a target.
#include "line_converter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    tarvanel::ConvertScratch scratch;
    std::string out;
    tarvanel::AppendConvertedLine(out, line, size % 2 == 0, "frame", scratch);
    return 0;
}
