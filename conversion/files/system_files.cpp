/*
 * Closing a Handle: reset drops the close's result, close reports it, both leave the handle empty
 * and close only an owned native.
 */
#include "system_files.h"

namespace tarvanel::sys {

void Handle::reset() noexcept {
    if (native_ != kNone && owned_) {
        CloseNative(native_);
    }
    native_ = kNone;
}

Status Handle::close() noexcept {
    if (native_ == kNone) {
        return {};
    }
    const bool owned = owned_;
    const Native native = std::exchange(native_, kNone);
    return !owned || CloseNative(native) ? Status{} : LastFailure();
}

} // namespace tarvanel::sys
