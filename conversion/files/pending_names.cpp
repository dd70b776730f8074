/*
 * Keeps a process-wide table of 16 slots. A PendingName claims a free slot through `taken` and
 * publishes its folder and name through `set`, which is stored only after the name is written.
 * RemovePendingFiles removes every slot marked set. Moving a PendingName hands its slot on, and
 * forgetting or destroying it frees the slot.
 */
#include "pending_names.h"

#include "system_files.h"

#include <array>
#include <atomic>
#include <cstring>

namespace tarvanel {
namespace {

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> set{false};
    std::intptr_t folder = -1;
    alignas(8) char name[kPendingNameBytes + 2] = {};
};
std::array<Slot, 16> slots;

} // namespace

PendingName::PendingName(std::intptr_t folder, const void* name, std::size_t size) {
    if (size > kPendingNameBytes) {
        // A name that is too long, or a table with every slot taken, leaves slot_ at -1, so
        // nothing is remembered and forget does nothing.
        return;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) {
            slots[i].folder = folder;
            std::memcpy(slots[i].name, name, size);
            // Two zero bytes end a name of either byte or wide characters.
            slots[i].name[size] = '\0';
            slots[i].name[size + 1] = '\0';
            slots[i].set.store(true);
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

PendingName& PendingName::operator=(PendingName&& other) noexcept {
    if (this != &other) {
        forget();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void PendingName::forget() noexcept {
    if (slot_ >= 0) {
        // set is cleared before taken, so no new claim can rewrite the name while
        // RemovePendingFiles may still see the slot as set.
        slots[static_cast<std::size_t>(slot_)].set.store(false);
        slots[static_cast<std::size_t>(slot_)].taken.store(false);
        slot_ = -1;
    }
}

void RemovePendingFiles() noexcept {
    for (Slot& slot : slots) {
        if (slot.set.load()) {
            sys::RemoveNow(slot.folder, slot.name);
        }
    }
}

} // namespace tarvanel
