#include "Main.h"
#include "bevel.h"
#include "link_label.h"
#include "reference.h"
#include "test_support.h"
#include "text_bridge.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvanel;
using namespace tarvanel::ui;
using tarvanel::testing::ReadBytes;
using tarvanel::testing::SplitLines;
using tarvanel::testing::TempDir;
using tarvanel::testing::WriteBytes;

namespace {

// Answers the window's dialogs from a script and records what it was shown.
struct RecordingDialogs : FormDialogs {
    QStringList errors, informations, reports;
    std::optional<QString> nextChoice;
    QStringList previousShown;
    void showError(QWidget*, const QString& text) override { errors << text; }
    void showInformation(QWidget*, const QString& text) override { informations << text; }
    void showExceptionReport(QWidget*, const QString& caption, const QString& text) override {
        reports << caption + QStringLiteral(" | ") + text;
    }
    std::optional<QString> chooseDataFile(QWidget*, const QString& previous) override {
        previousShown << previous;
        return nextChoice;
    }
    std::optional<QString> chooseOutputFile(QWidget*, const QString& previous) override {
        previousShown << previous;
        return nextChoice;
    }
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The lines of a box as the window saves them into a UTF-8 settings file.
LineList boxLines(const QPlainTextEdit* box) {
    return EncodeLines(LinesOfBox(*box), TextEncoding::Utf8);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    RecordingDialogs dialogs;
    SettingsLocation settings() const { return {dir->file("veskadel.ini"), false}; }

  private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        dialogs = RecordingDialogs();
    }
    void cleanup() { dir.reset(); }

    void laysOutTheControlsAtTheirPlaces() {
        TForm1 form(settings(), &dialogs);
        QCOMPARE(form.size(), QSize(568, 345));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvanel"));
        const std::pair<const char*, QRect> places[] = {
            {"Bevel1", {192, 8, 373, 293}},         {"Label1", {197, 20, 79, 13}},
            {"Eingabe", {280, 16, 197, 21}},        {"SRCdateiOeffner", {480, 16, 77, 21}},
            {"Label2", {200, 52, 76, 13}},          {"Ausgabe", {280, 48, 197, 21}},
            {"TGTdateiOeffner", {480, 48, 77, 21}}, {"Label3", {210, 84, 66, 13}},
            {"HeaderBox", {280, 80, 277, 85}},      {"Label4", {216, 176, 60, 13}},
            {"FooterBox", {280, 176, 277, 85}},     {"Image1", {200, 216, 64, 78}},
            {"Main", {280, 268, 57, 25}},           {"Frame", {340, 268, 217, 21}},
            {"SpeedButton2", {4, 312, 57, 25}},     {"SpeedButton1", {468, 312, 97, 25}},
        };
        for (const auto& [name, rect] : places) {
            auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(widget != nullptr, name);
            QCOMPARE(widget->geometry(), rect);
        }
        for (QToolButton* button :
             {form.SRCdateiOeffner, form.TGTdateiOeffner, form.SpeedButton1, form.SpeedButton2}) {
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QVERIFY(button->autoRaise());
        }
        QCOMPARE(form.SpeedButton1->text(), QStringLiteral("Create HTML"));
        QCOMPARE(form.Image1->toolTip(), QStringLiteral("The Skelmer"));
        QCOMPARE(form.Image1->toolTipDuration(), 2500);
        QVERIFY(!form.Image1->pixmap().isNull());
    }

    void movesTheFocusInTabOrder() {
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.Eingabe);
        form.Main->setChecked(true); // Frame takes focus only while enabled
        const QWidget* order[] = {form.Ausgabe,   form.Main,  form.Frame,  form.HeaderBox,
                                  form.FooterBox, form.Memo1, form.Eingabe};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Enter starts a new line inside a box.
        form.HeaderBox->setFocus();
        form.HeaderBox->setPlainText(QStringLiteral("a"));
        form.HeaderBox->moveCursor(QTextCursor::End);
        QTest::keyClick(form.HeaderBox, Qt::Key_Return);
        QCOMPARE(form.HeaderBox->toPlainText(), QStringLiteral("a\n"));
    }

