// libFuzzer target: the converter on any bytes, with and without a target and at every
// scan level this processor has, must give exactly what the step-by-step form of the
// rules gives: for the bytes as one line, and for the bytes up to their first NUL as a
// text of lines converted in one pass.
#include "line_converter.h"
#include "reference.h"
#include "stepwise_converter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool withTarget = size % 2 == 0;
    std::string stepwise;
    tarvanel::testing::AppendConvertedLineStepwise(stepwise, bytes, withTarget, "frame");
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    std::string lineByLine;
    for (const std::string& line : tarvanel::testing::SplitLinesBytewise(text)) {
        tarvanel::testing::AppendConvertedLineStepwise(lineByLine, line, withTarget, "frame");
        lineByLine += "\r\n";
    }
    for (const tarvanel::ScanLevel level : tarvanel::ScanLevelsHere()) {
        tarvanel::ConvertScratch scratch;
        scratch.level = level;
        std::string fast;
        tarvanel::AppendConvertedLine(fast, bytes, withTarget, "frame", scratch);
        if (fast != stepwise) {
            std::abort();
        }
        tarvanel::ByteBuffer onePass;
        tarvanel::AppendConvertedLines(onePass, text, withTarget, "frame", scratch);
        if (onePass.view() != lineByLine) {
            std::abort();
        }
    }
    return 0;
}
