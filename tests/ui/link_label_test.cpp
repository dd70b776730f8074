/*
 * Exercises LinkLabel in a shown window: its colours at rest, under the pointer and pressed, when
 * a click opens its address, its one-item popup that copies the address, its keyboard use, and its
 * readability on light, dark and high-contrast palettes. Openings go to a recording opener, so no
 * browser starts. Colours are read from currentColor and, except on Windows, also from a picture
 * of the drawn label.
 */
#include "link_colours.h"
#include "link_label.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <functional>

using tarvanel::ui::ContrastRatio;
using tarvanel::ui::LinkLabel;

namespace {

#ifndef _WIN32
// The panel's colour and the colour of the caption's strokes in a picture of the label:
// the pixel that stands out most from the panel's.
std::pair<QColor, QColor> drawnColours(QWidget* link) {
    const QImage image = link->grab().toImage();
    // The top-left pixel is taken as the panel, so the caption must not reach that corner; only a
    // strictly higher contrast replaces the candidate, so a blank label reports the panel's own
    // colour as its text.
    const QColor panel = image.pixelColor(0, 0);
    QColor text = panel;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (ContrastRatio(c, panel) > ContrastRatio(text, panel)) {
                text = c;
            }
        }
    }
    return {panel, text};
}
#endif

QPalette paletteOf(QColor window, QColor text) {
    // QPalette(window) derives a whole palette from that one colour; Window and WindowText are
    // then set outright, so a row's caption colour is exactly the one given.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class LinkLabelTest : public QObject {
    Q_OBJECT

    // A shown label with a recording opener.
    struct Shown {
        QWidget window;
        // The label is a child of window and is destroyed with it; the opener's lambda captures
        // this, which stays valid because the QWidget member makes Shown impossible to copy or
        // move.
        LinkLabel* link = new LinkLabel(QStringLiteral("Homepage"), &window);
        QList<QUrl> opened;
        Shown() {
            window.resize(200, 100);
            // 60 by 13 pixels from (20,20), so the point (100,50) used for releases lies outside
            // the label.
            link->setGeometry(20, 20, 60, 13);
            link->Url = QStringLiteral("https://tarvanel.example.org/");
            link->setOpener([this](const QUrl& url) { opened << url; });
            window.show();
        }
    };

  private slots:
    void changesColourOnEnterPressAndLeave() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // Blue at rest, red once the pointer enters, purple (0x80,0,0x80) while pressed, and blue
        // again on leaving even though the button was never released.
        QCOMPARE(s.link->currentColor(), QColor(Qt::blue));
        QVERIFY(s.link->font().underline());
        QCOMPARE(s.link->cursor().shape(), Qt::PointingHandCursor);
        QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QApplication::sendEvent(s.link, &enter);
        QCOMPARE(s.link->currentColor(), QColor(Qt::red));
        QTest::mousePress(s.link, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(s.link->currentColor(), QColor(0x80, 0x00, 0x80));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(s.link, &leave);
        QCOMPARE(s.link->currentColor(), QColor(Qt::blue));
    }

    void opensItsUrlOnlyOnAReleaseInside() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QTest::mousePress(s.link, Qt::LeftButton, {}, QPoint(5, 5));
        // The press is inside but the release falls outside the label, so nothing opens; a full
        // left click then opens once, and a right click adds no opening.
        QTest::mouseRelease(s.link, Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(s.opened.isEmpty());
        QTest::mouseClick(s.link, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(s.opened, QList<QUrl>{QUrl(QStringLiteral("https://tarvanel.example.org/"))});
        QTest::mouseClick(s.link, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(s.opened.size(), 1);
    }

    void copiesItsUrlFromThePopup() {
        Shown s;
        s.link->Url = QStringLiteral("mailto:bugs@tarvanel.example.org");
        // createPopup hands back a menu the test deletes itself; it holds one copy action,
        // triggered here directly without showing the menu.
        QMenu* popup = s.link->createPopup();
        QCOMPARE(popup->actions().size(), 1);
        QCOMPARE(popup->actions().first()->text(), QStringLiteral("Copy Link Location"));
        QGuiApplication::clipboard()->clear();
        popup->actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("mailto:bugs@tarvanel.example.org"));
        delete popup;
    }

    void returnsToRestColourWhenThePopupOpens() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QApplication::sendEvent(s.link, &enter);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    s.link->mapToGlobal(QPoint(5, 5)));
        // The pointer is still inside when the context menu arrives, yet the colour must already
        // be back at rest; the popup is closed afterwards so it is not left active for later
        // tests.
        QApplication::sendEvent(s.link, &menuEvent);
        QCOMPARE(s.link->currentColor(), QColor(Qt::blue));
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup != nullptr);
        popup->close();
    }

    void opensAndOffersItsPopupByKeyboard() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QCOMPARE(s.link->focusPolicy(), Qt::TabFocus);
        s.link->setFocus();
        // Return, Enter and Space each open the address, giving three openings; the menu key and
        // Shift+F10 then open the popup, Return in it copies, and the count stays three, so the
        // popup never opens the address.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QTest::keyClick(s.link, key);
        }
        QCOMPARE(s.opened.size(), 3);
        const std::pair<Qt::Key, Qt::KeyboardModifiers> popupKeys[] = {
            {Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : popupKeys) {
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(s.link, key, modifiers);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(popup != nullptr);
            QTest::keyClick(popup, Qt::Key_Return);
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), s.link->Url);
            QVERIFY(QApplication::activePopupWidget() == nullptr);
        }
        QCOMPARE(s.opened.size(), 3);
    }

    // At rest, under the pointer and pressed: the given colours on the ordinary light
    // palette, and a caption that keeps 4.5:1 to the panel on dark and high-contrast
    // ones, judged from the label as drawn.
    void staysReadableOnEveryPalette_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("givenColours");
        QTest::newRow("light") << paletteOf(QColor(0xEF, 0xEF, 0xEF), Qt::black) << true;
        QTest::newRow("Wine's light") << paletteOf(QColor(0xF5, 0xF5, 0xF5), Qt::black) << true;
        QTest::newRow("dark") << paletteOf(QColor(0x35, 0x35, 0x35), Qt::white) << false;
        QTest::newRow("dark blue-grey")
            << paletteOf(QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1)) << false;
        QTest::newRow("high contrast black") << paletteOf(Qt::black, Qt::white) << false;
        QTest::newRow("high contrast white") << paletteOf(Qt::white, Qt::black) << false;
    }
    void staysReadableOnEveryPalette() {
        QFETCH(QPalette, palette);
        QFETCH(bool, givenColours);
        Shown s;
        // The palette is set on the window and reaches the label through Qt's palette inheritance.
        s.window.setPalette(palette);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
        QEvent leave(QEvent::Leave);
        const std::pair<const char*, std::function<void()>> looks[] = {
            {"at rest", [&] { QApplication::sendEvent(s.link, &leave); }},
            {"under the pointer", [&] { QApplication::sendEvent(s.link, &enter); }},
            {"pressed", [&] { QTest::mousePress(s.link, Qt::LeftButton, {}, QPoint(5, 5)); }},
        };
        const QColor given[] = {Qt::blue, Qt::red, QColor(0x80, 0x00, 0x80)};
        for (int i = 0; i < 3; ++i) {
            // looks and given run in step by index: leave, enter, then press, each judged against
            // the colour at the same index; the press comes last so the earlier looks are not
            // taken while pressed.
            looks[i].second();
            const QColor panel = palette.color(QPalette::Window);
            const QColor text = s.link->currentColor();
#ifndef _WIN32
            // The picture shows that colour on that panel. (Wine draws captions with grey
            // antialiasing, whose pixels hold no caption's colour.)
            const auto [drawnPanel, drawnText] = drawnColours(s.link);
            QCOMPARE(drawnPanel, panel);
            QCOMPARE(drawnText, text);
#endif
            if (givenColours) {
                QCOMPARE(text, given[i]);
            } else {
                // On the other palettes the colour is judged rather than matched: at least 4.5 to
                // 1 against the panel, and within 2 degrees of hue of the given colour at that
                // index.
                QVERIFY2(
                    ContrastRatio(text, panel) >= 4.5,
                    qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                   .arg(QLatin1String(looks[i].first), text.name(), panel.name())
                                   .arg(ContrastRatio(text, panel))));
                // The same hue, only lighter or darker.
                QVERIFY2(std::abs(text.toHsl().hslHue() - given[i].toHsl().hslHue()) <= 2,
                         qPrintable(text.name()));
            }
        }
        // Ends the press outside the label, so the test leaves no button held and opens nothing.
        QTest::mouseRelease(s.link, Qt::LeftButton, {}, QPoint(100, 50));
    }
};

QTEST_MAIN(LinkLabelTest)
#include "link_label_test.moc"
