#include "fault_seam.h"

#include <atomic>
#include <cstddef>

namespace tarvanel::faults {
namespace {

struct Planned {
    std::atomic<int> error{0};
    std::atomic<int> skip{0};
};
Planned planned[static_cast<std::size_t>(Call::Count)];

Planned& of(Call call) {
    return planned[static_cast<std::size_t>(call)];
}

} // namespace

void Inject(Call call, int error, int skip) {
    of(call).skip.store(skip);
    of(call).error.store(error);
}

void Clear() {
    for (Planned& p : planned) {
        p.error.store(0);
        p.skip.store(0);
    }
}

int Take(Call call) noexcept {
    Planned& p = of(call);
    if (p.error.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    if (p.skip.fetch_sub(1) > 0) {
        return 0;
    }
    return p.error.exchange(0);
}

} // namespace tarvanel::faults