    void enablesTheFrameBoxWithTheCheckBoxAndKeepsItsText() {
        TForm1 form(settings(), &dialogs);
        QVERIFY(!form.Main->isChecked());
        QVERIFY(!form.Frame->isEnabled());
        const QColor buttonFace = form.palette().color(QPalette::Button);
        QCOMPARE(form.Frame->palette().color(QPalette::Base), buttonFace);
        form.Main->click();
        QVERIFY(form.Frame->isEnabled());
        QCOMPARE(form.Frame->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
        form.Frame->setText(QStringLiteral("content"));
        form.Main->click();
        QVERIFY(!form.Frame->isEnabled());
        QCOMPARE(form.Frame->text(), QStringLiteral("content"));
        QCOMPARE(form.Frame->palette().color(QPalette::Base), buttonFace);
    }

    void startsWithTheDefaultsWithoutASettingsFile() {
        TForm1 form(settings(), &dialogs);
        QCOMPARE(
            form.HeaderBox->toPlainText(),
            QStringLiteral("<HTML>\n<HEAD>\n<TITLE>Tarvanel Navigation</TITLE>\n</HEAD>\n<BODY>"));
        QCOMPARE(boxLines(form.HeaderBox).size(), 5u);
        QCOMPARE(boxLines(form.FooterBox).size(), 2u);
        QVERIFY(dialogs.reports.isEmpty());
    }

    void startsWithExactlyTheStoredLines() {
        WriteBytes(settings().path, "[header]\r\n<HTML>\r\n\r\n<BODY>\r\n\r\n[/header]\r\n"
                                    "[footer]\r\n</HTML>\r\n[/footer]\r\n");
        TForm1 form(settings(), &dialogs);
        QCOMPARE(boxLines(form.HeaderBox), (LineList{"<HTML>", "", "<BODY>", ""}));
        QCOMPARE(boxLines(form.FooterBox), (LineList{"</HTML>"}));
        // Saving what the boxes hold writes the same file again.
        const std::string before = ReadBytes(settings().path);
        WriteBytes(dir->file("d.txt"), "");
        form.Eingabe->setText(q(dir->file("d.txt")));
        form.Ausgabe->setText(q(dir->file("o.htm")));
        form.StartClick();
        QCOMPARE(ReadBytes(settings().path), before);
    }

    void opensAndSavesATenMegabyteSettingsFile() {
        std::string file = "[header]\r\n";
        LineList header;
        for (int i = 0; file.size() < (10u << 20); ++i) {
            header.append("<P>Line " + std::to_string(i) + " of a very long header</P>");
            file.append(header[header.size() - 1]).append("\r\n");
        }
        file += "[/header]\r\n[footer]\r\n</HTML>\r\n[/footer]\r\n";
        WriteBytes(settings().path, file);
        TForm1 form(settings(), &dialogs);
        QCOMPARE(boxLines(form.HeaderBox), header);
        WriteBytes(dir->file("d.txt"), "");
        form.Eingabe->setText(q(dir->file("d.txt")));
        form.Ausgabe->setText(q(dir->file("o.htm")));
        form.StartClick();
        QVERIFY(ReadBytes(settings().path) == file);
        QVERIFY(ReadBytes(dir->file("o.htm")).starts_with(std::string(header[0]) + "\r\n"));
    }

    void decodesAWindows1252SettingsFile() {
        WriteBytes(settings().path, "[header]\r\nGr\xFC\xDF"
                                    "e \x80\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
        TForm1 form(settings(), &dialogs);
        QCOMPARE(form.HeaderBox->toPlainText(), QStringLiteral(u"Grüße €"));
    }

    void reportsAnUnreadableSettingsFileAndOpensWithEmptyBoxes() {
        QCOMPARE(::mkfifo(settings().path.c_str(), 0600), 0);
        TForm1 form(settings(), &dialogs);
        QCOMPARE(dialogs.reports.size(), 1);
        QCOMPARE(dialogs.reports[0], ApplicationTitle(QCoreApplication::applicationFilePath()) +
                                         QStringLiteral(u" | Datei ") + q(settings().path) +
                                         QStringLiteral(u" kann nicht geöffnet werden."));
        QVERIFY(form.HeaderBox->toPlainText().isEmpty());
        QVERIFY(form.FooterBox->toPlainText().isEmpty());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    void handsTheSixInputsToTheRun() {
        TForm1 form(settings(), &dialogs);
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        form.Eingabe->setText(q(dir->file("nav.txt")));
        form.Ausgabe->setText(q(dir->file("nav.htm")));
        form.HeaderBox->setPlainText(QStringLiteral(u"<H1>Über</H1>\n"));
        form.FooterBox->setPlainText(QStringLiteral("<HR>\n\n"));
        form.Main->setChecked(true);
        form.Frame->setText(QStringLiteral("content"));
        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs.informations, QStringList{QStringLiteral("HTML created!")});
        QCOMPARE(ReadBytes(dir->file("nav.htm")),
                 std::string("<H1>\xC3\x9C"
                             "ber</H1>\r\n<UL>\r\n"
                             "<LI><A HREF=\"index.html\" TARGET=\"content\">Home</A></LI>\r\n"
                             "</UL>\r\n<HR>\r\n\r\n"));
        QCOMPARE(ReadBytes(settings().path), std::string("[header]\r\n<H1>\xC3\x9C"
                                                         "ber</H1>\r\n[/header]\r\n"
                                                         "[footer]\r\n<HR>\r\n\r\n[/footer]\r\n"));
    }

    void keepsALongLineAsOneLine() {
        TForm1 form(settings(), &dialogs);
        const QString longLine = QStringLiteral("<A HREF=\"") + QString(180, QLatin1Char('x')) +
                                 QStringLiteral("\">long words wrap here</A>");
        form.HeaderBox->setPlainText(longLine);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WriteBytes(dir->file("d.txt"), "");
        form.Eingabe->setText(q(dir->file("d.txt")));
        form.Ausgabe->setText(q(dir->file("o.htm")));
        form.StartClick();
        QCOMPARE(SplitLines(ReadBytes(dir->file("o.htm")))[0], longLine.toStdString());
    }

    void asksForThePathsWhenOneIsEmpty() {
        TForm1 form(settings(), &dialogs);
        form.Ausgabe->setText(QStringLiteral("out.htm"));
        form.StartClick();
        QCOMPARE(dialogs.errors, QStringList{QStringLiteral("Bitte Dateien angeben!")});
        QVERIFY(dialogs.reports.isEmpty());
        QVERIFY(!std::filesystem::exists(settings().path));
    }

    void reportsAMissingDataFileWithTheApplicationTitle() {
        TForm1 form(settings(), &dialogs);
        form.Eingabe->setText(QStringLiteral("missing.txt"));
        form.Ausgabe->setText(q(dir->file("o.htm")));
        form.StartClick();
        QCOMPARE(dialogs.reports,
                 QStringList{ApplicationTitle(QCoreApplication::applicationFilePath()) +
                             QStringLiteral(u" | Datei missing.txt kann nicht geöffnet werden.")});
        // The window stays usable: the next run goes through.
        WriteBytes(dir->file("d.txt"), "");
        form.Eingabe->setText(q(dir->file("d.txt")));
        form.StartClick();
        QCOMPARE(dialogs.informations.size(), 1);
    }

    void fillsThePathsOnlyFromConfirmedDialogs() {
        TForm1 form(settings(), &dialogs);
        form.Eingabe->setText(QStringLiteral("typed.txt"));
        form.Ausgabe->setText(QStringLiteral("typed.htm"));
        const QString before = QDir::currentPath();
        form.SRCdateiOeffnerClick();
        form.TGTdateiOeffnerClick();
        QCOMPARE(form.Eingabe->text(), QStringLiteral("typed.txt"));
        QCOMPARE(form.Ausgabe->text(), QStringLiteral("typed.htm"));
        QCOMPARE(QDir::currentPath(), before);

        std::filesystem::create_directory(dir->file("site"));
        dialogs.nextChoice = q(dir->file("site/nav.txt"));
        form.SRCdateiOeffnerClick();
        QCOMPARE(form.Eingabe->text(), q(dir->file("site/nav.txt")));
        QCOMPARE(QDir::currentPath(), QDir(q(dir->file("site"))).canonicalPath());
        form.SRCdateiOeffnerClick();
        // Each dialog shows the file last chosen in it.
        QCOMPARE(dialogs.previousShown,
                 (QStringList{QString(), QString(), QString(), q(dir->file("site/nav.txt"))}));
        QDir::setCurrent(before);
    }

    void showsTheInformationPanel() {
        TForm1 form(settings(), &dialogs);
        QCOMPARE(form.Memo1->toPlainText().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("This tool creates a HTML-file from a "),
                              QStringLiteral("datafile written for the TreeNav "),
                              QStringLiteral("applet by the Java Skelmer."), QString(),
                              QStringLiteral("This tool is freeware, I will NOT give "),
                              QStringLiteral("any support and I'm not responsible "),
                              QStringLiteral("for any harm to your data - so use it at "),
                              QStringLiteral("your own risk."), QString(),
                              QStringLiteral("Have fun...")}));
        QVERIFY(!form.Memo1->isReadOnly());
        const std::pair<QWidget*, QRect> places[] = {
            {form.Bevel2, {4, 8, 185, 293}},      {form.Memo1, {8, 12, 177, 137}},
            {form.Bevel3, {20, 188, 149, 6}},     {form.Label5, {28, 196, 135, 13}},
            {form.LinkLabel1, {56, 208, 78, 13}}, {form.Bevel4, {20, 220, 149, 6}},
            {form.Label6, {52, 228, 35, 13}},     {form.LinkLabel2, {92, 228, 52, 13}},
            {form.Label7, {60, 244, 77, 13}},     {form.Bevel5, {20, 256, 149, 6}},
            {form.Label8, {60, 264, 70, 13}},     {form.LinkLabel3, {24, 280, 142, 13}},
        };
        for (const auto& [widget, rect] : places) {
            QCOMPARE(widget->geometry(), rect);
        }
        QVERIFY(
            form.LinkLabel3->Url.startsWith(QStringLiteral("mailto:") + form.LinkLabel3->text()));
        for (const LinkLabel* link : {form.LinkLabel1, form.LinkLabel2, form.LinkLabel3}) {
            QVERIFY(QUrl(link->Url).host().endsWith(QStringLiteral(".example.org")) ||
                    link->Url.endsWith(QStringLiteral(".example.org")));
        }
    }

