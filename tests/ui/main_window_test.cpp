/*
 * Drives the TForm1 window through its controls, found by object name, as a user would: typing
 * paths, pressing Create HTML by mouse or keys, dropping and pasting, and reading what a screen
 * reader is told. RecordingDialogs stands in for message boxes and file dialogs, so each run's
 * informations, errors, reports and details are kept and file choices are answered from
 * nextChoice. init gives every test a fresh TempDir holding the settings file, and cleanup removes
 * it. Runs end with the runFinished signal, which tests wait on; some tests start the program or
 * veskadel-cli as separate processes.
 */
#include "Main.h"
#include "bevel.h"
#include "link_label.h"
#include "portrait.h"
#include "recording_dialogs.h"
#include "reference.h"
#include "test_support.h"
#include "text_bridge.h"
#include "ui_Main.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <csignal>
#include <fstream>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tarvanel;
using namespace tarvanel::ui;
using tarvanel::testing::ReadBytes;
using tarvanel::testing::SplitLines;
using tarvanel::testing::TempDir;
using tarvanel::testing::WriteBytes;

namespace {

// A control of the window, found by its object name as a user of the window's
// definition would.
template <class T> T* child(const QWidget& form, const char* name) {
    // qFatal ends the whole test program rather than failing one check, so a renamed or absent
    // control stops the suite at its first lookup.
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("the window has no control %s", name);
    }
    return widget;
}

