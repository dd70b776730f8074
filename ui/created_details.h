// CreatedDetails: what the "HTML created!" box shows under "Details", the findings of the
// data's check at warning or error, so that a page whose links show broken is not told
// as a plain success.
#pragma once

#include "line_list.h"

#include <QString>
#include <optional>
#include <string>

namespace tarvanel::ui {

// The findings of the data file at dataPath in the page that header, footer and frame
// (where links get one) make, one a line with its line number; empty when there is none,
// or when the data could not be read again.
QString CreatedDetails(const std::string& dataPath, const LineList& header, const LineList& footer,
                       std::optional<std::string> frame);

} // namespace tarvanel::ui
