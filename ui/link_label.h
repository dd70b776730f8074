// LinkLabel: a caption that opens its address when clicked. Blue and underlined at
// rest, ColorMouseOver under the pointer, ColorActive while the left button is held;
// a right click offers PopupString, which copies the address. By keyboard it takes the
// focus with Tab, opens with Return or Space and offers its popup on the Menu key or
// Shift+F10. On a dark or high-contrast palette its colours are lightened or darkened
// until they are readable (ReadableLinkColour). An address that no program takes is
// reported by openFailed.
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

    explicit LinkLabel(QWidget* parent = nullptr);
    explicit LinkLabel(const QString& caption, QWidget* parent = nullptr);

    QColor ColorMouseOver = Qt::red;
    QColor ColorActive = QColor(0x80, 0x00, 0x80); // purple
    QCursor CursorMouseOver = Qt::PointingHandCursor;
    QString PopupString;
    QString Url;

    void setOpener(Opener opener) { opener_ = std::move(opener); }
    // What the label shows now, as drawn on its palette.
    QColor currentColor() const { return current_; }
    // The popup a right click opens, with its single entry.
    QMenu* createPopup();
    // Opens the address, as a click does.
    void open();
    // Opens the popup below the label, as the keyboard does.
    void showPopup();

  signals:
    // No program could take the address that a click handed over.
    void openFailed(const QString& url);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    enum class Look { Rest, MouseOver, Active };
    void show(Look look);

    Opener opener_;
    Look look_ = Look::Rest;
    QColor current_;
    bool colouring_ = false;
};

} // namespace tarvanel::ui