// Presses "Create HTML" and waits, bounded, for the run to end and its message to show.
bool createHtml(TForm1& form) {
    // The spy exists before the click, so an emission while the run goes on is counted; the result
    // is false when none comes within 60 seconds. Several callers ignore it and check the recorded
    // messages instead.
    QSignalSpy finished(&form, &TForm1::runFinished);
    child<QToolButton>(form, "SpeedButton1")->click();
    return finished.wait(60000);
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The lines of a box as typed, in UTF-8.
LineList boxLines(const QPlainTextEdit* box) {
    // Each line goes through TypedText and then ToBytes, so tests compare LineLists of bytes
    // rather than QStrings.
    LineList lines;
    for (const QString& line : LinesOfBox(*box)) {
        lines.append(ToBytes(TypedText(line)));
    }
    return lines;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    // Reset in init, so a test never sees the messages of the one before; tests that build several
    // windows reset it themselves between cases.
    RecordingDialogs dialogs;
    // Each test's settings file lies in its own temporary folder and does not exist until a test
    // or a run writes it.
    SettingsLocation settings() const { return {dir->file("veskadel.ini"), false}; }

  private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        dialogs = RecordingDialogs();
    }
    void cleanup() { dir.reset(); }

    // Every control stands where the form puts it, at the form's size, whatever the
    // window does after building it.
    void laysOutTheControlsAtTheirPlaces() {
        TForm1 form(settings(), &dialogs);
        QWidget built;
        Ui::TForm1 definition;
        definition.setupUi(&built);
        // The freshly built definition is the reference: the window must keep its size, and equal
        // minimum and maximum sizes hold it at that one size.
        QCOMPARE(form.size(), built.size());
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvanel"));
        const QList<QWidget*> controls = built.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 28); // the window's 30 parts but its two file dialogs
        // Each direct child of the definition must exist in the window under the same object name,
        // with the same geometry and the same class.
        for (const QWidget* control : controls) {
            const auto* placed = form.findChild<QWidget*>(control->objectName());
            QVERIFY2(placed != nullptr, qPrintable(control->objectName()));
            QCOMPARE(placed->geometry(), control->geometry());
            QCOMPARE(placed->metaObject(), control->metaObject());
        }
        for (QToolButton* button :
             {child<QToolButton>(form, "SRCdateiOeffner"),
              child<QToolButton>(form, "TGTdateiOeffner"), child<QToolButton>(form, "SpeedButton1"),
              child<QToolButton>(form, "SpeedButton2")}) {
            // The four tool buttons take no focus and are drawn flat until the pointer is over
            // them, which keeps them out of the Tab order tested below.
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QVERIFY(button->autoRaise());
        }
        QCOMPARE(child<QToolButton>(form, "SpeedButton1")->text(), QStringLiteral("Create HTML"));
        QCOMPARE(child<QLabel>(form, "Image1")->toolTip(), QStringLiteral("The Skelmer"));
        QCOMPARE(child<QLabel>(form, "Image1")->toolTipDuration(), 2500);
        QCOMPARE(child<QLabel>(form, "Label1")->text(), QStringLiteral("TreeNav datafile"));
        QCOMPARE(child<QLabel>(form, "Label1")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(!child<QLabel>(form, "Image1")->pixmap().isNull());
    }

    void movesTheFocusInTabOrder() {
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The data file field holds the focus when the window first becomes active.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(form, "Eingabe"));
        child<QCheckBox>(form, "Main")->setChecked(true); // Frame takes focus only while enabled
        // Tab visits these in turn and wraps from the third link back to the data file field; the
        // tool buttons never appear, as they take no focus.
        const QWidget* order[] = {
            child<QLineEdit>(form, "Ausgabe"),        child<QCheckBox>(form, "Main"),
            child<QLineEdit>(form, "Frame"),          child<QPlainTextEdit>(form, "HeaderBox"),
            child<QPlainTextEdit>(form, "FooterBox"), child<QPlainTextEdit>(form, "Memo1"),
            child<LinkLabel>(form, "LinkLabel1"),     child<LinkLabel>(form, "LinkLabel2"),
            child<LinkLabel>(form, "LinkLabel3"),     child<QLineEdit>(form, "Eingabe")};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Enter starts a new line inside a box.
        child<QPlainTextEdit>(form, "HeaderBox")->setFocus();
        child<QPlainTextEdit>(form, "HeaderBox")->setPlainText(QStringLiteral("a"));
        child<QPlainTextEdit>(form, "HeaderBox")->moveCursor(QTextCursor::End);
        // Plain Return types a line break in a box, whereas Ctrl+Return starts a run.
        QTest::keyClick(child<QPlainTextEdit>(form, "HeaderBox"), Qt::Key_Return);
        QCOMPARE(child<QPlainTextEdit>(form, "HeaderBox")->toPlainText(), QStringLiteral("a\n"));
    }

    // After every run, whatever its end, the focus is where it was when the run started.
    void givesTheFocusBackAfterARun_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("data"); // empty: no paths; "missing": no such file
        // Five controls times three data cases give fifteen rows; each data case ends in a
        // different kind of message: the error for absent paths, a report for the absent file, or
        // the information that the page was made.
        for (const char* focus : {"Ausgabe", "HeaderBox", "FooterBox", "Frame", "Main"}) {
            for (const char* data : {"", "missing", "nav.txt"}) {
                QTest::addRow("%s, %s", focus, data[0] ? data : "no paths")
                    << QString::fromLatin1(focus) << QString::fromLatin1(data);
            }
        }
    }
    void givesTheFocusBackAfterARun() {
        QFETCH(QString, focus);
        QFETCH(QString, data);
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Checking Main enables Frame, so Frame can be one of the focused controls.
        child<QCheckBox>(form, "Main")->setChecked(true);
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        if (!data.isEmpty()) {
            child<QLineEdit>(form, "Eingabe")->setText(q(dir->file(data.toStdString())));
            child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        }
        auto* control = form.findChild<QWidget*>(focus);
        control->setFocus();
        QSignalSpy finished(&form, &TForm1::runFinished);
        // Ctrl+Return sent to the focused control starts the run from wherever the focus is.
        QTest::keyClick(control, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(finished.wait(10000));
        QCOMPARE(dialogs.errors.size() + dialogs.informations.size() + dialogs.reports.size(), 1);
        // The window's own focus: Wine may take the activation away for a moment.
        QTRY_COMPARE(form.focusWidget(), control);
    }

    // Each button by its keys, which a screen reader is told as its key binding.
    void worksEveryButtonByKeyboard() {
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The third element names the field each browse button fills; it is nullptr for Create
        // HTML and Quit, which fill no field.
        const std::tuple<const char*, QKeySequence, const char*> keys[] = {
            {"SRCdateiOeffner", QKeySequence(Qt::CTRL | Qt::Key_O), "Eingabe"},
            {"TGTdateiOeffner", QKeySequence(Qt::CTRL | Qt::Key_S), "Ausgabe"},
            {"SpeedButton1", QKeySequence(Qt::CTRL | Qt::Key_Return), nullptr},
            {"SpeedButton2", QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr},
        };
        // Each button's accessible press action must carry exactly its shortcut. The browse
        // shortcuts are then sent to the data file field, so they must work across the window, and
        // the recorded answer must land in its own field with native separators. Ctrl+Q is only
        // checked, never pressed, since it would close the window.
        for (const auto& [name, sequence, field] : keys) {
            auto* button = child<QToolButton>(form, name);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible->actionInterface() != nullptr);
            QCOMPARE(accessible->actionInterface()->keyBindingsForAction(
                         QAccessibleActionInterface::pressAction()),
                     QStringList{sequence.toString()});
            if (field != nullptr) {
                const QString chosen = q(dir->file(std::string(name) + ".txt"));
                dialogs.nextChoice = chosen;
                QTest::keyClick(child<QLineEdit>(form, "Eingabe"), Qt::Key(sequence[0].key()),
                                sequence[0].keyboardModifiers());
                QTRY_COMPARE(child<QLineEdit>(form, field)->text(),
                             QDir::toNativeSeparators(chosen));
            }
        }
        QSignalSpy finished(&form, &TForm1::runFinished);
        // By now both fields hold the chosen names; the run started from the header box only has
        // to end within the bound.
        QTest::keyClick(child<QPlainTextEdit>(form, "HeaderBox"), Qt::Key_Return,
                        Qt::ControlModifier);
        QVERIFY(finished.wait(10000));
    }

    // What a screen reader needs of each control beyond its name.
    void exposesRolesRelationsAndActions() {
        TForm1 form(settings(), &dialogs);
        // A null name stands for the window itself.
        auto accessible = [&](const char* name) {
            return QAccessible::queryAccessibleInterface(
                name == nullptr ? static_cast<QWidget*>(&form) : child<QWidget>(form, name));
        };
        const std::pair<const char*, QAccessible::Role> roles[] = {
            {nullptr, QAccessible::Window},     {"Bevel1", QAccessible::Pane},
            {"Bevel2", QAccessible::Pane},      {"Bevel3", QAccessible::Separator},
            {"Bevel5", QAccessible::Separator}, {"LinkLabel1", QAccessible::Link},
            {"LinkLabel2", QAccessible::Link},  {"LinkLabel3", QAccessible::Link},
            {"Image1", QAccessible::Graphic},   {"Main", QAccessible::CheckBox},
        };
        for (const auto& [name, role] : roles) {
            QVERIFY2(accessible(name)->role() == role, name);
        }
        QCOMPARE(accessible("Image1")->text(QAccessible::Description),
                 QStringLiteral("The Skelmer"));
        // Each link names itself by its caption and describes itself by its address, and its
        // accessible press action calls the opener, here replaced by a recorder.
        for (const char* name : {"LinkLabel1", "LinkLabel2", "LinkLabel3"}) {
            auto* link = child<LinkLabel>(form, name);
            QCOMPARE(accessible(name)->text(QAccessible::Name), link->text());
            QCOMPARE(accessible(name)->text(QAccessible::Description), link->Url);
            QVERIFY(accessible(name)->state().focusable);
            QList<QUrl> opened;
            link->setOpener([&](const QUrl& url) { opened << url; });
            QAccessibleActionInterface* actions = accessible(name)->actionInterface();
            QVERIFY(actions != nullptr);
            QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
            actions->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(opened, QList<QUrl>{QUrl(link->Url)});
        }
        // The check box declares that it controls the frame field, the one it enables.
        const auto controlled = accessible("Main")->relations(QAccessible::Controlled);
        QCOMPARE(controlled.size(), 1);
        QCOMPARE(controlled.constFirst().first->object(), child<QLineEdit>(form, "Frame"));
        // The window's value runs from 0 to 100; staysAliveDuringARunAndStopsWhenClosed reads a
        // run's progress from it.
        QAccessibleValueInterface* value = accessible(nullptr)->valueInterface();
        QVERIFY(value != nullptr);
        QCOMPARE(value->currentValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
    }

    void enablesTheFrameBoxWithTheCheckBoxAndKeepsItsText() {
        TForm1 form(settings(), &dialogs);
        QVERIFY(!child<QCheckBox>(form, "Main")->isChecked());
        QVERIFY(!child<QLineEdit>(form, "Frame")->isEnabled());
        // A disabled frame field is painted in the button colour; enabling it restores the
        // window's Base colour, and disabling it again keeps the text typed meanwhile.
        const QColor buttonFace = form.palette().color(QPalette::Button);
        QCOMPARE(child<QLineEdit>(form, "Frame")->palette().color(QPalette::Base), buttonFace);
        child<QCheckBox>(form, "Main")->click();
        QVERIFY(child<QLineEdit>(form, "Frame")->isEnabled());
        QCOMPARE(child<QLineEdit>(form, "Frame")->palette().color(QPalette::Base),
                 form.palette().color(QPalette::Base));
        child<QLineEdit>(form, "Frame")->setText(QStringLiteral("content"));
        child<QCheckBox>(form, "Main")->click();
        QVERIFY(!child<QLineEdit>(form, "Frame")->isEnabled());
        QCOMPARE(child<QLineEdit>(form, "Frame")->text(), QStringLiteral("content"));
        QCOMPARE(child<QLineEdit>(form, "Frame")->palette().color(QPalette::Base), buttonFace);
    }

    void startsWithTheDefaultsWithoutASettingsFile() {
        TForm1 form(settings(), &dialogs);
        QCOMPARE(
            child<QPlainTextEdit>(form, "HeaderBox")->toPlainText(),
            QStringLiteral("<HTML>\n<HEAD>\n<TITLE>Tarvanel Navigation</TITLE>\n</HEAD>\n<BODY>"));
        // Five header lines and two footer lines by default, and no report when the settings file
        // is simply absent.
        QCOMPARE(boxLines(child<QPlainTextEdit>(form, "HeaderBox")).size(), 5u);
        QCOMPARE(boxLines(child<QPlainTextEdit>(form, "FooterBox")).size(), 2u);
        QVERIFY(dialogs.reports.isEmpty());
    }

    void startsWithExactlyTheStoredLines() {
        // Empty lines inside the header and one after its last line are stored lines in their own
        // right and come back as four lines, not three or two.
        WriteBytes(settings().path, "[header]\r\n<HTML>\r\n\r\n<BODY>\r\n\r\n[/header]\r\n"
                                    "[footer]\r\n</HTML>\r\n[/footer]\r\n");
        TForm1 form(settings(), &dialogs);
        QCOMPARE(boxLines(child<QPlainTextEdit>(form, "HeaderBox")),
                 (LineList{"<HTML>", "", "<BODY>", ""}));
        QCOMPARE(boxLines(child<QPlainTextEdit>(form, "FooterBox")), (LineList{"</HTML>"}));
        // Saving what the boxes hold writes the same file again.
        const std::string before = ReadBytes(settings().path);
        WriteBytes(dir->file("d.txt"), "");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("d.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        // A run with an empty data file saves the boxes, and the file it writes must match the one
        // read, byte for byte.
        createHtml(form);
        QCOMPARE(ReadBytes(settings().path), before);
    }

    void opensAndSavesATenMegabyteSettingsFile() {
        std::string file = "[header]\r\n";
        LineList header;
        // Lines are added until the text reaches 10 MiB (10 << 20 = 10485760 bytes); header keeps
        // the same lines for the comparison afterwards.
        for (int i = 0; file.size() < (10u << 20); ++i) {
            header.append("<P>Line " + std::to_string(i) + " of a very long header</P>");
            file.append(header[header.size() - 1]).append("\r\n");
        }
        file += "[/header]\r\n[footer]\r\n</HTML>\r\n[/footer]\r\n";
        WriteBytes(settings().path, file);
        TForm1 form(settings(), &dialogs);
        QCOMPARE(boxLines(child<QPlainTextEdit>(form, "HeaderBox")), header);
        WriteBytes(dir->file("d.txt"), "");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("d.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        createHtml(form);
        QVERIFY(ReadBytes(settings().path) == file);
        // The page begins with the header's first line and CRLF, so the large header also reaches
        // the page.
        QVERIFY(ReadBytes(dir->file("o.htm")).starts_with(std::string(header[0]) + "\r\n"));
    }

    void decodesAWindows1252SettingsFile() {
        // These bytes are not valid UTF-8; the box must show them read as Windows-1252.
        WriteBytes(settings().path, "[header]\r\nGr\xFC\xDF"
                                    "e \x80\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
        TForm1 form(settings(), &dialogs);
        QCOMPARE(child<QPlainTextEdit>(form, "HeaderBox")->toPlainText(),
                 QStringLiteral(u"Grüße €"));
    }

    void reportsAnUnreadableSettingsFileAndOpensWithEmptyBoxes() {
#ifdef _WIN32
        QSKIP("named pipes are POSIX");
#else
        // A FIFO stands where the settings file is expected; the window opens with one report and
        // empty boxes.
        QCOMPARE(::mkfifo(settings().path.c_str(), 0600), 0);
        TForm1 form(settings(), &dialogs);
        QCOMPARE(dialogs.reports.size(), 1);
        QCOMPARE(dialogs.reports[0], ApplicationTitle(QCoreApplication::applicationFilePath()) +
                                         QStringLiteral(u" | Datei ") + q(settings().path) +
                                         QStringLiteral(u" kann nicht geöffnet werden."));
        QVERIFY(child<QPlainTextEdit>(form, "HeaderBox")->toPlainText().isEmpty());
        QVERIFY(child<QPlainTextEdit>(form, "FooterBox")->toPlainText().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // What the file holds never reached the boxes, so a run never replaces it, even once
        // the file can be read again (as when another program let go of it).
        std::filesystem::remove(settings().path);
        const std::string stored = "[header]\r\n<P>typed long ago</P>\r\n[/header]\r\n";
        WriteBytes(settings().path, stored);
        WriteBytes(dir->file("d.txt"), "<ITEM a,|b|>\n");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("d.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        QVERIFY(createHtml(form));
        // The second report is about the settings file, which the run would have had to replace;
        // the run stops there, so the stored text stays and no page is made.
        QCOMPARE(dialogs.reports.size(), 2);
        QCOMPARE(dialogs.reports[1], ApplicationTitle(QCoreApplication::applicationFilePath()) +
                                         QStringLiteral(u" | Datei ") + q(settings().path) +
                                         QStringLiteral(u" kann nicht erstellt werden."));
        QCOMPARE(ReadBytes(settings().path), stored);
        QVERIFY(!std::filesystem::exists(dir->file("o.htm")));
#endif
    }

    // The six inputs are the two paths, the header and footer boxes, the Target check box and the
    // frame name.
    void handsTheSixInputsToTheRun() {
        TForm1 form(settings(), &dialogs);
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("nav.htm")));
        child<QPlainTextEdit>(form, "HeaderBox")->setPlainText(QStringLiteral(u"<H1>Über</H1>\n"));
        child<QPlainTextEdit>(form, "FooterBox")->setPlainText(QStringLiteral("<HR>\n\n"));
        child<QCheckBox>(form, "Main")->setChecked(true);
        child<QLineEdit>(form, "Frame")->setText(QStringLiteral("content"));
        QSignalSpy finished(&form, &TForm1::runFinished);
        QTest::mouseClick(child<QToolButton>(form, "SpeedButton1"), Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        QCOMPARE(dialogs.informations, QStringList{QStringLiteral("HTML created!")});
        // Typed under a header without a charset: Windows-1252, on every system.
        const std::string ue = "\xDC";
        // The header's final line break adds no line while the footer's blank line survives; the
        // item carries TARGET because the box is checked, and every line ends in CRLF.
        QCOMPARE(ReadBytes(dir->file("nav.htm")),
                 "<H1>" + ue +
                     "ber</H1>\r\n<UL>\r\n"
                     "<LI><A HREF=\"index.html\" TARGET=\"content\">Home</A></LI>\r\n"
                     "</UL>\r\n<HR>\r\n\r\n");
        // The settings file stores the boxes' lines the same way, each between its section
        // markers.
        QCOMPARE(ReadBytes(settings().path), "[header]\r\n<H1>" + ue +
                                                 "ber</H1>\r\n[/header]\r\n"
                                                 "[footer]\r\n<HR>\r\n\r\n[/footer]\r\n");
    }

    // A page whose data the check finds at fault is still created, and the box says so
    // under its details, line by line; a clean one shows the box as it always has.
    void showsTheChecksFindingsUnderTheCreatedBox() {
        TForm1 form(settings(), &dialogs);
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("nav.htm")));
        const std::pair<const char*, QStringList> cases[] = {
            {"<ITEM Home,|index.html|>\n# comment\n", {}},
            {"<ITEM Home,|index.html|>\n<ITEM Dr. Schmidt, Peter,|s.htm|>\n<item x,|y|>\n",
             {QStringLiteral("2: "), QStringLiteral("[TV020]"), QStringLiteral("3: "),
              QStringLiteral("[TV014]")}},
        };
        for (const auto& [data, parts] : cases) {
            // Cleared per case, since the one window runs twice.
            dialogs.informations.clear();
            dialogs.informationDetails.clear();
            WriteBytes(dir->file("nav.txt"), data);
            child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
            QSignalSpy finished(&form, &TForm1::runFinished);
            QTest::mouseClick(child<QToolButton>(form, "SpeedButton1"), Qt::LeftButton);
            QVERIFY(finished.wait(60000));
            QCOMPARE(dialogs.informations, QStringList{QStringLiteral("HTML created!")});
            QCOMPARE(dialogs.informationDetails.size(), 1);
            const QString details = dialogs.informationDetails[0];
            QCOMPARE(details.isEmpty(), parts.isEmpty());
            for (const QString& part : parts) {
                QVERIFY2(details.contains(part), qPrintable(details));
            }
            QCOMPARE(details.count(QLatin1Char('\n')), parts.isEmpty() ? 0 : 1);
        }
    }

    void keepsALongLineAsOneLine() {
        TForm1 form(settings(), &dialogs);
        const QString longLine = QStringLiteral("<A HREF=\"") + QString(180, QLatin1Char('x')) +
                                 QStringLiteral("\">long words wrap here</A>");
        // The shown box wraps this line on screen; the page's first line must still be the whole
        // line.
        child<QPlainTextEdit>(form, "HeaderBox")->setPlainText(longLine);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WriteBytes(dir->file("d.txt"), "");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("d.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        createHtml(form);
        QCOMPARE(SplitLines(ReadBytes(dir->file("o.htm")))[0], longLine.toStdString());
    }

    void asksForThePathsWhenOneIsEmpty() {
        TForm1 form(settings(), &dialogs);
        // Only the output is given; the run stops with the German error before it writes the
        // settings file or raises any report.
        child<QLineEdit>(form, "Ausgabe")->setText(QStringLiteral("out.htm"));
        createHtml(form);
        QCOMPARE(dialogs.errors, QStringList{QStringLiteral("Bitte Dateien angeben!")});
        QVERIFY(dialogs.reports.isEmpty());
        QVERIFY(!std::filesystem::exists(settings().path));
    }

    void reportsAMissingDataFileWithTheApplicationTitle() {
        TForm1 form(settings(), &dialogs);
        // A relative name appears in the report exactly as typed.
        child<QLineEdit>(form, "Eingabe")->setText(QStringLiteral("missing.txt"));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        createHtml(form);
        QCOMPARE(dialogs.reports,
                 QStringList{ApplicationTitle(QCoreApplication::applicationFilePath()) +
                             QStringLiteral(u" | Datei missing.txt kann nicht geöffnet werden.")});
        // The window stays usable: the next run goes through.
        WriteBytes(dir->file("d.txt"), "");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("d.txt")));
        createHtml(form);
        QCOMPARE(dialogs.informations.size(), 1);
    }

    void fillsThePathsOnlyFromConfirmedDialogs() {
        TForm1 form(settings(), &dialogs);
        // With no nextChoice the recording dialogs return no file, as a cancelled dialog would:
        // the fields keep their typed text and the current folder stays.
        child<QLineEdit>(form, "Eingabe")->setText(QStringLiteral("typed.txt"));
        child<QLineEdit>(form, "Ausgabe")->setText(QStringLiteral("typed.htm"));
        const QString before = QDir::currentPath();
        child<QToolButton>(form, "SRCdateiOeffner")->click();
        child<QToolButton>(form, "TGTdateiOeffner")->click();
        QCOMPARE(child<QLineEdit>(form, "Eingabe")->text(), QStringLiteral("typed.txt"));
        QCOMPARE(child<QLineEdit>(form, "Ausgabe")->text(), QStringLiteral("typed.htm"));
        QCOMPARE(QDir::currentPath(), before);

        std::filesystem::create_directory(dir->file("site"));
        // Qt's dialogs answer with slashes; the field shows the system's separators.
        const QString chosen = QDir::fromNativeSeparators(q(dir->file("site/nav.txt")));
        const QString shown = QDir::toNativeSeparators(chosen);
        dialogs.nextChoice = chosen;
        child<QToolButton>(form, "SRCdateiOeffner")->click();
        QCOMPARE(child<QLineEdit>(form, "Eingabe")->text(), shown);
#ifdef _WIN32
        QVERIFY(!shown.contains(QLatin1Char('/')) && shown.contains(QLatin1Char('\\')));
#endif
        // A confirmed choice also makes the chosen file's folder current; canonicalPath lets the
        // comparison hold when the temporary folder is reached through a symbolic link.
        QCOMPARE(QDir::currentPath(), QDir(q(dir->file("site"))).canonicalPath());
        child<QToolButton>(form, "SRCdateiOeffner")->click();
        // Each dialog shows the file last chosen in it.
        QCOMPARE(dialogs.previousShown, (QStringList{QString(), QString(), QString(), shown}));
        // Puts the current folder back, since it is shared by every later test.
        QDir::setCurrent(before);
    }

    void showsTheInformationPanel() {
        TForm1 form(settings(), &dialogs);
        // The panel's lines keep their trailing blanks, and its empty lines separate the
        // paragraphs.
        QCOMPARE(child<QPlainTextEdit>(form, "Memo1")->toPlainText().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("This tool creates a HTML-file from a "),
                              QStringLiteral("datafile written for the TreeNav "),
                              QStringLiteral("applet by the Java Skelmer."), QString(),
                              QStringLiteral("This tool is freeware, I will NOT give "),
                              QStringLiteral("any support and I'm not responsible "),
                              QStringLiteral("for any harm to your data - so use it at "),
                              QStringLiteral("your own risk."), QString(),
                              QStringLiteral("Have fun...")}));
        QVERIFY(!child<QPlainTextEdit>(form, "Memo1")->isReadOnly());
        const std::pair<QWidget*, QRect> places[] = {
            {child<QFrame>(form, "Bevel2"), {4, 8, 185, 293}},
            {child<QPlainTextEdit>(form, "Memo1"), {8, 12, 177, 137}},
            {child<BottomLine>(form, "Bevel3"), {20, 188, 149, 6}},
            {child<QLabel>(form, "Label5"), {28, 196, 135, 13}},
            {child<LinkLabel>(form, "LinkLabel1"), {56, 208, 78, 13}},
            {child<BottomLine>(form, "Bevel4"), {20, 220, 149, 6}},
            {child<QLabel>(form, "Label6"), {52, 228, 35, 13}},
            {child<LinkLabel>(form, "LinkLabel2"), {92, 228, 52, 13}},
            {child<QLabel>(form, "Label7"), {60, 244, 77, 13}},
            {child<BottomLine>(form, "Bevel5"), {20, 256, 149, 6}},
            {child<QLabel>(form, "Label8"), {60, 264, 70, 13}},
            {child<LinkLabel>(form, "LinkLabel3"), {24, 280, 142, 13}},
        };
        for (const auto& [widget, rect] : places) {
            QCOMPARE(widget->geometry(), rect);
        }
        QVERIFY(child<LinkLabel>(form, "LinkLabel3")
                    ->Url.startsWith(QStringLiteral("mailto:") +
                                     child<LinkLabel>(form, "LinkLabel3")->text()));
        for (const LinkLabel* link :
             {child<LinkLabel>(form, "LinkLabel1"), child<LinkLabel>(form, "LinkLabel2"),
              child<LinkLabel>(form, "LinkLabel3")}) {
            // Every link points into the reserved example domain: by host for web addresses, or by
            // its ending for the mail address, whose host is empty.
            QVERIFY(QUrl(link->Url).host().endsWith(QStringLiteral(".example.org")) ||
                    link->Url.endsWith(QStringLiteral(".example.org")));
        }
    }

    // A link that no program takes says so, with its address, and the popup still
    // copies the address; one that the handler takes says nothing.
    void tellsWhenNoProgramTakesALink_data() {
        QTest::addColumn<QString>("handler"); // xdg-open's script; empty: there is none
        QTest::addColumn<bool>("told");
        // $0 is the script's own path, so the address it receives in $1 is written beside it in a
        // file ending in .opened.
        QTest::newRow("a handler that takes it")
            << QStringLiteral("printf '%s' \"$1\" > \"$0.opened\"") << false;
        // As when no program takes the address, or the browser it starts will not run
        // (Chromium as root).
        QTest::newRow("a handler that fails")
            << QStringLiteral("printf '%s' \"$1\" > \"$0.opened\"; exit 4") << true;
        QTest::newRow("no handler") << QString() << true;
    }
    void tellsWhenNoProgramTakesALink() {
#ifdef _WIN32
        QSKIP("xdg-open is the handler of the desktops of Linux");
#else
        QFETCH(QString, handler);
        QFETCH(bool, told);
        const std::string xdgOpen = dir->file("xdg-open");
        // With no script written the temporary folder holds no xdg-open at all.
        if (!handler.isEmpty()) {
            WriteBytes(xdgOpen, "#!/bin/sh\n" + handler.toStdString() + "\n");
            ::chmod(xdgOpen.c_str(), 0755);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH names only the temporary folder while the window starts and the link is clicked, so
        // the script is the sole handler that can be found; the old value is put back after the
        // click.
        qputenv("PATH", QByteArray::fromStdString(testing::PathText(dir->path())));
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* link = child<LinkLabel>(form, "LinkLabel3");
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        qputenv("PATH", path);
        // When the handler fails or is absent, one error must arrive within 10 seconds; otherwise
        // the script's file must appear and no error follow.
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.errors.size(), 1, 10000);
            // The error message carries the address on a line of its own.
            QVERIFY2(dialogs.errors[0].contains(QStringLiteral("\nmailto:") + link->text() +
                                                QLatin1Char('\n')),
                     qPrintable(dialogs.errors[0]));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(xdgOpen + ".opened"), 10000);
            QTest::qWait(500); // for the handler's end to come in
            QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
        }
        if (!handler.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(xdgOpen + ".opened"), 10000);
            // The script's file holds exactly the link's address, passed as its first argument.
            QCOMPARE(q(ReadBytes(xdgOpen + ".opened")), link->Url);
        }
        QMenu* popup = link->createPopup();
        QGuiApplication::clipboard()->clear();
        // The popup's copy works whether or not the link opened.
        popup->actions().constFirst()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), link->Url);
        delete popup;
