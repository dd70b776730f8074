#include "file_error.h"

namespace tarvanel {

namespace {

// "Datei %s ..." with the path as given; a name of nothing but blanks is quoted, so
// that it can be seen.
std::string aboutFile(std::string_view path, std::string_view rest) {
    std::string text = "Datei ";
    const bool blanks = !path.empty() && path.find_first_not_of(' ') == std::string_view::npos;
    if (blanks) {
        text += '"';
    }
    text.append(path);
    if (blanks) {
        text += '"';
    }
    text.append(rest);
    return text;
}

constexpr std::string_view kCannotOpen = " kann nicht ge\xC3\xB6"
                                         "ffnet werden";
constexpr std::string_view kCannotCreate = " kann nicht erstellt werden";

} // namespace

FileError FileError::cannotOpen(std::string_view path, std::string reason) {
    return {Kind::CannotOpen, aboutFile(path, kCannotOpen), std::move(reason), std::string(path)};
}

FileError FileError::cannotCreate(std::string_view path, std::string reason) {
    return {Kind::CannotCreate, aboutFile(path, kCannotCreate), std::move(reason),
            std::string(path)};
}

std::string FileError::textWithName(std::string_view shownPath) const {
    switch (kind_) {
    case Kind::CannotOpen:
        return aboutFile(shownPath, kCannotOpen);
    case Kind::CannotCreate:
        return aboutFile(shownPath, kCannotCreate);
    case Kind::WriteFailed:
        break;
    }
    return what();
}

FileError FileError::writeFailed(std::string reason) {
    return {Kind::WriteFailed, "Stream-Write-Fehler", std::move(reason)};
}

std::string ReportText(std::string_view errorText) {
    std::string text(errorText);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) {
        text += '.';
    }
    return text;
}

} // namespace tarvanel
