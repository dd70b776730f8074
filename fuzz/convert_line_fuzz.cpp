// libFuzzer target: the converter on any bytes, with and without a target, must give
// exactly what the step-by-step form of the rules gives: for the bytes as one line, and
// for the bytes up to their first NUL as a text of lines converted in one pass.
#include "line_converter.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool withTarget = size % 2 == 0;
    tarvanel::ConvertScratch scratch;
    std::string fast;
    std::string stepwise;
    tarvanel::AppendConvertedLine(fast, bytes, withTarget, "frame", scratch);
    tarvanel::AppendConvertedLineStepwise(stepwise, bytes, withTarget, "frame", scratch);
    if (fast != stepwise) {
        std::abort();
    }
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    tarvanel::ByteBuffer onePass;
    tarvanel::AppendConvertedLines(onePass, text, withTarget, "frame", scratch);
    std::string lineByLine;
    for (const std::string& line : tarvanel::testing::SplitLines(text)) {
        tarvanel::AppendConvertedLineStepwise(lineByLine, line, withTarget, "frame", scratch);
        lineByLine += "\r\n";
    }
    if (onePass.view() != lineByLine) {
        std::abort();
    }
    return 0;
}
