// libFuzzer target: the streamed splitter at every scan level this processor has, and the
// portions of the portion reader split on their own, give the same lines as a plain
// byte-by-byte split of the whole text, whatever the chunking. The first byte chooses the
// chunk sizes, the second the portion size. Lines longer than a portion come whole or in
// pieces.
#include "chunked_source.h"
#include "line_list.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t step = data[0] % 7 + 1;
    const std::size_t portionSize = data[1] % 32 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<std::string> whole = tarvanel::testing::SplitLinesBytewise(text);

    for (const tarvanel::ScanLevel level : tarvanel::ScanLevelsHere()) {
        std::vector<std::string> streamed;
        tarvanel::LineSplitter splitter(level);
        auto take = [&](std::string_view line) { streamed.emplace_back(line); };
        std::size_t chunk = step;
        for (std::size_t at = 0; at < text.size(); at += chunk, chunk = chunk % 13 + step) {
            splitter.feed(text.substr(at, chunk), take);
        }
        splitter.finish(take);
        if (streamed != whole) {
            std::abort();
        }
    }

    // Whole long lines, and long lines in pieces, which must join into the same lines.
    for (const auto longLines :
         {tarvanel::PortionReader<tarvanel::testing::ChunkedSource>::LongLines::Whole,
          tarvanel::PortionReader<tarvanel::testing::ChunkedSource>::LongLines::InPieces}) {
        std::vector<std::string> portioned;
        tarvanel::testing::ChunkedSource source{text, step, true};
        tarvanel::PortionReader reader(source, portionSize, tarvanel::BestScanLevel(), longLines);
        tarvanel::ByteBuffer portion;
        while (reader.next(portion)) {
            if (reader.longLine()) {
                std::string line;
                reader.readLongLine([&](std::string_view piece) { line += piece; });
                portioned.push_back(std::move(line));
                continue;
            }
            for (auto& line : tarvanel::testing::SplitLines(portion.view())) {
                portioned.push_back(std::move(line));
            }
        }
        if (portioned != whole) {
            std::abort();
        }
    }
    return 0;
}
