// FileError: the one exception a file failure surfaces as, carrying the text the
// user is shown, and the rule that turns such a text into the report's text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvanel {

class FileError : public std::runtime_error {
  public:
    explicit FileError(const std::string& text) : std::runtime_error(text) {}

    static FileError cannotOpen(std::string_view path);   // "Datei %s kann nicht geöffnet werden"
    static FileError cannotCreate(std::string_view path); // "Datei %s kann nicht erstellt werden"
    static FileError writeFailed();                       // "Stream-Write-Fehler"
};

// The text of an exception report: a full stop is added when the text is not empty
// and its last byte's code is above that of the full stop.
std::string ReportText(std::string_view errorText);

} // namespace tarvanel
