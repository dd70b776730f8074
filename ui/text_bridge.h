// The one border between the window's Unicode text and the conversion's bytes: paths
// and messages in UTF-8 (the conversion's own text on Windows, and what Qt takes file
// names to be on Linux); the header and footer lines that nobody touched go back byte
// for byte, and typed text goes on as UTF-8 for the conversion to write in the page's
// encoding.
#pragma once

#include "line_list.h"
#include "messages.h"
#include "typed_text.h"

#include <QHash>

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace tarvanel::ui {

std::string ToBytes(const QString& text);
QString FromBytes(const std::string& bytes);
// A text of the message table in the user's language, with its arguments in place.
QString WindowText(Msg message, std::initializer_list<std::string_view> arguments = {});

// How the stored header and footer lines are shown. A settings file that holds a byte
// beyond ASCII is shown as UTF-8 when every one of its stored lines is valid UTF-8, and
// as Windows-1252 (the ANSI code page of the Windows copies, and what a page without a
// charset is read in) otherwise. Windows-1252 is read with every byte, the five it
// leaves undefined included, turned into a character that turns back into that byte.
enum class TextEncoding { Utf8, Windows1252 };
TextEncoding EncodingOfStoredLines(const LineList& header, const LineList& footer);
QString Decode(std::string_view bytes, TextEncoding encoding);

// The lines of a multi-line box exactly as they stand: its paragraphs, split only at
// the breaks typed or loaded, with no-break spaces, line separators and byte-order marks
// kept. A final empty paragraph (a text ending in a line break) is not a line.
QStringList LinesOfBox(const QPlainTextEdit& box);
// Makes the box hold exactly these lines. A character that a box takes as a break
// (U+2029, and the two that Qt's documents mark frames with) stands in it as a character
// of the private use plane that the box keeps; TypedText turns it back.
void SetBoxLines(QPlainTextEdit& box, const QStringList& lines);
// A line of the box as it was typed, with the characters that stand in for breaks
// turned back.
QString TypedText(const QString& shown);

// The stored lines that a box was filled with: what each showed, and its bytes.
using StoredLines = QHash<QString, std::string>;
// Fills the box with the stored lines, decoded for the eye.
StoredLines ShowStoredLines(QPlainTextEdit& box, const LineList& lines, TextEncoding encoding);
// The box's lines as they are to be written: a line that shows what a stored line showed
// goes back with that line's bytes, whatever they hold; any other was typed, and is
// handed on as its text in UTF-8, to be written in the page's encoding (EncodeTypedPage).
std::vector<BoxLine> LinesToWrite(const QPlainTextEdit& box, const StoredLines& stored);

// The application's title: the executable's file name without its folder and from its
// first full stop on, every character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

} // namespace tarvanel::ui
