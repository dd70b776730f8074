// Where a window goes so that it lies on its screen, at any display scale.
#pragma once

#include <QPoint>
#include <QRect>

namespace tarvanel::ui {

// Where a window whose outer frame would stand at frame goes so that it lies on the
// available part of its screen: unchanged where it fits, moved just as far as needed
// where it does not, and to the area's top left where it is larger than the area.
QPoint PlaceOnScreen(const QRect& available, const QRect& frame);

} // namespace tarvanel::ui
