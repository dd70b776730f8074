/*
 * Keeps, for each Call, a planned error with a number of calls to let through first, plus an
 * optional step to run before each call; Take is what the code under test consults. Inject plans
 * an error, Before sets a step and Clear resets both. Counters are atomics and steps sit behind a
 * mutex, so plans can change while other threads take from them.
 */
#include "fault_seam.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace tarvanel::faults {
namespace {

struct Planned {
    std::atomic<int> error{0};
    std::atomic<int> skip{0};
};
Planned planned[static_cast<std::size_t>(Call::Count)];
// Shared, so that a step still runs to its end on one thread while another clears it.
std::mutex stepsGuard;
std::shared_ptr<const std::function<void()>> steps[static_cast<std::size_t>(Call::Count)];

Planned& of(Call call) {
    return planned[static_cast<std::size_t>(call)];
}

} // namespace

void Inject(Call call, int error, int skip) {
    of(call).skip.store(skip);
    of(call).error.store(error);
}

void Before(Call call, std::function<void()> step) {
    const std::lock_guard<std::mutex> guard(stepsGuard);
    steps[static_cast<std::size_t>(call)] =
        std::make_shared<const std::function<void()>>(std::move(step));
}

void Clear() {
    for (Planned& p : planned) {
        p.error.store(0);
        p.skip.store(0);
    }
    const std::lock_guard<std::mutex> guard(stepsGuard);
    for (auto& step : steps) {
        step.reset();
    }
}

// Example: after Inject(c, 5, 2), Take returns 0, 0, then 5, and error is 0 again, so later calls
// return 0 at once; the step runs on every call, outside the lock.
int Take(Call call) noexcept {
    std::shared_ptr<const std::function<void()>> step;
    {
        const std::lock_guard<std::mutex> guard(stepsGuard);
        step = steps[static_cast<std::size_t>(call)];
    }
    if (step) {
        (*step)();
    }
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
