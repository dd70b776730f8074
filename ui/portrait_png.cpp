#include "portrait.h"

namespace tarvanel::ui {

QPixmap RenderedPortrait(qreal ratio) {
    // The image drawn for the nearer of the two ratios, scaled only for a ratio between.
    const bool doubled = ratio > 1.25;
    QPixmap pixmap(doubled ? QStringLiteral(":/images/portrait@2x.png")
                           : QStringLiteral(":/images/portrait.png"));
    const QSize size = QSize(64, 78) * ratio;
    if (pixmap.size() != size) {
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace tarvanel::ui
