#include "file_io.h"

#include "file_error.h"

namespace tarvanel {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

} // namespace

std::uint64_t SkipToEnd(InputFile& input) {
    constexpr std::size_t kChunk = 1 << 16;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    std::uint64_t skipped = 0;
    while (const std::size_t n = input.read(buffer.get(), kChunk)) {
        skipped += n;
    }
    return skipped;
}

OutputFile::OutputFile(std::string path, Destination destination, bool synced)
    : path_(std::move(path)), destination_(std::move(destination)), synced_(synced) {
    buffer_.reserve(kBufferSize);
}

OutputFile::OutputFile(const std::string& path, Durability durability)
    : OutputFile(path,
                 // A name of nothing but blanks is a slip in a path box, not a file to
                 // make in whatever folder the program happens to run in.
                 path.find_first_not_of(' ') == std::string::npos
                     ? throw FileError::cannotCreate(path)
                     : Destination(path),
                 durability == Durability::Synced) {}

OutputFile OutputFile::descriptor(int fd, const std::string& name) {
    return OutputFile(name, Destination::descriptor(fd, name), false);
}

void OutputFile::write(std::string_view bytes) {
    // Large pieces go out directly rather than through the buffer.
    if (buffer_.size() + bytes.size() > kBufferSize || bytes.size() >= kBufferSize / 4) {
        flushBuffer();
        if (bytes.size() >= kBufferSize / 4) {
            destination_.write(bytes.data(), bytes.size());
            return;
        }
    }
    buffer_.append(bytes);
}

void OutputFile::flushBuffer() {
    if (buffer_.empty()) {
        return;
    }
    // The buffer is empty afterwards even when the write fails, so that nothing is
    // written twice.
    struct Clear {
        std::string& buffer;
        ~Clear() { buffer.clear(); }
    } clear{buffer_};
    destination_.write(buffer_.data(), buffer_.size());
}

void OutputFile::commit() {
    flushBuffer();
    destination_.commit(synced_);
}

} // namespace tarvanel
