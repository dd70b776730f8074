// The bevels: a sunken frame around an area of the window, and a raised separator line
// along the bottom of its rectangle. Classes of their own, so that a screen reader is
// told what they are (panels and separators) and not that they are windows.
#pragma once

#include <QFrame>
#include <QPainter>
#include <QWidget>

namespace tarvanel::ui {

class SunkenBevel : public QFrame {
    Q_OBJECT

  public:
    using QFrame::QFrame;
};

class BottomLine : public QWidget {
    Q_OBJECT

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
