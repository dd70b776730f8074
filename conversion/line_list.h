// LineList: an ordered list of 8-bit text lines, read from and written to files
// with the data file's line-break rules, and the splitter those rules are made of.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// Splits bytes into lines as they arrive, chunk by chunk: CR LF is one break, every
// other CR or LF ends a line by itself, and a NUL ends the text. The lines are the same
// whichever way the input is cut into chunks.
class LineSplitter {
  public:
    // Hands every completed line to emit(std::string_view). Returns false once a NUL
    // has ended the text; everything fed after that is ignored.
    template <class Emit> bool feed(std::string_view chunk, Emit&& emit);
    // Hands over the last line when the text did not end in a break.
    template <class Emit> void finish(Emit&& emit);
    bool ended() const { return ended_; }

  private:
    std::string partial_;  // start of a line that the previous chunk did not complete
    bool afterCr_ = false; // the previous byte was a CR, so a leading LF belongs to it
    bool hasPartial_ = false;
    bool ended_ = false;
};

class InputFile;

// Splits a whole text at once; the same lines as feeding it to a LineSplitter.
std::vector<std::string> SplitLines(std::string_view text);

// Reads the file to its end (or its first NUL) and hands over each line in order.
void ReadLines(InputFile& file, const std::function<void(std::string_view)>& emit);

class LineList {
  public:
    LineList() = default;
    LineList(std::initializer_list<std::string> lines) : lines_(lines) {}
    explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Reads the file at path; throws FileError "Datei <path> kann nicht geöffnet werden"
    // when it cannot be opened or is not a regular file.
    static LineList readFile(const std::string& path);
    // Writes every line followed by CR LF, replacing the file only once all is written.
    void writeFile(const std::string& path) const;

    // 0-based index of the first line equal to text, letter case ignored; -1 if none.
    int indexOf(std::string_view text) const;
    void append(std::string line) { lines_.push_back(std::move(line)); }

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    const std::vector<std::string>& lines() const { return lines_; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }
    bool operator==(const LineList&) const = default;

  private:
    std::vector<std::string> lines_;
};

template <class Emit> bool LineSplitter::feed(std::string_view chunk, Emit&& emit) {
    if (ended_) {
        return false;
    }
    std::size_t start = 0;
    std::size_t i = 0;
    if (afterCr_ && !chunk.empty()) {
        afterCr_ = false;
        if (chunk[0] == '\n') {
            start = i = 1;
        }
    }
    auto complete = [&](std::size_t end) {
        if (hasPartial_) {
            partial_.append(chunk.substr(start, end - start));
            emit(std::string_view(partial_));
            partial_.clear();
            hasPartial_ = false;
        } else {
            emit(chunk.substr(start, end - start));
        }
    };
    const std::size_t n = chunk.size();
    for (; i < n; ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r' && c != '\0') {
            continue;
        }
        if (c == '\0') {
            if (i > start || hasPartial_) {
                complete(i);
            }
            ended_ = true;
            return false;
        }
        complete(i);
        if (c == '\r') {
            if (i + 1 == n) {
                afterCr_ = true;
            } else if (chunk[i + 1] == '\n') {
                ++i;
            }
        }
        start = i + 1;
    }
    if (start < n) {
        partial_.append(chunk.substr(start));
        hasPartial_ = true;
    }
    return true;
}

template <class Emit> void LineSplitter::finish(Emit&& emit) {
    if (hasPartial_) {
        emit(std::string_view(partial_));
        partial_.clear();
        hasPartial_ = false;
    }
    afterCr_ = false;
}

} // namespace tarvanel