#endif
    }

    // Whatever fonts the system has: the face asked for must be the one drawn, and every
    // caption must fit the box that the layout gives it.
    // The captions' thin strokes show: a font engine whose hinting loses one-pixel stems
    // at the window's size leaves an "l" blank or all but white.
    void drawsEveryStemOfItsCaptions() {
        TForm1 form(settings(), &dialogs);
        // Eight letters l give eight stems, drawn black on white in the window's font.
        QLabel stems(QStringLiteral("l l l l l l l l"));
        stems.setFont(form.font());
        stems.setAutoFillBackground(true);
        QPalette colours = stems.palette();
        colours.setColor(QPalette::Window, Qt::white);
        colours.setColor(QPalette::WindowText, Qt::black);
        stems.setPalette(colours);
        stems.adjustSize();
        const QImage image = stems.grab().toImage();
        // Each stem is a run of columns with ink in them; its ink is how much darker than
        // the white they are, which antialiasing spreads over a column or two.
        QList<int> inks;
        bool inRun = false;
        for (int x = 0; x < image.width(); ++x) {
            int ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                ink += 255 - qGray(image.pixel(x, y));
            }
            // A column counts as inked above a total of 40 levels of darkness, and neighbouring
            // inked columns add into one stem.
            if (ink > 40) {
                if (!inRun) {
                    inks.append(0);
                }
                inks.back() += ink;
            }
            inRun = ink > 40;
        }
        QCOMPARE(inks.size(), 8);
        const int darkest = *std::max_element(inks.begin(), inks.end());
        for (const int ink : inks) {
            // Each stem needs at least half the ink of the darkest: beside a stem of 600, one of
            // 299 fails and one of 300 passes.
            QVERIFY2(
                ink * 2 >= darkest,
                qPrintable(
                    QStringLiteral("a stem of %1 ink beside one of %2").arg(ink).arg(darkest)));
        }
    }

    void fitsEveryCaptionInItsBox() {
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // QFontInfo reports the face actually matched, so a font the system lacks shows as another
        // family name.
        const QFontInfo drawn(form.font());
        QVERIFY2(
            drawn.family() == form.font().family(),
            qPrintable(form.font().family() + QStringLiteral(" is drawn as ") + drawn.family()));
        auto fits = [](const QWidget* widget, const QString& text, int width) {
            const int needed = widget->fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= width, qPrintable(QStringLiteral("\"%1\" needs %2 of %3 pixels")
                                                     .arg(text)
                                                     .arg(needed)
                                                     .arg(width)));
        };
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                fits(label, label->text(), label->width());
            }
        }
        const auto* memo = child<QPlainTextEdit>(form, "Memo1");
        for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) {
            fits(memo, line, memo->width() - 9);
        }
        // The visible lines of the panel: none pushed below its last one.
        QVERIFY(memo->document()->size().height() * memo->fontMetrics().lineSpacing() <=
                memo->height());
        for (const QToolButton* button : form.findChildren<QToolButton*>()) {
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        }
        const auto* check = child<QCheckBox>(form, "Main");
        QVERIFY2(check->sizeHint().width() <= check->width(), qPrintable(check->text()));
    }

    void keepsEveryCharacterOfTheBoxLines() {
        QPlainTextEdit box;
        // The first four cases differ only in empty lines and must each come back distinct: no
        // lines, one empty line, and a line followed by an empty one.
        const QStringList cases[] = {
            {},
            {QStringLiteral("a")},
            {QString()},
            {QStringLiteral("a"), QString()},
            {QStringLiteral("a"), QStringLiteral("b")},
            {QStringLiteral(u"no\u00A0break"), QStringLiteral(u"\uFEFFmarked"),
             QStringLiteral(u"one\u2028line")},
            // The characters a text document breaks or frames at.
            {QStringLiteral(u"one\u2029paragraph\u2029"), QStringLiteral(u"\uFDD0frame\uFDD1")},
        };
        for (const QStringList& lines : cases) {
            // SetBoxLines writes the list into the box and LinesOfBox with TypedText reads it
            // back; the two must undo each other exactly for every case.
            SetBoxLines(box, lines);
            QStringList typed;
            for (const QString& line : LinesOfBox(box)) {
                typed << TypedText(line);
            }
            QCOMPARE(typed, lines);
        }
    }

    // Each settings file, given as bytes, goes through the real window: it loads, a run
    // saves it, and the page's header and footer are those that veskadel-cli writes
    // from the same file.
    void roundTripsEverySettingsFileByteForByte() {
        // Each case pairs a description, used as the failure message, with the exact bytes of a
        // settings file.
        const std::pair<const char*, std::string> files[] = {
            {"Windows-1252 with a line ending in a sharp s",
             "[header]\r\nStra\xDF\r\n[/header]\r\n[footer]\r\n</BODY>\r\n[/footer]\r\n"},
            {"Windows-1252 with 0x80 and the undefined bytes",
             "[header]\r\n\x80 \x81\x8D\x8F\x90\x9D \x9F\xFF\r\n[/header]\r\n"
             "[footer]\r\n\x01\x7F\r\n[/footer]\r\n"},
            {"Windows-1252 with a no-break space",
             "[header]\r\n<META charset=windows-1252><TITLE>Gr\xFC\xDF"
             "e \x80</TITLE>\r\nno\xA0"
             "break\r\n[/header]\r\n[footer]\r\n</BODY>\r\n[/footer]\r\n"},
            {"UTF-8 with a no-break space, a line separator and a byte-order mark",
             "[header]\r\nno\xC2\xA0"
             "break\r\none\xE2\x80\xA8line\r\n\xEF\xBB\xBFmarked\r\n[/header]\r\n"
             "[footer]\r\n\xC2\xA9 2026\r\n[/footer]\r\n"},
            {"UTF-8 with the characters a text box breaks at",
             "[header]\r\none\xE2\x80\xA9para\r\n\xEF\xB7\x90\xEF\xB7\x91\r\n[/header]\r\n"
             "[footer]\r\n\xE2\x80\xA9\r\n[/footer]\r\n"},
            {"UTF-8 header and Windows-1252 footer",
             "[header]\r\n<TITLE>Gr\xC3\xBC\xC3\x9F"
             "e</TITLE>\r\n[/header]\r\n[footer]\r\n\xA9 2001\r\n[/footer]\r\n"},
        };
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        for (const auto& [what, bytes] : files) {
            WriteBytes(settings().path, bytes);
            // The command-line tool reads a copy, so the window's saving of the settings file
            // cannot change what the tool sees.
            WriteBytes(dir->file("copy.ini"), bytes);
            dialogs = RecordingDialogs();
            TForm1 form(settings(), &dialogs);
            child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
            child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("window.htm")));
            createHtml(form);
            QVERIFY2(dialogs.informations == QStringList{QStringLiteral("HTML created!")}, what);
            // The window must write the settings back unchanged, and its page must equal the
            // tool's page byte for byte.
            QVERIFY2(ReadBytes(settings().path) == bytes, what);
            const std::string cli = std::string(VESKADEL_CLI) + " --settings " +
                                    dir->file("copy.ini") + " " + dir->file("nav.txt") + " " +
                                    dir->file("cli.htm");
            // std::system passes the command to the shell, and 0 means the tool succeeded.
            QCOMPARE(std::system(cli.c_str()), 0);
            QVERIFY2(ReadBytes(dir->file("window.htm")) == ReadBytes(dir->file("cli.htm")), what);
        }
    }

    // What is typed is saved and written in the encoding a browser reads the page in,
    // on every system: Windows-1252 with references where the header declares no charset,
    // UTF-8 where it declares that.
    void writesTypedTextInThePagesEncoding() {
        const std::string cp1252 = "\xDC"
                                   "bersicht &#8594;";
        const std::string utf8 = "\xC3\x9C"
                                 "bersicht \xE2\x86\x92";
        const std::string meta = "<META charset=\"utf-8\">";
        // Three cases: no settings file, an empty one, and a header whose first line declares
        // UTF-8. Windows-1252 cannot hold the arrow U+2192, which becomes &#8594; (0x2192 is
        // 8594); under the declared UTF-8 the same text is written as its UTF-8 bytes.
        const std::tuple<const char*, QStringList, std::string> cases[] = {
            {"", {}, cp1252},
            {"[header]\r\n[/header]\r\n[footer]\r\n[/footer]\r\n", {}, cp1252},
            {"", {QString::fromStdString(meta)}, meta + "\r\n" + utf8},
        };
        for (const auto& [stored, before, typed] : cases) {
            std::filesystem::remove(settings().path);
            // An empty stored text means no settings file at all.
            if (stored[0] != '\0') {
                WriteBytes(settings().path, stored);
            }
            TForm1 form(settings(), &dialogs);
            SetBoxLines(*child<QPlainTextEdit>(form, "HeaderBox"),
                        QStringList(before) << QStringLiteral(u"\u00DCbersicht \u2192"));
            SetBoxLines(*child<QPlainTextEdit>(form, "FooterBox"), {});
            WriteBytes(dir->file("nav.txt"), "");
            child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
            child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
            QVERIFY(createHtml(form));
            QCOMPARE(ReadBytes(settings().path),
                     "[header]\r\n" + typed + "\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
            QCOMPARE(ReadBytes(dir->file("o.htm")), typed + "\r\n<UL>\r\n</UL>\r\n");
        }
    }

    void writesWhatWindows1252CannotHoldAsCharacterReferences() {
        const std::string file = "[header]\r\nStra\xDF"
                                 "e\r\n[/header]\r\n[footer]\r\n[/footer]\r\n";
        WriteBytes(settings().path, file);
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        child<QPlainTextEdit>(form, "HeaderBox")->setFocus();
        child<QPlainTextEdit>(form, "HeaderBox")->moveCursor(QTextCursor::End);
        // Typed as a keyboard layout would deliver them.
        for (const QString& typed : {QStringLiteral(u" \u2192 "), QStringLiteral(u"\U0001F600"),
                                     QStringLiteral(u" \u00E9")}) {
            // Each key event delivers text as a keyboard layout would, with no key code; the emoji
            // arrives as a surrogate pair in UTF-16.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(child<QPlainTextEdit>(form, "HeaderBox"), &key);
        }
        WriteBytes(dir->file("nav.txt"), "");
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        createHtml(form);
        // The emoji becomes a single reference, &#128512; for U+1F600 rather than one per
        // surrogate, while é fits Windows-1252 and stays one byte.
        const std::string line = "Stra\xDF"
                                 "e &#8594; &#128512; \xE9";
        QCOMPARE(ReadBytes(settings().path),
                 "[header]\r\n" + line + "\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
        QCOMPARE(ReadBytes(dir->file("o.htm")), line + "\r\n<UL>\r\n</UL>\r\n");
    }

    void fillsAPathFieldWithADroppedFile() {
        TForm1 form(settings(), &dialogs);
        child<QLineEdit>(form, "Eingabe")->setText(QStringLiteral("/old/path.txt"));
        auto drop = [&](QLineEdit* field, QMimeData& data) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(field, &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };
        // The field shows the file with the system's separators.
        const QString dropped = QDir::toNativeSeparators(QStringLiteral(u"/site/Navigation ü.txt"));
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(QStringLiteral(u"/site/Navigation ü.txt"))});
        QVERIFY(drop(child<QLineEdit>(form, "Eingabe"), file));
        QCOMPARE(child<QLineEdit>(form, "Eingabe")->text(), dropped);
        QVERIFY(drop(child<QLineEdit>(form, "Ausgabe"), file));
        QCOMPARE(child<QLineEdit>(form, "Ausgabe")->text(), dropped);
        QMimeData text;
        text.setText(QStringLiteral("typed"));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/nav.txt"))});
        // Plain text and a URL that is not a local file are refused, and the field keeps the path
        // dropped before.
        for (QMimeData* refused : {&text, &remote}) {
            QVERIFY(!drop(child<QLineEdit>(form, "Eingabe"), *refused));
            QCOMPARE(child<QLineEdit>(form, "Eingabe")->text(), dropped);
        }
    }

    void namesEveryControlForAScreenReader() {
        TForm1 form(settings(), &dialogs);
        const std::pair<QWidget*, const char*> names[] = {
            {child<QLineEdit>(form, "Eingabe"), "TreeNav datafile"},
            {child<QLineEdit>(form, "Ausgabe"), "HTML outputfile"},
            {child<QPlainTextEdit>(form, "HeaderBox"), "HTML header"},
            {child<QPlainTextEdit>(form, "FooterBox"), "HTML footer"},
            {child<QLineEdit>(form, "Frame"), "Target frame"},
            {child<QCheckBox>(form, "Main"), "Target"},
            {child<QToolButton>(form, "SRCdateiOeffner"), "Browse for the TreeNav datafile"},
            {child<QToolButton>(form, "TGTdateiOeffner"), "Browse for the HTML outputfile"},
            {child<QToolButton>(form, "SpeedButton1"), "Create HTML"},
            {child<QToolButton>(form, "SpeedButton2"), "Quit"},
            {child<QLabel>(form, "Image1"), "Portrait drawing of a bearded old man"},
            {child<QPlainTextEdit>(form, "Memo1"), "About this tool"},
        };
        for (const auto& [widget, name] : names) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, name);
            QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(name));
        }
        // Labels 1 to 4 have the controls they caption as buddies, tying each visible caption to
        // its control.
        QCOMPARE(child<QLabel>(form, "Label1")->buddy(), child<QLineEdit>(form, "Eingabe"));
        QCOMPARE(child<QLabel>(form, "Label2")->buddy(), child<QLineEdit>(form, "Ausgabe"));
        QCOMPARE(child<QLabel>(form, "Label3")->buddy(), child<QPlainTextEdit>(form, "HeaderBox"));
        QCOMPARE(child<QLabel>(form, "Label4")->buddy(), child<QPlainTextEdit>(form, "FooterBox"));
    }

    // The window reads as it always has in every language; only the names a screen reader
    // speaks where nothing on screen says them follow the user's language.
    void keepsItsCaptionsInGerman() {
#ifdef _WIN32
        QSKIP("the language there is the user's display language");
#else
        // LC_MESSAGES is switched to German only while the window is built and restored at once,
        // so later tests keep their own locale.
        const std::string before = std::setlocale(LC_MESSAGES, nullptr);
        if (std::setlocale(LC_MESSAGES, "de_DE.UTF-8") == nullptr) {
            QSKIP("the locale de_DE.UTF-8 is not installed");
        }
        TForm1 form(settings(), &dialogs);
        const QString memo = child<QPlainTextEdit>(form, "Memo1")->toPlainText();
        const QString popup = child<LinkLabel>(form, "LinkLabel2")->PopupString;
        std::setlocale(LC_MESSAGES, before.c_str());
        // Every caption, the panel's text and the popup's item stay English; the data file field
        // keeps the name its caption shows, while Frame and Memo1, with no caption on screen, take
        // German names.
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvanel"));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), QStringLiteral("TreeNav datafile"));
        QCOMPARE(child<QToolButton>(form, "SRCdateiOeffner")->text(), QStringLiteral("Browse..."));
        QCOMPARE(child<QCheckBox>(form, "Main")->text(), QStringLiteral("Target"));
        QCOMPARE(child<QLabel>(form, "Label7")->text(), QStringLiteral("(In German only)"));
        QVERIFY(memo.startsWith(QStringLiteral("This tool creates a HTML-file from a \n")));
        QCOMPARE(popup, QStringLiteral("Copy Link Location"));
        const std::pair<QWidget*, QString> names[] = {
            {child<QLineEdit>(form, "Eingabe"), QStringLiteral("TreeNav datafile")},
            {child<QToolButton>(form, "SRCdateiOeffner"),
             QStringLiteral("Browse for the TreeNav datafile")},
            {child<QLineEdit>(form, "Frame"), QStringLiteral("Zielrahmen")},
            {child<QPlainTextEdit>(form, "Memo1"), QStringLiteral(u"Über dieses Programm")},
        };
        for (const auto& [widget, name] : names) {
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
        }
#endif
    }

    void speaksThePlatformsGermanAndCentresItsMessages() {
        // LoadPlatformTexts must succeed; afterwards Qt's own, non-native file dialog shows German
        // button captions, compared with their mnemonic ampersands removed.
        QVERIFY(LoadPlatformTexts(*qApp));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList captions;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            captions << button->text().remove(QLatin1Char('&'));
        }
        QVERIFY2(captions.contains(QStringLiteral(u"Öffnen")), qPrintable(captions.join(',')));
        QVERIFY2(captions.contains(QStringLiteral("Abbrechen")), qPrintable(captions.join(',')));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        captions.clear();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            captions << button->text().remove(QLatin1Char('&'));
        }
        QVERIFY2(captions.contains(QStringLiteral("Speichern")), qPrintable(captions.join(',')));

        // Built without recording dialogs, so a real message box appears; the timer finds it as
        // the active modal widget, notes its frame and title, and accepts it so the run can end.
        TForm1 form(settings());
        // The window sits in the screen's corner, so a box centred on the window would miss the
        // centre of the available area, which the check demands within 2 pixels.
        form.move(0, 0);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QRect shown;
        QString caption;
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->frameGeometry();
                caption = box->windowTitle();
                box->accept();
            }
        });
        createHtml(form); // both paths empty: the error message
        QCOMPARE(caption, QStringLiteral("Fehler"));
        const QPoint middle = form.screen()->availableGeometry().center();
        QVERIFY2(
            (shown.center() - middle).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(shown.center().x()).arg(shown.center().y())));
    }

    // Return presses OK in the report box, whether its details were never there, are
    // shown, or were shown and hidden again: the details button is worked with a click
    // and never becomes the default.
    void keepsOkTheReportsDefaultButton_data() {
        QTest::addColumn<QString>("details");
        QTest::addColumn<int>("toggles");
        QTest::newRow("no details") << QString() << 0;
        QTest::newRow("details shown") << QStringLiteral("Permission denied") << 1;
        QTest::newRow("details shown and hidden") << QStringLiteral("Permission denied") << 2;
    }
    void keepsOkTheReportsDefaultButton() {
        QFETCH(QString, details);
        QFETCH(int, toggles);
        StandardDialogs real;
        QString pressed;
        QString description;
        bool detailsTakeFocus = false;
        bool leftOpen = false;
        int toggled = 0;
        // Ends the box, where Return did not, whatever the script below managed to do.
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &bound, [&leftOpen] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                leftOpen = true;
                open->close();
            }
        });
        bound.start(5000);
        // After 100 ms the box is modal: the script clicks the details button as often as the row
        // asks, then records which button Return finally presses and what a screen reader is
        // given.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !QTest::qWaitForWindowActive(box)) {
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole) {
                    for (; toggled < toggles; ++toggled) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                }
            }
            connect(box, &QMessageBox::buttonClicked, box,
                    [&](QAbstractButton* button) { pressed = button->text(); });
            // What a screen reader reads with the text, and the details it can reach.
            description = box->accessibleDescription();
            for (const QTextEdit* shown : box->findChildren<QTextEdit*>()) {
                // Only the last text edit found decides; with no details there is none, and the
                // flag stays false.
                detailsTakeFocus = shown->focusPolicy() == Qt::StrongFocus &&
                                   shown->accessibleName() == QStringLiteral("Reason");
            }
            QWidget* focus = QApplication::focusWidget();
            // Return goes to whatever holds the focus, as a user's key would; the box itself takes
            // it when nothing does.
            QTest::keyClick(focus != nullptr ? focus : box, Qt::Key_Return);
        });
        real.showExceptionReport(nullptr, QStringLiteral("veskadel"),
                                 QStringLiteral("Datei o.htm kann nicht erstellt werden."),
                                 details);
        QCOMPARE(toggled, toggles);
        QVERIFY2(!leftOpen, "Return left the box open");
        // pressed holds the text of the clicked button, so OK means Return reached the default
        // button.
        QCOMPARE(pressed, QStringLiteral("OK"));
        QCOMPARE(description, details);
        QCOMPARE(detailsTakeFocus, !details.isEmpty());
    }

    // Ended by its session, the window removes what it made and exits with 128 + the
    // signal, rather than being killed by it.
    void exitsOnSessionSignals() {
#ifdef _WIN32
        QSKIP("the session's signals, fork and /proc are POSIX");
#else
        for (const int signal : {SIGTERM, SIGHUP}) {
            // Each signal gets its own child, which replaces itself with the program; _exit(127)
            // is reached only when exec fails.
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(VESKADEL, VESKADEL, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Ready once the system shows the program itself (not the test's copy before
            // it started it) catching the signal.
            auto catches = [&] {
                const std::string process = "/proc/" + std::to_string(child);
                std::error_code error;
                if (std::filesystem::read_symlink(process + "/exe", error) !=
                    std::filesystem::canonical(VESKADEL, error)) {
                    return false;
                }
                std::ifstream status(process + "/status");
                for (std::string line; std::getline(status, line);) {
                    if (line.rfind("SigCgt:", 0) == 0) {
                        // SigCgt is a hexadecimal mask with bit n-1 for signal n: SIGTERM, 15, is
                        // bit 14.
                        const auto caught = std::stoull(line.substr(7), nullptr, 16);
                        return ((caught >> (signal - 1)) & 1) != 0;
                    }
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(catches(), 20000);
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY2(WIFEXITED(status), "killed by the signal instead of exiting");
            // 128 plus the number: 143 for SIGTERM, 129 for SIGHUP.
            QCOMPARE(WEXITSTATUS(status), 128 + signal);
        }
#endif
    }

    // However the output names the data file, the run stops before anything is written.
    void refusesToWriteThePageOverItsDataFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the same name") << QStringLiteral("nav.txt");
        QTest::newRow("another spelling") << QStringLiteral("./nav.txt");
        QTest::newRow("a hard link") << QStringLiteral("hard.txt");
#ifndef _WIN32 // symbolic links need a privilege there
        QTest::newRow("a symbolic link") << QStringLiteral("soft.txt");
#endif
    }
    void refusesToWriteThePageOverItsDataFile() {
        QFETCH(QString, name);
        const std::string text = "<ITEM Home,|index.html|>\n";
        WriteBytes(dir->file("nav.txt"), text);
        // Every row names the same file: by its name, through a dot folder, through a hard link,
        // or through a symbolic link given relative to the folder.
        std::filesystem::create_hard_link(dir->file("nav.txt"), dir->file("hard.txt"));
#ifndef _WIN32
        std::filesystem::create_symlink("nav.txt", dir->file("soft.txt"));
#endif
        TForm1 form(settings(), &dialogs);
        // The output path is joined with a slash, so the report must repeat it just as typed.
        const QString output = q(testing::PathText(dir->path())) + QLatin1Char('/') + name;
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(output);
        QVERIFY(createHtml(form));
        QCOMPARE(dialogs.reports.size(), 1);
        QVERIFY(dialogs.reports[0].endsWith(QStringLiteral(" | Datei ") + output +
                                            QStringLiteral(" kann nicht erstellt werden.")));
        // The tests' language is English, on every system.
        QCOMPARE(dialogs.details, QStringList{QStringLiteral("it is the data file")});
        QVERIFY(dialogs.informations.isEmpty());
        QCOMPARE(ReadBytes(dir->file("nav.txt")), text);
        // The refusal also comes before the settings file is written.
        QVERIFY(!std::filesystem::exists(settings().path));
    }

    // The boxes' loading is not an edit: undo at the start changes nothing.
    void startsWithNothingToUndo() {
        WriteBytes(settings().path, "[header]\r\n<H1>\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
        // Loading must leave the undo stack empty both from a stored settings file and from the
        // defaults.
        for (const bool stored : {true, false}) {
            if (!stored) {
                std::filesystem::remove(settings().path);
            }
            TForm1 form(settings(), &dialogs);
            for (const char* name : {"HeaderBox", "FooterBox"}) {
                auto* box = child<QPlainTextEdit>(form, name);
                const QString loaded = box->toPlainText();
                QVERIFY2(!box->document()->isUndoAvailable(), name);
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(box->toPlainText(), loaded);
            }
        }
    }

    // A long run goes on beside the event loop: the window paints and takes events, its
    // controls wait, its title shows the progress, and closing it stops the run with
    // the old page and settings exactly as they were.
    void staysAliveDuringARunAndStopsWhenClosed() {
        std::string lines;
        // Each line is 56 bytes with its CRLF, so one block of 200000 lines is 11.2 MB.
        for (int i = 0; i < 200000; ++i) {
            lines += "<ITEM An entry with a longer label,|pages/entry.html|>\r\n";
        }
        std::ofstream data(dir->file("big.txt"), std::ios::binary);
        for (int i = 0; i < 30; ++i) { // about 330 MB
            data << lines;
        }
        data.close();
        WriteBytes(dir->file("page.htm"), "old page");
        WriteBytes(settings().path, "[header]\r\nold\r\n[/header]\r\n");
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("big.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("page.htm")));
        child<QToolButton>(form, "SpeedButton1")->click();
        // click returns before the run ends, with the controls already disabled.
        QVERIFY(!child<QToolButton>(form, "SpeedButton1")->isEnabled());
        QVERIFY(!child<QLineEdit>(form, "Eingabe")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().endsWith(QStringLiteral(" %")), 20000);
        // How far it has read, for a screen reader too: the window's value.
        QTRY_COMPARE_WITH_TIMEOUT(
            QAccessible::queryAccessibleInterface(&form)->valueInterface()->currentValue().toInt(),
            form.windowTitle().section(QLatin1Char(' '), -2, -2).toInt(), 5000);
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        // A filter counts paint events; a requested update must be painted within 5 seconds while
        // the run is still going.
        form.installEventFilter(&counter);
        form.update();
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 5000);
        QVERIFY2(!child<QToolButton>(form, "SpeedButton1")->isEnabled(),
                 "the run ended before the test could close the window; make the data larger");
        QSignalSpy finished(&form, &TForm1::runFinished);
        form.close();
        // Closing waits for the run to stop, so the window stays visible until runFinished.
        QVERIFY(form.isVisible()); // until the run has stopped
        QVERIFY(finished.wait(60000));
        QVERIFY(!form.isVisible());
        QVERIFY(dialogs.informations.isEmpty() && dialogs.reports.isEmpty());
        // Page and settings keep their old bytes: a stopped run replaces neither.
        QCOMPARE(ReadBytes(dir->file("page.htm")), std::string("old page"));
        QCOMPARE(ReadBytes(settings().path), std::string("[header]\r\nold\r\n[/header]\r\n"));
        // The folder holds only big.txt, page.htm and the settings file, so no temporary page or
        // settings file was left.
        QCOMPARE(dir->entryCount(), 3u);
    }

    // The report keeps its text, and tells why in the system's words as its details.
    void givesTheSystemsReasonAsDetails() {
        TForm1 form(settings(), &dialogs);
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("missing.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("o.htm")));
        QVERIFY(createHtml(form));
#ifdef _WIN32 // in the system's language: Wine's English here
        QCOMPARE(dialogs.details.size(), 1);
        QVERIFY(!dialogs.details[0].isEmpty());
#else
        // On POSIX the detail is the system's text for a file that does not exist.
        QCOMPARE(dialogs.details, QStringList{QStringLiteral("No such file or directory")});
#endif
        // FailureReport turns a caught exception into the report's text and its details.
        const auto [text, details] = FailureReport(std::make_exception_ptr(std::bad_alloc()));
        // The tests run in the C locale, whose texts are English.
        QCOMPARE(text, QStringLiteral("out of memory."));
        QVERIFY(details.isEmpty());
    }

    // Each failure the window reports gives its reason as the details. Where
    // TARVANEL_WINDOW_FAILURES names a file, each case's report text and details go there
    // as a line of JSON, for the languages' judge (languages_test.py), which runs this in
    // each language and as an ordinary user.
    void reportsEachFailureWithItsReason() {
#ifdef _WIN32
        QSKIP("the failures are made with POSIX files");
#else
        // prepare, where present, builds the obstacle and says whether it could; cases without one
        // always run.
        struct Case {
            const char* name;
            std::string data, page;
            bool dataFails;
            std::function<bool()> prepare; // false where the case cannot be made here
        };
        const std::string cli = VESKADEL_CLI;
        std::string loop;
        // The first block device under /dev whose name starts with loop serves as a page that is a
        // block device; with none that case is skipped.
        for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
            if (entry.path().filename().string().starts_with("loop") && entry.is_block_file()) {
                loop = entry.path().string();
                break;
            }
        }
        // Root is not held back by file modes, so the two permission cases are skipped when
        // running as root.
        const bool root = ::geteuid() == 0;
        const std::string nav = dir->file("nav.txt");
        const std::string page = dir->file("seite.htm");
        const std::vector<Case> cases{
            {"missing data file", dir->file("fehlt.txt"), page, true, {}},
            {"a folder as the data", dir->file("ordner"), page, true, {}},
            {"a folder as the page", nav, dir->file("ordner"), false, {}},
            {"a dangling link as the page", nav, dir->file("weg.htm"), false, {}},
            {"a block device as the page", nav, loop, false, [&] { return !loop.empty(); }},
            {"a FIFO with no reader as the page", nav, dir->file("leser.htm"), false,
             [&] { return ::mkfifo(dir->file("leser.htm").c_str(), 0600) == 0; }},
            {"two converters writing one FIFO", nav, dir->file("rohr.htm"), false,
             [&] { return ::mkfifo(dir->file("rohr.htm").c_str(), 0600) == 0; }},
            {"a page in a folder the user may not write", nav, dir->file("zu/seite.htm"), false,
             [&] {
                 std::filesystem::create_directory(dir->file("zu"));
                 return ::chmod(dir->file("zu").c_str(), 0555) == 0 && !root;
             }},
            {"a page of mode 0444", nav, dir->file("offen.htm"), false,
             [&] {
                 WriteBytes(dir->file("offen.htm"), "alt\n");
                 return ::chmod(dir->file("offen.htm").c_str(), 0444) == 0 && !root;
             }},
            {"the data file held by another writer", nav, page, true, {}},
            {"the settings file as the page", nav, settings().path, false, {}},
        };
        // An unset variable leaves the name empty, and then nothing is recorded.
        QFile record(qEnvironmentVariable("TARVANEL_WINDOW_FAILURES"));
        QVERIFY(record.fileName().isEmpty() || record.open(QIODevice::WriteOnly));
        std::filesystem::create_directory(dir->file("ordner"));
        // weg.htm points into a folder that does not exist.
        std::filesystem::create_symlink("nirgends/seite.htm", dir->file("weg.htm"));
        // More page than a pipe holds, so that a converter writing a pipe waits for its
        // reader.
        std::string big;
        // Each line is about 30 bytes, so 20000 lines make some 600 kB.
        for (int n = 0; n < 20000; ++n) {
            big += "<ITEM Eintrag " + std::to_string(n) + ",|seite.html|>\n";
        }
        WriteBytes(nav, big);
        for (const Case& c : cases) {
            if (c.prepare && !c.prepare()) {
                qInfo("skipped %s: it cannot be made here", c.name);
                continue;
            }
            dialogs = RecordingDialogs();
            TForm1 form(settings(), &dialogs);
            child<QLineEdit>(form, "Eingabe")->setText(q(c.data));
            child<QLineEdit>(form, "Ausgabe")->setText(q(c.page));
            QProcess other;
            int reader = -1;
            if (c.name == std::string_view("two converters writing one FIFO")) {
                // The converter fills the pipe and waits for the reader while the window
                // comes to write it.
                reader = ::open(c.page.c_str(), O_RDONLY | O_NONBLOCK);
                // The command-line tool writes the same page into the FIFO, reading no settings
                // file.
                other.start(q(cli), {QStringLiteral("--no-settings"), q(nav), q(c.page)});
                QVERIFY(reader >= 0 && other.waitForStarted());
                pollfd ready{reader, POLLIN, 0};
                QVERIFY2(::poll(&ready, 1, 30000) == 1, "the converter wrote nothing");
            } else if (c.name == std::string_view("the data file held by another writer")) {
                // flock takes an exclusive lock on the data file and holds it while sh waits for a
                // line on its input; reading "held" confirms the lock before the window runs.
                other.start(QStringLiteral("flock"),
                            {QStringLiteral("--exclusive"), q(nav), QStringLiteral("sh"),
                             QStringLiteral("-c"), QStringLiteral("echo held; read line")});
                QVERIFY(other.waitForReadyRead(30000));
                QCOMPARE(other.readLine(), QByteArray("held\n"));
            }
            QVERIFY(createHtml(form));
            if (reader >= 0) {
                char buffer[1 << 16];
                ::fcntl(reader, F_SETFL, 0);
                while (::read(reader, buffer, sizeof buffer) > 0) {
                }
                ::close(reader);
            }
            // Closing the input ends sh's read and so releases the lock; the other process must
            // already have ended or end within 30 seconds.
            other.closeWriteChannel();
            QVERIFY(other.state() == QProcess::NotRunning || other.waitForFinished(30000));
            QVERIFY2(dialogs.reports.size() == 1, c.name);
            QVERIFY2(!dialogs.details[0].isEmpty(), c.name);
            // The report reads "title | text"; the part after the first separator must begin with
            // "Datei ".
            const QString text = dialogs.reports[0].section(QStringLiteral(" | "), 1);
            QVERIFY2(text.startsWith(QStringLiteral("Datei ")), c.name);
            if (record.isOpen()) {
                // One compact JSON object per line; name is the data file when the data fails,
                // otherwise the page.
                const QJsonObject line{{QStringLiteral("case"), QString::fromLatin1(c.name)},
                                       {QStringLiteral("name"), q(c.dataFails ? c.data : c.page)},
                                       {QStringLiteral("text"), text},
                                       {QStringLiteral("details"), dialogs.details[0]}};
                record.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            }
        }
#endif
    }

    // A path pasted with the line break it was copied with loses the break.
    void dropsTheLineBreakOfAPastedPath() {
        TForm1 form(settings(), &dialogs);
        auto* field = child<QLineEdit>(form, "Ausgabe");
        // Both a pasted text and a set text lose a trailing LF or CRLF.
        QGuiApplication::clipboard()->setText(QStringLiteral("/tmp/page.htm\n"));
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("/tmp/page.htm"));
        field->setText(QStringLiteral("C:\\page.htm\r\n"));
        QCOMPARE(field->text(), QStringLiteral("C:\\page.htm"));
    }

    void placesTheWindowOnTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("placed");
        // On 1280 by 1024 the frame fits and keeps (225,123); at 640 by 512 its right edge would
        // pass 640, so x becomes 640 - 570 = 70 while y fits (123 + 370 = 493); a panel on the
        // left 300 pixels pushes x to 300; on a smaller area it goes to the area's top-left
        // corner.
        const QRect window(225, 123, 570, 370); // the window with a frame around it
        QTest::newRow("1280x1024 at scale 1")
            << QRect(0, 0, 1280, 1024) << window << QPoint(225, 123);
        QTest::newRow("1280x1024 at scale 2") << QRect(0, 0, 640, 512) << window << QPoint(70, 123);
        QTest::newRow("a panel on the left")
            << QRect(300, 0, 980, 1024) << window << QPoint(300, 123);
        QTest::newRow("smaller than the window")
            << QRect(0, 24, 400, 300) << window << QPoint(0, 24);
    }
    void placesTheWindowOnTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QFETCH(QPoint, placed);
        QCOMPARE(PlaceOnScreen(available, frame), placed);
    }

    // Create HTML by keyboard: Ctrl+Return anywhere, Return in the output field.
    void createsThePageFromTheKeyboard_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Return in the header box")
            << QStringLiteral("HeaderBox") << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Return in the data file field")
            << QStringLiteral("Eingabe") << int(Qt::ControlModifier);
        QTest::newRow("Return in the output field")
            << QStringLiteral("Ausgabe") << int(Qt::NoModifier);
    }
    void createsThePageFromTheKeyboard() {
        QFETCH(QString, field);
        QFETCH(int, modifiers);
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        child<QLineEdit>(form, "Eingabe")->setText(q(dir->file("nav.txt")));
        child<QLineEdit>(form, "Ausgabe")->setText(q(dir->file("nav.htm")));
        auto* target = form.findChild<QWidget*>(field);
        target->setFocus();
        QSignalSpy finished(&form, &TForm1::runFinished);
        // The modifiers travel as an int in the data and are turned back into flags here.
        QTest::keyClick(target, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs.informations, QStringList{QStringLiteral("HTML created!")});
        QVERIFY(std::filesystem::exists(dir->file("nav.htm")));
    }

    // The program reads its arguments as Qt programs do: Qt's own options beside its own,
    // and --help, --help-all and --version answered without a window, with or without a
    // display. A window that opened would keep the program running past the bound.
    void readsItsArguments_data() {
        QTest::addColumn<bool>("display");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A pattern of what it prints: on standard output when it succeeds, else on
        // standard error, where Qt may have said something before.
        QTest::addColumn<QString>("output");
        // \A and \z anchor a pattern to the whole output, while ^ anchors only a line under the
        // multiline option.
        const QString usage =
            QStringLiteral("\\AUsage: \\S*veskadel(\\.exe)? \\[options\\] \\[DATAFILE\\]\n");
        const QString version = QStringLiteral("\\Aveskadel " TARVANEL_VERSION "\n\\z");
        for (const bool display : {true, false}) {
            const char* where = display ? "" : " without a display";
            auto row = [&](const char* name) -> QTestData& {
                // Each row name carries the display suffix, so every case appears both with and
                // without a display.
                return QTest::addRow("%s%s", name, where) << display;
            };
            row("--help") << QStringList{QStringLiteral("--help")} << 0 << usage;
            // The window's keys, which nothing on screen shows, each with what it does.
            row("--help, the keys")
                << QStringList{QStringLiteral("--help")} << 0
                << QStringLiteral("\n  Ctrl\\+O +browses for the TreeNav data file.*\n"
                                  "  Ctrl\\+S +browses for the HTML output file.*\n"
                                  "  Ctrl\\+Return +creates the page.*\n  Ctrl\\+Q +quits.*\n"
                                  "  Tab +reaches the three links");
            row("-h") << QStringList{QStringLiteral("-h")} << 0 << usage;
            row("--help-all") << QStringList{QStringLiteral("--help-all")} << 0
                              << QStringLiteral(
                                     "\\[DATAFILE\\][\\s\\S]*--platform[\\s\\S]*--reverse");
            row("--version") << QStringList{QStringLiteral("--version")} << 0 << version;
            row("-V") << QStringList{QStringLiteral("-V")} << 0 << version;
            row("Qt's -style beside --version")
                << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"),
                               QStringLiteral("--version")}
                << 0 << version;
            row("an unknown option")
                << QStringList{QStringLiteral("--bogus")} << 2
                << QStringLiteral("^veskadel: .*'bogus'.*\\nTry 'veskadel --help'.\\n\\z");
            // The second positional argument is the one the message must name.
            row("two data files") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}
                                  << 2 << QStringLiteral("'b.txt'");
        }
        // Without a display a data file leads to exit code 1 and a message about the display.
        QTest::newRow("a data file without a display")
            << false << QStringList{QStringLiteral("a.txt")} << 1
            << QStringLiteral("^veskadel: no display");
    }
    void readsItsArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
