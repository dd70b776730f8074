// The one border between the window's Unicode text and the conversion's bytes: paths
// and box lines in the locale's encoding, and stored settings that predate it.
#pragma once

#include "line_list.h"

#include <QString>
#include <QStringList>
#include <string>

namespace tarvanel::ui {

std::string ToBytes(const QString& text);
QString FromBytes(const std::string& bytes);

// The lines of a multi-line box: its paragraphs, where a final empty one (a text
// ending in a line break) is not a line.
LineList LinesOfText(const QString& text);
// The box text whose lines are exactly these lines.
QString TextOfLines(const QStringList& lines);

// Decodes stored lines in the locale's encoding when all of them are valid in it, and
// as Windows-1252 otherwise, so that files written by older Windows copies lose nothing.
QStringList DecodeStoredLines(const LineList& lines, bool asWindows1252);
bool AllValidUtf8(const LineList& lines);

// The application's title: the executable's file name without its folder and from its
// first full stop on, every character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

} // namespace tarvanel::ui
