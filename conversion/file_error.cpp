/*
 * Builds each kind of FileError from a message frame and the path, rebuilds that text around a
 * differently shown name, and turns an error text into a report line. The path is kept as given,
 * so that textWithName can later fill the same frame with another form of it.
 */
#include "file_error.h"

#include "messages.h"

namespace tarvanel {

namespace {

// "Datei %s ..." with the path as given; a name of nothing but blanks is quoted, so
// that it can be seen.
std::string aboutFile(Msg frame, std::string_view path) {
    const bool blanks = !path.empty() && path.find_first_not_of(' ') == std::string_view::npos;
    return Text(frame, {blanks ? '"' + std::string(path) + '"' : std::string(path)});
}

} // namespace

FileError FileError::cannotOpen(std::string_view path, std::string reason) {
    return {Kind::CannotOpen, aboutFile(Msg::CannotOpen, path), std::move(reason),
            std::string(path)};
}

FileError FileError::cannotCreate(std::string_view path, std::string reason) {
    return {Kind::CannotCreate, aboutFile(Msg::CannotCreate, path), std::move(reason),
            std::string(path)};
}

std::string FileError::textWithName(std::string_view shownPath) const {
    switch (kind_) {
    case Kind::CannotOpen:
        return aboutFile(Msg::CannotOpen, shownPath);
    case Kind::CannotCreate:
        return aboutFile(Msg::CannotCreate, shownPath);
    case Kind::WriteFailed:
        break;
    }
    // A failed write names no file, so its text stays the one it was built with.
    return what();
}

FileError FileError::writeFailed(std::string reason) {
    return {Kind::WriteFailed, Text(Msg::StreamWriteError), std::move(reason)};
}

std::string ReportText(std::string_view errorText) {
    std::string text(errorText);
    // For instance, "Permission denied" ends in 'd' (0x64) and gains a full stop, while a text
    // already ending in '.' (0x2E) or ')' (0x29) is left as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) {
        text += '.';
    }
    return text;
}

} // namespace tarvanel
