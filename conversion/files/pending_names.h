// The names of temporary files that exist at this moment, so that an interruption can
// remove them: one registry for the whole process, safe to read in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvanel {

// Remembers one name for as long as it lives. A name is kept in the system's own form:
// a folder handle (or none) and bytes.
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
// The longest name PendingName remembers, in bytes.
constexpr std::size_t kPendingNameBytes = 1024;

} // namespace tarvanel
