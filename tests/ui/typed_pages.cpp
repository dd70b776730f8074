// Writes pages through the real window from generated typed text, for the judges that
// read them as browsers do (typed_pages.sh): text in and outside Windows-1252 typed into
// the header, the footer and the frame name, under the built-in header and under a
// stored one that declares UTF-8. Each case's folder gets the page, the settings file and
// the data file; cases.json says what was typed.
//
// typed_pages OUTDIR CASES SEED
#include "Main.h"
#include "recording_dialogs.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <random>

using namespace tarvanel;
using namespace tarvanel::ui;
using tarvanel::testing::ReadBytes;
using tarvanel::testing::WriteBytes;

namespace {

// What a user may type, as text: ASCII, the letters Windows-1252 has beyond it, and
// characters it lacks, from Latin, Greek, arrows, CJK and beyond the BMP.
const char32_t kPool[] = {'a',    'Z',    '7',    ' ',    0xE4,   0xF6,   0xFC,   0xDF,
                          0xC9,   0xFF,   0x20AC, 0x201E, 0x201C, 0x2013, 0x0152, 0x0178,
                          0x0151, 0x0142, 0x03A9, 0x2192, 0x2211, 0x65E5, 0x672C, 0x1F600};

QString generated(std::mt19937& random) {
    QString text;
    const int length = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) {
        const char32_t c = kPool[random() % std::size(kPool)];
        text += QString::fromUcs4(&c, 1);
    }
    return text.trimmed().isEmpty() ? QStringLiteral("x") : text;
}

// Types text into a box where its cursor is, as a keyboard layout delivers it, a
// character at a time, with Return for a line break.
void type(QPlainTextEdit* box, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, c == '\n' ? Qt::Key_Return : Qt::Key_unknown,
                      Qt::NoModifier, c == '\n' ? QStringLiteral("\r") : QString::fromUcs4(&c, 1));
        QApplication::sendEvent(box, &key);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: typed_pages OUTDIR CASES SEED\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int cases = std::atoi(argv[2]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[3])));
    QJsonArray written;
    for (int i = 0; i < cases; ++i) {
        const std::filesystem::path folder = out / ("case" + std::to_string(i));
        std::filesystem::create_directories(folder);
        const std::string folderText = testing::PathText(folder);
        const bool utf8 = i % 2 == 1;
        if (utf8) {
            WriteBytes(folderText + "/veskadel.ini",
                       "[header]\r\n<HTML><HEAD><META charset=\"utf-8\">\r\n[/header]\r\n"
                       "[footer]\r\n</BODY></HTML>\r\n[/footer]\r\n");
        }
        WriteBytes(folderText + "/nav.txt", "<ITEM Home,|index.html|>\n");
        const QString title = generated(random), header = generated(random),
                      footer = generated(random), frame = generated(random);
        RecordingDialogs dialogs;
        TForm1 form({folderText + "/veskadel.ini", false}, &dialogs);
        auto* headerBox = form.findChild<QPlainTextEdit*>(QStringLiteral("HeaderBox"));
        auto* footerBox = form.findChild<QPlainTextEdit*>(QStringLiteral("FooterBox"));
        headerBox->moveCursor(QTextCursor::End);
        if (utf8) {
            type(headerBox,
                 QStringLiteral("\n<TITLE>") + title + QStringLiteral("</TITLE></HEAD><BODY>"));
        } else {
            // The built-in header's title line, typed over.
            headerBox->setPlainText(QStringLiteral("<HTML>\n<HEAD>\n<TITLE>"));
            headerBox->moveCursor(QTextCursor::End);
            type(headerBox, title + QStringLiteral("</TITLE>\n</HEAD>\n<BODY>"));
        }
        type(headerBox, QStringLiteral("\n<P id=\"typed\">") + header + QStringLiteral("</P>"));
        footerBox->moveCursor(QTextCursor::Start);
        type(footerBox, QStringLiteral("<P id=\"foot\">") + footer + QStringLiteral("</P>\n"));
        form.findChild<QCheckBox*>(QStringLiteral("Main"))->setChecked(true);
        form.findChild<QLineEdit*>(QStringLiteral("Frame"))->setText(frame);
        form.findChild<QLineEdit*>(QStringLiteral("Eingabe"))
            ->setText(QString::fromStdString(folderText + "/nav.txt"));
        form.findChild<QLineEdit*>(QStringLiteral("Ausgabe"))
            ->setText(QString::fromStdString(folderText + "/page.htm"));
        QSignalSpy finished(&form, &TForm1::runFinished);
        form.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        if (!finished.wait(20000) || dialogs.informations.size() != 1) {
            std::fprintf(stderr, "case %d: the run did not end with its message\n", i);
            return 1;
        }
        written.append(QJsonObject{{QStringLiteral("folder"), QString::fromStdString(folderText)},
                                   {QStringLiteral("declared"), utf8},
                                   {QStringLiteral("title"), title},
                                   {QStringLiteral("typed"), header},
                                   {QStringLiteral("foot"), footer},
                                   {QStringLiteral("target"), frame}});
    }
    WriteBytes(testing::PathText(out / "cases.json"),
               QJsonDocument(written).toJson().toStdString());
    return 0;
}
