// Bytes that end where readable memory ends: the page after them cannot be read, so a
// scan that reads one byte past the end of its text crashes the test.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvanel::testing {

class GuardedBytes {
  public:
    explicit GuardedBytes(std::size_t capacity) {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        size_ = (capacity + page_ - 1) / page_ * page_ + page_;
#ifdef _WIN32
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr ||
            !VirtualProtect(base_ + size_ - page_, page_, PAGE_NOACCESS, &old)) {
            throw std::runtime_error("no guarded memory");
        }
#else
        void* base =
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            throw std::runtime_error("no guarded memory");
        }
        base_ = static_cast<char*>(base);
        if (mprotect(base_ + size_ - page_, page_, PROT_NONE) != 0) {
            throw std::runtime_error("no guarded memory");
        }
#endif
    }
    ~GuardedBytes() {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, size_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // A copy of text whose last byte is the last readable one; at most capacity bytes.
    std::string_view place(std::string_view text) {
        char* const at = base_ + size_ - page_ - text.size();
        std::memcpy(at, text.data(), text.size());
        return {at, text.size()};
    }

  private:
    std::size_t page_ = 0;
    std::size_t size_ = 0;
    char* base_ = nullptr;
};

} // namespace tarvanel::testing
