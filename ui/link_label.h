// LinkLabel: a caption that opens its address when clicked. Blue and underlined at
// rest, ColorMouseOver under the pointer, ColorActive while the left button is held;
// a right click offers PopupString, which copies the address. An address that no
// program takes is reported by openFailed.
#pragma once

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QUrl>
#include <functional>

class QMenu;

namespace tarvanel::ui {

class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    // Opens an address; the desktop's handler (OpenLink) unless replaced.
    using Opener = std::function<void(const QUrl&)>;

    explicit LinkLabel(const QString& caption, QWidget* parent = nullptr);

    QColor ColorMouseOver = Qt::red;
    QColor ColorActive = QColor(0x80, 0x00, 0x80); // purple
    QCursor CursorMouseOver = Qt::PointingHandCursor;
    QString PopupString;
    QString Url;

    void setOpener(Opener opener) { opener_ = std::move(opener); }
    QColor currentColor() const { return current_; }
    // The popup a right click opens, with its single entry.
    QMenu* createPopup();

  signals:
    // No program could take the address that a click handed over.
    void openFailed(const QString& url);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void showColor(const QColor& color);

    Opener opener_;
    QColor current_;
};

} // namespace tarvanel::ui
