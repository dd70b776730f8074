// LineList: an ordered list of 8-bit text lines, read from and written to files
// with the data file's line-break rules, and the splitter those rules are made of.
#pragma once

#include "byte_buffer.h"
#include "byte_classifier.h"
#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel {

// Splits bytes into lines as they arrive, chunk by chunk: CR LF is one break, every
// other CR or LF ends a line by itself, and a NUL ends the text. The lines are the same
// whichever way the input is cut into chunks.
class LineSplitter {
  public:
    explicit LineSplitter(ScanLevel level = BestScanLevel()) : level_(level) {}
    // Hands every completed line to take(std::string_view). Returns false once a NUL
    // has ended the text; everything fed after that is ignored.
    template <class Take> bool feed(std::string_view chunk, Take&& take);
    // Hands over the last line when the text did not end in a break.
    template <class Take> void finish(Take&& take);

  private:
    ScanLevel level_;
    std::string partial_;  // start of a line that the previous chunk did not complete
    bool afterCr_ = false; // the previous byte was a CR, so a leading LF belongs to it
    bool hasPartial_ = false;
    bool ended_ = false;
};

// Reads the file (or any source with std::size_t read(char*, std::size_t), 0 at the
// end) to its end or its first NUL and hands over each line in order.
template <class Source, class Take> void ReadLines(Source& file, Take&& take) {
    LineSplitter splitter;
    constexpr std::size_t kChunk = 1 << 18;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    while (const std::size_t n = file.read(buffer.get(), kChunk)) {
        if (!splitter.feed(std::string_view(buffer.get(), n), take)) {
            break;
        }
    }
    splitter.finish(take);
}

// Index just past the last line break in text at or after from whose end is certain:
// an LF, or a CR followed by anything but an LF. 0 when there is none.
std::size_t CompleteLinesEnd(std::string_view text, std::size_t from);

// Reads a source (anything with std::size_t read(char*, std::size_t), 0 at the end) in
// portions of whole lines, so that each portion can be split into lines on its own and
// the lines of all portions in order are the lines of the whole text. Every portion but
// the last ends just after a certain break. The text ends at its first NUL.
// A line longer than a portion makes a long portion where the lines are Whole; where
// they come InPieces, next() says so with longLine() instead, and readLongLine() hands
// that line over a portion's size at a time, so that memory stays flat at any length.
template <class Source> class PortionReader {
  public:
    enum class LongLines { Whole, InPieces };

    PortionReader(Source& source, std::size_t portionSize, ScanLevel level = BestScanLevel(),
                  LongLines longLines = LongLines::Whole)
        : source_(source), portionSize_(portionSize), level_(level),
          inPieces_(longLines == LongLines::InPieces) {}

    // Puts the next portion in portion; false when none is left. Where longLine() is
    // then true, portion is empty and the line is read by readLongLine().
    bool next(ByteBuffer& portion) {
        if (done_) {
            return false;
        }
        longLine_ = false;
        for (;;) {
            const std::size_t cut =
                ended_ ? pending_.size() : CompleteLinesEnd(pending_.view(), scanFrom_);
            if (cut > 0 || ended_) {
                // Hand over the buffer itself and keep only the incomplete line.
                portion.swap(pending_);
                pending_.assign(portion.view().substr(cut));
                portion.resize(cut);
                scanFrom_ = 0;
                done_ = ended_;
                return true;
            }
            if (inPieces_ && pending_.size() >= portionSize_) {
                longLine_ = true;
                lineStart_ = read_ - pending_.size();
                portion.resize(0);
                return true;
            }
            readMore();
        }
    }

    // Whether next() found a line longer than a portion, and where in the source it
    // starts.
    bool longLine() const { return longLine_; }
    std::uint64_t lineStart() const { return lineStart_; }

    // Hands the bytes of the long line, in order and a portion's size at a time, to
    // take(std::string_view), and passes its break. next() then goes on after it.
    template <class Take> void readLongLine(Take&& take) {
        longLine_ = false;
        for (;;) {
            const std::string_view bytes = pending_.view();
            // The first line end, at the scan level: the C library's search goes a byte
            // at a time on some systems. A NUL is cut off before.
            ClassifiedText classified(bytes, level_);
            const std::size_t found = classified.first(kLineEnd, 0, bytes.size());
            const std::size_t end = found == ClassifiedText::npos ? bytes.size() : found;
            // A CR that ends what is read may yet be joined by an LF.
            const bool open =
                end == bytes.size() || (end + 1 == bytes.size() && bytes[end] == '\r' && !ended_);
            take(bytes.substr(0, end));
            if (!open) {
                pending_.dropFront(end + BreakLength(bytes, end));
                scanFrom_ = 0;
                return;
            }
            pending_.dropFront(end);
            if (ended_) {
                done_ = true;
                return;
            }
            readMore();
        }
    }

  private:
    void readMore() {
        // Fill up to the portion size, or by another portion size for a line that is
        // longer than that.
        const std::size_t old = pending_.size();
        const std::size_t want = old < portionSize_ ? portionSize_ - old : portionSize_;
        char* const room = pending_.roomFor(want);
        const std::size_t n = source_.read(room, want);
        read_ += n;
        // Only the new bytes and a CR just before them can complete a line.
        scanFrom_ = old > 0 ? old - 1 : 0;
        if (n == 0) {
            ended_ = true;
        } else if (const std::size_t nul = FindNul(level_, room, n); nul < n) {
            pending_.resize(old + nul);
            ended_ = true;
            return;
        }
        pending_.resize(old + n);
    }

    Source& source_;
    const std::size_t portionSize_;
    const ScanLevel level_;
    const bool inPieces_;
    ByteBuffer pending_;       // bytes read and not yet handed over
    std::size_t scanFrom_ = 0; // where pending_ may hold a break not yet looked at
    std::uint64_t read_ = 0;   // bytes read from the source
    std::uint64_t lineStart_ = 0;
    bool longLine_ = false;
    bool ended_ = false; // the source is at its end or a NUL was read
    bool done_ = false;  // the last portion was handed over
};

