#include "link_label.h"
#include "link_opener.h"
#include "text_bridge.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

namespace tarvanel::ui {
namespace {

const QColor kRestColor = Qt::blue;

} // namespace

LinkLabel::LinkLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), PopupString(WindowText(Msg::UiCopyLinkLocation)),
      opener_([this](const QUrl& url) {
          OpenLink(url, this, [this, address = url.toString()] { emit openFailed(address); });
      }) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(CursorMouseOver);
    showColor(kRestColor);
}

void LinkLabel::showColor(const QColor& color) {
    current_ = color;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

QMenu* LinkLabel::createPopup() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(PopupString), &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(Url); });
    return menu;
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setCursor(CursorMouseOver);
    showColor(ColorMouseOver);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    showColor(kRestColor);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        showColor(ColorActive);
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool inside = rect().contains(event->position().toPoint());
        showColor(inside ? ColorMouseOver : kRestColor);
        if (inside) {
            opener_(QUrl(Url));
        }
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::contextMenuEvent(QContextMenuEvent* event) {
    showColor(kRestColor);
    createPopup()->popup(event->globalPos());
}

} // namespace tarvanel::ui
