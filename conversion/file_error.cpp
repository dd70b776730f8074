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

} // namespace

FileError FileError::cannotOpen(std::string_view path, std::string reason) {
    return {Kind::CannotOpen,
            aboutFile(path, " kann nicht ge\xC3\xB6"
                            "ffnet werden"),
            std::move(reason)};
}

FileError FileError::cannotCreate(std::string_view path, std::string reason) {
    return {Kind::CannotCreate, aboutFile(path, " kann nicht erstellt werden"), std::move(reason)};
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
