// ByteBuffer: a growable run of bytes whose new room is left uninitialised, for
// buffers that a read fills straight away.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace tarvanel {

class ByteBuffer {
  public:
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

    // Makes room for extra more bytes after the end and returns where they go. The
    // size stays as it is until resize() takes them in.
    char* roomFor(std::size_t extra) {
        if (capacity_ - size_ < extra) {
            const std::size_t capacity = std::max(size_ + extra, capacity_ * 2);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) {
                std::memcpy(grown.get(), data_.get(), size_);
            }
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // Sets the size to at most the room made so far.
    void resize(std::size_t size) { size_ = std::min(size, capacity_); }
    void assign(std::string_view bytes) {
        size_ = 0;
        if (!bytes.empty()) {
            std::memcpy(roomFor(bytes.size()), bytes.data(), bytes.size());
        }
        size_ = bytes.size();
    }
    // Removes the first count bytes, keeping the rest.
    void dropFront(std::size_t count) {
        count = std::min(count, size_);
        if (count > 0 && count < size_) {
            std::memmove(data_.get(), data_.get() + count, size_ - count);
        }
        size_ -= count;
    }
    void swap(ByteBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace tarvanel
