// FileError: the one exception a file failure surfaces as, carrying the text the
// user is shown, and the rule that turns such a text into the report's text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvanel {

class FileError : public std::runtime_error {
  public:
    // Which of the three failures of a run it is.
    enum class Kind { CannotOpen, CannotCreate, WriteFailed };

    FileError(Kind kind, const std::string& text, std::string reason = {}, std::string path = {})
        : std::runtime_error(text), kind_(kind), reason_(std::move(reason)),
          path_(std::move(path)) {}

    // reason: why, in the system's words ("Permission denied"), or empty. The window
    // shows only the text; the converter adds the reason.
    static FileError cannotOpen(std::string_view path, std::string reason = {}); // Msg::CannotOpen
    static FileError cannotCreate(std::string_view path,
                                  std::string reason = {}); // Msg::CannotCreate
    static FileError writeFailed(std::string reason = {});  // Msg::StreamWriteError

    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }
    // The file's name as given; empty for a failed write.
    const std::string& path() const { return path_; }
    // The text with the file's name as shown (quoted, say) in its place.
    std::string textWithName(std::string_view shownPath) const;

  private:
    Kind kind_;
    std::string reason_;
    std::string path_;
};

// The text of an exception report: a full stop is added when the text is not empty
// and its last byte's code is above that of the full stop.
std::string ReportText(std::string_view errorText);

} // namespace tarvanel
