// The line converter's rules worked out strictly step by step on a copy of the line, with
// the standard library's searches and none of the converter's shortcuts: the form the
// converter is held against.
#pragma once

#include "line_converter.h"

#include <string>
#include <string_view>

namespace tarvanel::testing {

// Appends the HTML for line to out, as AppendConvertedLine does.
void AppendConvertedLineStepwise(std::string& out, std::string_view line, bool withTarget,
                                 std::string_view frame);

} // namespace tarvanel::testing