// The lines are kept end to end in one buffer with the offset where each one ends, so
// that a list of N bytes in L lines takes about N + 8L bytes, however short its lines.
class LineList {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const LineList* list, std::size_t index) : list_(list), index_(index) {}
        std::string_view operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const LineList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    LineList() = default;
    LineList(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) {
            append(line);
        }
    }
    explicit LineList(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            append(line);
        }
    }

    // Reads the file at path; throws FileError "Datei <path> kann nicht geöffnet werden"
    // when it cannot be opened, is not a regular file or cannot be read to its end.
    static LineList readFile(const std::string& path);
    // Reads an open file to its end.
    static LineList read(InputFile& file);
    // Writes every line followed by CR LF, replacing the file only once all is written.
    void writeFile(const std::string& path) const;

    // 0-based index of the first line equal to text, letter case ignored; -1 if none.
    int indexOf(std::string_view text) const;
    void append(std::string_view line) {
        bytes_.append(line);
        ends_.push_back(bytes_.size());
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(start, ends_[i] - start);
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    bool operator==(const LineList&) const = default;

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

template <class Take> bool LineSplitter::feed(std::string_view chunk, Take&& take) {
    if (ended_) {
        return false;
    }
    std::size_t start = 0;
    if (afterCr_ && !chunk.empty()) {
        afterCr_ = false;
        if (JoinsBreak('\r', chunk[0])) {
            start = 1;
        }
    }
    auto complete = [&](std::size_t end) {
        if (hasPartial_) {
            partial_.append(chunk.substr(start, end - start));
            take(std::string_view(partial_));
            partial_.clear();
            hasPartial_ = false;
        } else {
            take(chunk.substr(start, end - start));
        }
    };
    const std::size_t n = chunk.size();
    ClassifiedText classified(chunk, level_);
    for (std::size_t i; (i = classified.first(kLineEnd, start, n)) != ClassifiedText::npos;) {
        const char c = chunk[i];
        if (c == '\0') {
            if (i > start || hasPartial_) {
                complete(i);
            }
            ended_ = true;
            return false;
        }
        complete(i);
        // A CR at the chunk's end may be joined by an LF at the next one's start.
        afterCr_ = i + 1 == n && c == '\r';
        start = i + BreakLength(chunk, i);
    }
    if (start < n) {
        partial_.append(chunk.substr(start));
        hasPartial_ = true;
    }
    return true;
}

template <class Take> void LineSplitter::finish(Take&& take) {
    if (hasPartial_) {
        take(std::string_view(partial_));
        partial_.clear();
        hasPartial_ = false;
    }
    afterCr_ = false;
}

} // namespace tarvanel
