// A source of bytes for the portion reader that hands out a text in short reads, as a
// pipe might: at most step bytes per read, with the step changing after each read when
// vary is set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tarvanel::testing {

struct ChunkedSource {
    std::string_view text;
    std::size_t step;
    bool vary = false;

    std::size_t read(char* buffer, std::size_t size) {
        const std::string_view piece = text.substr(0, std::min(size, step));
        std::copy(piece.begin(), piece.end(), buffer);
        text.remove_prefix(piece.size());
        if (vary) {
            step = step % 13 + 1;
        }
        return piece.size();
    }
};

} // namespace tarvanel::testing
