/*
 * Clamps each axis of the frame into the available area on its own.
 */
#include "screen_placement.h"

#include <algorithm>

namespace tarvanel::ui {

QPoint PlaceOnScreen(const QRect& available, const QRect& frame) {
    auto axis = [](int at, int size, int start, int length) {
        if (size >= length) {
            return start;
        }
        // Example: frame at 1900, width 200, area starting at 0 with length 1920 gives 1720, the
        // last start that keeps the frame inside.
        return std::clamp(at, start, start + length - size);
    };
    return {axis(frame.x(), frame.width(), available.x(), available.width()),
            axis(frame.y(), frame.height(), available.y(), available.height())};
}

} // namespace tarvanel::ui
