// Bevel: a raised separator line along the bottom of its rectangle.
#pragma once

#include <QPainter>
#include <QWidget>

namespace tarvanel::ui {

class BottomLine : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int bottom = height() - 1;
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, bottom - 1, width() - 1, bottom - 1);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, bottom, width() - 1, bottom);
    }
};

} // namespace tarvanel::ui
