#include "text_bridge.h"

#include "windows1252.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tarvanel::ui {
namespace {

// The characters a text document breaks a paragraph at or marks a frame with, which
// cannot stand inside one of its lines, and the private-use characters that stand in
// for them there (U+F2029 for U+2029, and so on).
constexpr char32_t kBreaks[] = {0x2029, 0xFDD0, 0xFDD1};
constexpr char32_t kStandInBase = 0xF0000;

QString replaced(const QString& text, bool toStandIns) {
    QList<uint> characters = text.toUcs4();
    bool changed = false;
    for (uint& c : characters) {
        for (const char32_t brk : kBreaks) {
            const char32_t standIn = kStandInBase + (brk & 0xFFFF);
            if (c == (toStandIns ? brk : standIn)) {
                c = toStandIns ? standIn : brk;
                changed = true;
            }
        }
    }
    return changed ? QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                                       characters.size())
                   : text;
}

} // namespace

std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QString FromBytes(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString WindowText(Msg message, std::initializer_list<std::string_view> arguments) {
    return FromBytes(Text(message, arguments));
}

TextEncoding EncodingOfStoredLines(const LineList& header, const LineList& footer) {
    // Each line on its own: a sequence cut short at the end of one line must not be
    // completed by the bytes of the next.
    for (const LineList* lines : {&header, &footer}) {
        for (const std::string_view line : *lines) {
            if (!QByteArrayView(line.data(), static_cast<qsizetype>(line.size())).isValidUtf8()) {
                return TextEncoding::Windows1252;
            }
        }
    }
    return TextEncoding::Utf8;
}

QString Decode(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        // A byte-order mark at the start of a line is part of the line, not a hint.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[static_cast<qsizetype>(i)] = QChar(
            static_cast<char16_t>(Windows1252Character(static_cast<unsigned char>(bytes[i]))));
    }
    return text;
}

QStringList LinesOfBox(const QPlainTextEdit& box) {
    QStringList lines;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

void SetBoxLines(QPlainTextEdit& box, const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        kept << replaced(line, true);
    }
    QString text = kept.join(QChar::ParagraphSeparator);
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        text += QChar::ParagraphSeparator;
    }
    box.document()->setPlainText(QString());
    QTextCursor cursor(box.document());
    // Inserted as it stands: plain-text import would drop a leading byte-order mark and
    // turn no-break spaces into blanks.
    cursor.insertText(text);
}

QString TypedText(const QString& shown) {
    return replaced(shown, false);
}

StoredLines ShowStoredLines(QPlainTextEdit& box, const LineList& lines, TextEncoding encoding) {
    StoredLines stored;
    QStringList shown;
    for (const std::string_view line : lines) {
        shown << replaced(Decode(line, encoding), true);
        stored.insert(shown.last(), std::string(line));
    }
    SetBoxLines(box, shown);
    return stored;
}

std::vector<BoxLine> LinesToWrite(const QPlainTextEdit& box, const StoredLines& stored) {
    std::vector<BoxLine> lines;
    for (const QString& line : LinesOfBox(box)) {
        const auto found = stored.constFind(line);
        if (found != stored.constEnd()) {
            lines.push_back({*found, false});
        } else {
            lines.push_back({ToBytes(TypedText(line)), true});
        }
    }
    return lines;
}

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size()
                                                     : name.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

} // namespace tarvanel::ui
