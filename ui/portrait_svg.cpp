/*
 * Draws the SVG portrait over the whole pixmap, sized 64 x 78 times the ratio, then marks it with
 * that ratio.
 */
#include "portrait.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tarvanel::ui {

QPixmap RenderedPortrait(qreal ratio) {
    QPixmap pixmap(QSize(64, 78) * ratio);
    // A new pixmap's pixels are undefined; cleared first, the drawing's gaps stay see-through.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/images/portrait.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace tarvanel::ui
