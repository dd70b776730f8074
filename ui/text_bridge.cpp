#include "text_bridge.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace tarvanel::ui {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; 0 marks an unassigned byte,
// which is kept as the control character of that code.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t mapped = (b >= 0x80 && b <= 0x9F) ? kWindows1252High[b - 0x80] : 0;
        text.append(QChar(mapped != 0 ? mapped : char16_t(b)));
    }
    return text;
}

} // namespace

std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString FromBytes(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

LineList LinesOfText(const QString& text) {
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (paragraphs.last().isEmpty()) {
        paragraphs.removeLast();
    }
    LineList lines;
    for (const QString& paragraph : paragraphs) {
        lines.append(ToBytes(paragraph));
    }
    return lines;
}

QString TextOfLines(const QStringList& lines) {
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        text += QLatin1Char('\n');
    }
    return text;
}

bool AllValidUtf8(const LineList& lines) {
    for (const std::string_view line : lines) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString ignored =
            decoder(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        if (decoder.hasError()) {
            return false;
        }
    }
    return true;
}

QStringList DecodeStoredLines(const LineList& lines, bool asWindows1252) {
    QStringList decoded;
    for (const std::string_view line : lines) {
        decoded.append(asWindows1252 ? fromWindows1252(line) : FromBytes(std::string(line)));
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
