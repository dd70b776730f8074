// The one border between the window's Unicode text and the conversion's bytes: paths
// and messages in UTF-8 (the conversion's own text on Windows, and what Qt takes file
// names to be on Linux), and the header and footer in the encoding of the settings
// file they came from, so that text nobody touched goes back byte for byte.
#pragma once

#include "line_list.h"
#include "messages.h"

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace tarvanel::ui {

std::string ToBytes(const QString& text);
QString FromBytes(const std::string& bytes);
// A text of the message table in the user's language, with its arguments in place.
QString WindowText(Msg message, std::initializer_list<std::string_view> arguments = {});

// How the header and footer lines are stored. A settings file that holds a byte beyond
// ASCII is UTF-8 when every one of its stored lines is valid UTF-8, and Windows-1252 (the
// ANSI code page of the Windows copies) otherwise; a new file, or one of ASCII alone,
// takes the system's encoding (NewTextEncoding).
enum class TextEncoding { Utf8, Windows1252 };
TextEncoding EncodingOfStoredLines(const LineList& header, const LineList& footer);

// Windows-1252 is read with every byte, the five it leaves undefined included, turned
// into a character that turns back into the same byte. A character that Windows-1252
// cannot hold is written as an HTML numeric character reference (&#8594;), which a page
// shows as that character whatever its encoding.
QString Decode(std::string_view bytes, TextEncoding encoding);
std::string Encode(const QString& text, TextEncoding encoding);

// The lines of a multi-line box exactly as they stand: its paragraphs, split only at
// the breaks typed or loaded, with no-break spaces, line separators and byte-order marks
// kept. A final empty paragraph (a text ending in a line break) is not a line.
QStringList LinesOfBox(const QPlainTextEdit& box);
LineList EncodeLines(const QStringList& lines, TextEncoding encoding);
// Makes the box hold exactly these lines.
void SetBoxLines(QPlainTextEdit& box, const QStringList& lines);
QStringList DecodeLines(const LineList& lines, TextEncoding encoding);

// The application's title: the executable's file name without its folder and from its
// first full stop on, every character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

} // namespace tarvanel::ui
