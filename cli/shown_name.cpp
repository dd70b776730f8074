/*
 * ShownName returns the name unchanged, or in single quotes with each run of control bytes spelled
 * inside its own $'...' part, so the result stays on one line.
 */
#include "shown_name.h"

#include <algorithm>

namespace tarvanel::cli {
namespace {

// Only bytes below 0x20 and DEL count as control; bytes from 0x80 up pass through, so UTF-8 names
// are kept as written.
bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A control character as $'...' spells it: a C escape where there is one, else octal.
void appendEscaped(std::string& out, char c) {
    // A letter's index in this string matches its escape letter's index in "abtnvfr"; for example,
    // '\n' is at 3, which gives 'n'.
    const std::string_view letters = "\a\b\t\n\v\f\r";
    if (const std::size_t at = letters.find(c); at != std::string_view::npos) {
        out += '\\';
        out += "abtnvfr"[at];
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '\\';
    // Three octal digits; for example, ESC (27) gives \033.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string ShownName(std::string_view name, Quoting quoting) {
    if (quoting == Quoting::WhereNeeded && std::none_of(name.begin(), name.end(), isControl)) {
        return std::string(name);
    }
    std::string out = "'";
    bool inEscapes = false; // within a $'...' run
    for (const char c : name) {
        if (isControl(c)) {
            if (!inEscapes) {
                // This closes the plain quote and opens a $' run, so "a\nb" becomes 'a'$'\n''b'.
                out += "'$'";
                inEscapes = true;
            }
            appendEscaped(out, c);
            continue;
        }
        if (inEscapes) {
            // This ends the $' run and reopens a plain quote.
            out += "''";
            inEscapes = false;
        }
        // A quote mark closes the quote, adds an escaped quote, then reopens the quote.
        out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    out += '\'';
    return out;
}

} // namespace tarvanel::cli
