// libFuzzer target: the streamed splitter gives the same lines as the whole-text split,
// whatever the chunking. The first byte chooses the chunk sizes.
#include "line_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t step = data[0] % 7 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> streamed;
    tarvanel::LineSplitter splitter;
    auto emit = [&](std::string_view line) { streamed.emplace_back(line); };
    std::size_t chunk = step;
    for (std::size_t at = 0; at < text.size(); at += chunk, chunk = chunk % 13 + step) {
        splitter.feed(text.substr(at, chunk), emit);
    }
    splitter.finish(emit);
    if (streamed != tarvanel::SplitLines(text)) {
        std::abort();
    }
    return 0;
}
