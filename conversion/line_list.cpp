#include "line_list.h"

#include "file_io.h"

#include <cctype>

namespace tarvanel {

std::size_t CompleteLinesEnd(std::string_view text, std::size_t from) {
    for (std::size_t i = text.size(); i > from; --i) {
        const char c = text[i - 1];
        // A CR at the end may yet be joined by an LF.
        if (EndsLine(c) && (i < text.size() || !JoinsBreak(c, '\n'))) {
            return i;
        }
    }
    return 0;
}

LineList LineList::readFile(const std::string& path) {
    InputFile file(path);
    return read(file);
}

LineList LineList::read(InputFile& file) {
    LineList list;
    ReadLines(file, [&](std::string_view line) { list.append(line); });
    return list;
}

void LineList::writeFile(const std::string& path) const {
    OutputFile file(path);
    for (const std::string_view line : *this) {
        file.writeLine(line);
    }
    file.commit();
}

int LineList::indexOf(std::string_view text) const {
    // Case is folded byte by byte under the current C locale, which the front ends set
    // from the user's environment.
    auto equalIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < size(); ++i) {
        if (equalIgnoringCase((*this)[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace tarvanel