#ifdef _WIN32
        if (!display) {
            QSKIP("Windows always has its display");
        }
#endif
        QProcess program;
        if (!display) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Removing the display variables and the platform override leaves Qt with no display
            // to use.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
                environment.remove(QString::fromLatin1(name));
            }
            program.setProcessEnvironment(environment);
        }
        program.start(QStringLiteral(VESKADEL), arguments);
        const bool ended = program.waitForFinished(20000);
        // A program still running after 20 seconds is killed, and the row fails.
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program went on, as with a window open");
        // Lines end in CRLF on Windows.
        const QString said = QString::fromLocal8Bit(exitCode == 0 ? program.readAllStandardOutput()
                                                                  : program.readAllStandardError())
                                 .remove(QLatin1Char('\r'));
        QCOMPARE(program.exitCode(), exitCode);
        const QRegularExpression expected(output, QRegularExpression::MultilineOption);
        QVERIFY2(expected.match(said).hasMatch(), qPrintable(said));
    }

    void hasItsIconAtEverySize() {
        // Each of six square sizes, 16 to 256 pixels, must be present in the program's icon.
        const QList<QSize> sizes = ProgramIcon().availableSizes();
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        }
    }

    // The images that stand in for the drawing where Qt SVG is missing are the drawing as
    // Qt SVG draws it, but for the rounding of premultiplied alpha. With
    // TARVANEL_MAKE_PORTRAIT_IMAGES set, the drawing remakes them (scripts/make-icon.sh).
    void drawsTheSamePortraitFromEitherSource() {
        for (const int ratio : {1, 2}) {
            const QString path = QStringLiteral(UI_IMAGES_DIR "/portrait%1.png")
                                     .arg(ratio == 2 ? QStringLiteral("@2x") : QString());
            const QImage drawn =
                RenderedPortrait(ratio).toImage().convertToFormat(QImage::Format_ARGB32);
            // With the variable set the drawn image is saved first, so that run compares it with
            // itself.
            if (qEnvironmentVariableIsSet("TARVANEL_MAKE_PORTRAIT_IMAGES")) {
                QVERIFY(drawn.save(path));
            }
            const QImage stored = QImage(path).convertToFormat(QImage::Format_ARGB32);
            // 64 by 78 pixels at ratio 1, and 128 by 156 at ratio 2.
            QCOMPARE(drawn.size(), QSize(64, 78) * ratio);
            QCOMPARE(stored.size(), drawn.size());
            int worst = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y), b = stored.pixel(x, y);
                    // worst is the largest difference of any one channel at any pixel; 2 levels
                    // are allowed.
                    worst = std::max(
                        {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            }
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
        }
    }

    void formsTheApplicationTitle() {
        // The folders go and the name is cut at its first dot; the second case shows the case
        // changed too, to a capital first letter and lower-case rest.
        QCOMPARE(ApplicationTitle(QStringLiteral("/usr/bin/veskadel")), QStringLiteral("veskadel"));
        QCOMPARE(ApplicationTitle(QStringLiteral("C/VesKaDel.Exe")), QStringLiteral("Veskadel"));
        QCOMPARE(ApplicationTitle(QStringLiteral("my.tool.bin")), QStringLiteral("my"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
