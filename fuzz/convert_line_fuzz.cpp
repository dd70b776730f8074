// libFuzzer target: the line converter on any bytes, with and without a target, must
// give exactly what the step-by-step form of the rules gives.
#include "line_converter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    tarvanel::ConvertScratch scratch;
    std::string fast;
    std::string stepwise;
    tarvanel::AppendConvertedLine(fast, line, size % 2 == 0, "frame", scratch);
    tarvanel::AppendConvertedLineStepwise(stepwise, line, size % 2 == 0, "frame", scratch);
    if (fast != stepwise) {
        std::abort();
    }
    return 0;
}
