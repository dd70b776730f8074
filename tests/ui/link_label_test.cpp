#include "link_label.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

using tarvanel::ui::LinkLabel;

class LinkLabelTest : public QObject {
    Q_OBJECT

    // A shown label with a recording opener.
    struct Shown {
        QWidget window;
        LinkLabel* link = new LinkLabel(QStringLiteral("Homepage"), &window);
        QList<QUrl> opened;
        Shown() {
            window.resize(200, 100);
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
        QApplication::sendEvent(s.link, &menuEvent);
        QCOMPARE(s.link->currentColor(), QColor(Qt::blue));
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup != nullptr);
        popup->close();
    }
};

QTEST_MAIN(LinkLabelTest)
#include "link_label_test.moc"
