// The window on Wayland, under a headless Weston of its own (tests/ui/under_weston.sh):
// shown and used in the test's process, and the real program as a Wayland session starts
// it, matched to its desktop entry.
#include "Main.h"
#include "recording_dialogs.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tarvanel;
using namespace tarvanel::ui;
using tarvanel::testing::ReadBytes;
using tarvanel::testing::TempDir;
using tarvanel::testing::WriteBytes;

class WaylandTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    void showsTheWindowAndCreatesAPage() {
        TempDir dir;
        RecordingDialogs dialogs;
        TForm1 form({dir.file("veskadel.ini"), false}, &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WriteBytes(dir.file("nav.txt"), "<ITEM Home,|index.html|>\n");
        form.findChild<QLineEdit*>(QStringLiteral("Eingabe"))
            ->setText(QString::fromStdString(dir.file("nav.txt")));
        form.findChild<QLineEdit*>(QStringLiteral("Ausgabe"))
            ->setText(QString::fromStdString(dir.file("nav.htm")));
        QSignalSpy finished(&form, &TForm1::runFinished);
        QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("SpeedButton1")),
                          Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs.informations, QStringList{QStringLiteral("HTML created!")});
        QVERIFY(ReadBytes(dir.file("nav.htm")).find("<A HREF=\"index.html\">Home</A>") !=
                std::string::npos);
    }

    // Started in a Wayland session, the program shows its window there by itself (a
    // buffer committed after the compositor's configure), under its desktop entry's name.
    void startsTheProgramInAWaylandSession() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        TempDir dir; // its veskadel.ini goes beside a copy of the program
        std::filesystem::copy_file(VESKADEL, dir.file("veskadel"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QString::fromStdString(dir.file("veskadel")), QStringList());
        QVERIFY(program.waitForStarted());
        QByteArray log;
        auto said = [&](const char* request) { return log.contains(request); };
        auto shown = [&] {
            log += program.readAll();
            const qsizetype configured = log.indexOf(".ack_configure(");
            return configured >= 0 && log.indexOf(".attach(wl_buffer", configured) >= 0 &&
                   log.indexOf(".commit()", log.indexOf(".attach(wl_buffer", configured)) >= 0;
        };
        const bool settled = QTest::qWaitFor(
            [&] { return shown() || program.state() == QProcess::NotRunning; }, 20000);
        const bool up = settled && program.state() == QProcess::Running;
        program.terminate();
        program.waitForFinished(10000);
        log += program.readAll();
        QVERIFY2(up && shown(), log.right(2000).constData());
        QVERIFY(said("xdg_toplevel@") && said(".set_title(\"Tarvanel\")"));
        QVERIFY(said(".set_app_id(\"org.tarvanel.veskadel\")"));
    }
};

QTEST_MAIN(WaylandTest)
#include "wayland_test.moc"
