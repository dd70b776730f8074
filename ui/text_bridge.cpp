#include "text_bridge.h"

#include "system_look.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tarvanel::ui {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; 0 marks the five bytes it
// leaves undefined, which are kept as the control characters of the same codes.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t fromWindows1252(unsigned char b) {
    const char16_t mapped = (b >= 0x80 && b <= 0x9F) ? kWindows1252High[b - 0x80] : 0;
    return mapped != 0 ? mapped : char16_t(b);
}

// The Windows-1252 byte for a character; -1 when there is none.
int toWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    for (int i = 0; i < 32; ++i) {
        const char16_t mapped = kWindows1252High[i];
        if ((mapped != 0 && mapped == c) || (mapped == 0 && c == char32_t(0x80 + i))) {
            return 0x80 + i;
        }
    }
    return -1;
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
    bool ascii = true;
    for (const LineList* lines : {&header, &footer}) {
        for (const std::string_view line : *lines) {
            if (!QByteArrayView(line.data(), static_cast<qsizetype>(line.size())).isValidUtf8()) {
                return TextEncoding::Windows1252;
            }
            ascii = ascii && std::all_of(line.begin(), line.end(), [](char c) {
                        return static_cast<unsigned char>(c) < 0x80;
                    });
        }
    }
    return ascii ? NewTextEncoding() : TextEncoding::Utf8;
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
        text[static_cast<qsizetype>(i)] =
            QChar(fromWindows1252(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

std::string Encode(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return text.toUtf8().toStdString();
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        const int b = toWindows1252(c);
        if (b >= 0) {
            bytes += static_cast<char>(b);
        } else {
            bytes += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
        }
    }
    return bytes;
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

LineList EncodeLines(const QStringList& lines, TextEncoding encoding) {
    LineList encoded;
    for (const QString& line : lines) {
        encoded.append(Encode(line, encoding));
    }
    return encoded;
}

void SetBoxLines(QPlainTextEdit& box, const QStringList& lines) {
    QString text = lines.join(QChar::ParagraphSeparator);
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        text += QChar::ParagraphSeparator;
    }
    box.document()->setPlainText(QString());
    QTextCursor cursor(box.document());
    // Inserted as it stands: plain-text import would drop a leading byte-order mark and
    // turn no-break spaces into blanks.
    cursor.insertText(text);
}

QStringList DecodeLines(const LineList& lines, TextEncoding encoding) {
    QStringList decoded;
    for (const std::string_view line : lines) {
        decoded.append(Decode(line, encoding));
    }
    return decoded;
}

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size()
                                                     : name.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

} // namespace tarvanel::ui
