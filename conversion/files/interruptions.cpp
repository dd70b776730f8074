#include "interruptions.h"

#include "pending_names.h"

#include <atomic>
#include <cstdlib>

namespace tarvanel {
namespace {

std::atomic<int> holders{0};
std::atomic<int> waiting{0}; // the signal that came while held, or 0

static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

[[noreturn]] void endNow(int signal) noexcept {
    RemovePendingFiles();
    std::_Exit(128 + signal);
}

} // namespace

InterruptionsHeld::InterruptionsHeld() noexcept {
    holders.fetch_add(1);
}

InterruptionsHeld::~InterruptionsHeld() {
    if (holders.fetch_sub(1) == 1) {
        if (const int signal = waiting.exchange(0); signal != 0) {
            endNow(signal);
        }
    }
}

void Interrupted(int signal) noexcept {
    waiting.store(signal);
    // Checked after the signal is noted, so that a holder that ends meanwhile sees it.
    if (holders.load() == 0 && waiting.exchange(0) != 0) {
        endNow(signal);
    }
}

bool InterruptionWaiting() noexcept {
    return waiting.load() != 0;
}

} // namespace tarvanel
