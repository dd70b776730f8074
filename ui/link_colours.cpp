#include "link_colours.h"

#include <algorithm>
#include <cmath>

namespace tarvanel::ui {
namespace {

double luminance(const QColor& colour) {
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// Black on white is 21:1, as high-contrast palettes have it; the ordinary light palettes
// of the desktops stay below this with their grey windows (19.3:1 for Wine's #F5F5F5).
constexpr double kHighContrast = 20.5;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkOrHighContrast(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return luminance(window) < luminance(text) || ContrastRatio(window, text) >= kHighContrast;
}

QColor ReadableLinkColour(const QColor& wanted, const QPalette& palette) {
    const QColor background = palette.color(QPalette::Window);
    if (!IsDarkOrHighContrast(palette) || ContrastRatio(wanted, background) >= kMinimumContrast) {
        return wanted;
    }
    // The hue stays; the lightness moves away from the background's, a step at a time.
    const QColor hsl = wanted.toHsl();
    const double step = luminance(background) < 0.18 ? 1.0 / 255 : -1.0 / 255;
    QColor readable = wanted;
    for (double lightness = hsl.lightnessF(); lightness >= 0 && lightness <= 1; lightness += step) {
        readable = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness);
        if (ContrastRatio(readable, background) >= kMinimumContrast) {
            break;
        }
    }
    // In the 8 bits a channel is drawn with.
    return QColor(readable.rgb());
}

} // namespace tarvanel::ui
