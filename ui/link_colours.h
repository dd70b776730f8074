// The colours of the panel's links against the palette they are drawn on: the given
// colours on an ordinary light palette, and on a dark or a high-contrast one the same
// hues, lightened or darkened until they stand out from the panel as far as text must.
#pragma once

#include <QColor>
#include <QPalette>

namespace tarvanel::ui {

// The least contrast of text against its background that readers can rely on.
inline constexpr double kMinimumContrast = 4.5;

// The contrast ratio of two colours, from 1 (alike) to 21 (black and white), from their
// relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// A dark palette (light text on a dark window) or a high-contrast one (black text on a
// white window, or within a shade of it).
bool IsDarkOrHighContrast(const QPalette& palette);
QColor ReadableLinkColour(const QColor& wanted, const QPalette& palette);

} // namespace tarvanel::ui
