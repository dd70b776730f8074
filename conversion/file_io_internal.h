// What the shared part of the file layer (file_io.cpp) and each system's part
// (file_io_linux.cpp, file_io_windows.cpp) expect of each other. Not for the library's
// users.
#pragma once

#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvanel {

// How a Destination is written; one system's plan of it.
struct Destination::State {
    virtual ~State() = default;
    virtual void write(const char* data, std::size_t size) = 0;
    virtual void commit(bool synced) = 0;
    virtual bool isFileOf(std::intptr_t input) const = 0;
};

// Each system's way to open a destination.
std::unique_ptr<Destination::State> OpenDestination(const std::string& path,
                                                    Destination::Fallback fallback);
std::unique_ptr<Destination::State> OpenDescriptor(int fd, const std::string& name);

// The system's handle of standard input.
std::intptr_t StandardInputHandle();

// The names of temporary files that exist at this moment, so that an interruption can
// remove them. A name is kept in the system's own form: a folder handle and bytes.
class PendingName {
  public:
    PendingName() = default;
    // Remembers name (size bytes) in folder; a name too long to remember is not.
    PendingName(std::intptr_t folder, const void* name, std::size_t size);
    PendingName(PendingName&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    PendingName& operator=(PendingName&& other) noexcept;
    ~PendingName() { forget(); }
    void forget() noexcept;

  private:
    int slot_ = -1;
};

// Removes every remembered file; safe in a signal handler.
void RemovePendingFiles() noexcept;
// The system's removal of one remembered file; safe in a signal handler.
void RemovePendingFile(std::intptr_t folder, const char* name) noexcept;
// The longest name PendingName remembers, in bytes.
constexpr std::size_t kPendingNameBytes = 1024;

} // namespace tarvanel
