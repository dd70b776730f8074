// The portrait of the information panel.
#pragma once

#include <QPixmap>

namespace tarvanel::ui {

// The portrait drawing at 64 x 78, sharp at the screen's pixel ratio. Where Qt SVG is
// there (portrait_svg.cpp) it is drawn from the drawing itself, so that it shows without
// an image plugin; elsewhere (portrait_png.cpp) from images made of the same drawing
// at 1x and 2x.
QPixmap RenderedPortrait(qreal ratio);

} // namespace tarvanel::ui
