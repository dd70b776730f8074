#include "link_label.h"
#include "link_colours.h"
#include "link_opener.h"
#include "text_bridge.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace tarvanel::ui {
namespace {

const QColor kRestColor = Qt::blue;

} // namespace

LinkLabel::LinkLabel(QWidget* parent) : LinkLabel(QString(), parent) {}

LinkLabel::LinkLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), PopupString(WindowText(Msg::UiCopyLinkLocation)),
      opener_([this](const QUrl& url) {
          OpenLink(url, this, [this, address = url.toString()] { emit openFailed(address); });
      }) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(CursorMouseOver);
    // Reached by Tab, not by a click, so that the mouse leaves no focus frame behind.
    setFocusPolicy(Qt::TabFocus);
    show(Look::Rest);
}

void LinkLabel::show(Look look) {
    look_ = look;
    const QColor wanted = look == Look::MouseOver ? ColorMouseOver
                          : look == Look::Active  ? ColorActive
                                                  : kRestColor;
    // Judged on the panel's palette: the label's own text colour is the link's.
    current_ = ReadableLinkColour(wanted, parentWidget() != nullptr ? parentWidget()->palette()
                                                                    : QGuiApplication::palette());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, current_);
    colouring_ = true;
    setPalette(colours);
    colouring_ = false;
}

void LinkLabel::changeEvent(QEvent* event) {
    // A new palette (a dark theme chosen while the window is open) gets colours of its own.
    if (event->type() == QEvent::PaletteChange && !colouring_) {
        show(look_);
    }
    QLabel::changeEvent(event);
}

QMenu* LinkLabel::createPopup() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(PopupString), &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(Url); });
    return menu;
}

void LinkLabel::open() {
    opener_(QUrl(Url));
}

void LinkLabel::showPopup() {
    show(Look::Rest);
    QMenu* menu = createPopup();
    // Return then copies at once, as the entry is the only one.
    menu->setActiveAction(menu->actions().constFirst());
    menu->popup(mapToGlobal(rect().bottomLeft()));
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setCursor(CursorMouseOver);
    show(Look::MouseOver);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    show(Look::Rest);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        show(Look::Active);
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool inside = rect().contains(event->position().toPoint());
        show(inside ? Look::MouseOver : Look::Rest);
        if (inside) {
            open();
        }
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showPopup();
        return;
    }
    show(Look::Rest);
    createPopup()->popup(event->globalPos());
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            open();
            return;
        }
        break;
    case Qt::Key_Menu:
        showPopup();
        return;
    default:
        if (shiftF10) {
            showPopup();
            return;
        }
        break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent*) {
    // Drawn as a label of plain text draws itself: a label that takes the focus would
    // lay its text out as a document instead, a pixel off at some scales.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    style()->drawItemText(&painter, area, static_cast<int>(align | Qt::TextHideMnemonic), palette(),
                          isEnabled(), text(), foregroundRole());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace tarvanel::ui
