/*
 * Reads the data file again through a DataChecker set up for the page that header, footer and
 * frame make, and gathers every finding above note severity into the returned text. Each finding
 * becomes one line of its message and rule code, led by its line number where it has one.
 */
#include "created_details.h"

#include "data_check.h"
#include "file_error.h"
#include "file_io.h"
#include "messages.h"
#include "text_bridge.h"

namespace tarvanel::ui {

QString CreatedDetails(const std::string& dataPath, const LineList& header, const LineList& footer,
                       std::optional<std::string> frame) {
    const CheckedPage page{header, footer,
                           frame ? std::optional<std::string_view>(*frame) : std::nullopt};
    std::string details;
    DataChecker checker(page, [&](const Finding& finding) {
        if (InfoOf(finding.rule).severity == Severity::Note) {
            return;
        }
        const std::string shown =
            std::string(finding.message) + " [" + std::string(InfoOf(finding.rule).code) + "]";
        details += finding.line == 0
                       ? shown
                       : Text(Msg::CheckFindingOnLine, {std::to_string(finding.line), shown});
        details += '\n';
    });
    try {
        InputFile data(dataPath);
        CheckData(data, checker, [] {});
    } catch (const FileError&) {
        return {}; // the page is written; what could not be read again is not told here
    }
    if (!details.empty()) {
        // Drops the newline after the last finding, so two findings show as two lines with no
        // empty one below.
        details.pop_back();
    }
    return FromBytes(details);
}

} // namespace tarvanel::ui