    void fitsEveryCaptionInItsBox() {
        TForm1 form(settings(), &dialogs);
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
            }
        }
        for (const QString& line : form.Memo1->toPlainText().split(QLatin1Char('\n'))) {
            QVERIFY2(form.Memo1->fontMetrics().horizontalAdvance(line) < form.Memo1->width() - 8,
                     qPrintable(line));
        }
        for (const QToolButton* button : form.findChildren<QToolButton*>()) {
            QVERIFY(button->sizeHint().width() <= button->width());
        }
    }

    void keepsEveryCharacterOfTheBoxLines() {
        QPlainTextEdit box;
        const QStringList cases[] = {
            {},
            {QStringLiteral("a")},
            {QString()},
            {QStringLiteral("a"), QString()},
            {QStringLiteral("a"), QStringLiteral("b")},
            {QStringLiteral(u"no\u00A0break"), QStringLiteral(u"\uFEFFmarked"),
             QStringLiteral(u"one\u2028line")},
        };
        for (const QStringList& lines : cases) {
            SetBoxLines(box, lines);
            QCOMPARE(LinesOfBox(box), lines);
        }
    }

    // Each settings file, given as bytes, goes through the real window: it loads, a run
    // saves it, and the page's header and footer are those that veskadel-cli writes
    // from the same file.
    void roundTripsEverySettingsFileByteForByte() {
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
            {"UTF-8 header and Windows-1252 footer",
             "[header]\r\n<TITLE>Gr\xC3\xBC\xC3\x9F"
             "e</TITLE>\r\n[/header]\r\n[footer]\r\n\xA9 2001\r\n[/footer]\r\n"},
        };
        WriteBytes(dir->file("nav.txt"), "<ITEM Home,|index.html|>\n");
        for (const auto& [what, bytes] : files) {
            WriteBytes(settings().path, bytes);
            WriteBytes(dir->file("copy.ini"), bytes);
            dialogs = RecordingDialogs();
            TForm1 form(settings(), &dialogs);
            form.Eingabe->setText(q(dir->file("nav.txt")));
            form.Ausgabe->setText(q(dir->file("window.htm")));
            form.StartClick();
            QVERIFY2(dialogs.informations == QStringList{QStringLiteral("HTML created!")}, what);
            QVERIFY2(ReadBytes(settings().path) == bytes, what);
            const std::string cli = std::string(VESKADEL_CLI) + " --settings " +
                                    dir->file("copy.ini") + " " + dir->file("nav.txt") + " " +
                                    dir->file("cli.htm");
            QCOMPARE(std::system(cli.c_str()), 0);
            QVERIFY2(ReadBytes(dir->file("window.htm")) == ReadBytes(dir->file("cli.htm")), what);
        }
    }

    void writesWhatWindows1252CannotHoldAsCharacterReferences() {
        const std::string file = "[header]\r\nStra\xDF"
                                 "e\r\n[/header]\r\n[footer]\r\n[/footer]\r\n";
        WriteBytes(settings().path, file);
        TForm1 form(settings(), &dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.HeaderBox->setFocus();
        form.HeaderBox->moveCursor(QTextCursor::End);
        // Typed as a keyboard layout would deliver them.
        for (const QString& typed : {QStringLiteral(u" \u2192 "), QStringLiteral(u"\U0001F600"),
                                     QStringLiteral(u" \u00E9")}) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QApplication::sendEvent(form.HeaderBox, &key);
        }
        WriteBytes(dir->file("nav.txt"), "");
        form.Eingabe->setText(q(dir->file("nav.txt")));
        form.Ausgabe->setText(q(dir->file("o.htm")));
        form.StartClick();
        const std::string line = "Stra\xDF"
                                 "e &#8594; &#128512; \xE9";
        QCOMPARE(ReadBytes(settings().path),
                 "[header]\r\n" + line + "\r\n[/header]\r\n[footer]\r\n[/footer]\r\n");
        QCOMPARE(ReadBytes(dir->file("o.htm")), line + "\r\n<UL>\r\n</UL>\r\n");
    }

    void fillsAPathFieldWithADroppedFile() {
        TForm1 form(settings(), &dialogs);
        form.Eingabe->setText(QStringLiteral("/old/path.txt"));
        auto drop = [&](QLineEdit* field, QMimeData& data) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(field, &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(QStringLiteral(u"/site/Navigation ü.txt"))});
        QVERIFY(drop(form.Eingabe, file));
        QCOMPARE(form.Eingabe->text(), QStringLiteral(u"/site/Navigation ü.txt"));
        QVERIFY(drop(form.Ausgabe, file));
        QCOMPARE(form.Ausgabe->text(), QStringLiteral(u"/site/Navigation ü.txt"));
        QMimeData text;
        text.setText(QStringLiteral("typed"));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/nav.txt"))});
        for (QMimeData* refused : {&text, &remote}) {
            QVERIFY(!drop(form.Eingabe, *refused));
            QCOMPARE(form.Eingabe->text(), QStringLiteral(u"/site/Navigation ü.txt"));
        }
    }

    void namesEveryControlForAScreenReader() {
        TForm1 form(settings(), &dialogs);
        const std::pair<QWidget*, const char*> names[] = {
            {form.Eingabe, "TreeNav datafile"},
            {form.Ausgabe, "HTML outputfile"},
            {form.HeaderBox, "HTML header"},
            {form.FooterBox, "HTML footer"},
            {form.Frame, "Target frame"},
            {form.Main, "Target"},
            {form.SRCdateiOeffner, "Browse for the TreeNav datafile"},
            {form.TGTdateiOeffner, "Browse for the HTML outputfile"},
            {form.SpeedButton1, "Create HTML"},
            {form.SpeedButton2, "Quit"},
            {form.Image1, "The Skelmer"},
            {form.Memo1, "About this tool"},
        };
        for (const auto& [widget, name] : names) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY2(accessible != nullptr, name);
            QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(name));
        }
        QCOMPARE(form.Label1->buddy(), form.Eingabe);
        QCOMPARE(form.Label2->buddy(), form.Ausgabe);
        QCOMPARE(form.Label3->buddy(), form.HeaderBox);
        QCOMPARE(form.Label4->buddy(), form.FooterBox);
    }

    void speaksThePlatformsGermanAndCentresItsMessages() {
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

        TForm1 form(settings());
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
        form.StartClick(); // both paths empty: the error message
        QCOMPARE(caption, QStringLiteral("Fehler"));
        const QPoint middle = form.screen()->availableGeometry().center();
        QVERIFY2(
            (shown.center() - middle).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(shown.center().x()).arg(shown.center().y())));
    }

    // Ended by its session, the window removes what it made and exits with 128 + the
    // signal, rather than being killed by it.
    void exitsOnSessionSignals() {
        for (const int signal : {SIGTERM, SIGHUP}) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(VESKADEL, VESKADEL, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            QTest::qWait(1500);
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            QVERIFY2(WIFEXITED(status), "killed by the signal instead of exiting");
            QCOMPARE(WEXITSTATUS(status), 128 + signal);
        }
    }

    void formsTheApplicationTitle() {
        QCOMPARE(ApplicationTitle(QStringLiteral("/usr/bin/veskadel")), QStringLiteral("veskadel"));
        QCOMPARE(ApplicationTitle(QStringLiteral("C/VesKaDel.Exe")), QStringLiteral("Veskadel"));
        QCOMPARE(ApplicationTitle(QStringLiteral("my.tool.bin")), QStringLiteral("my"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
