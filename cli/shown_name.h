// ShownName: a name as the converter's messages show it, quoted as coreutils quotes a
// name that a terminal could take for something else.
#pragma once

#include <string>
#include <string_view>

namespace tarvanel::cli {

enum class Quoting { WhereNeeded, Always };

// The name as it stands, unless it holds a control character (a newline, an escape):
// then in single quotes, each run of such characters as $'\n' or $'\033', so that the
// message stays on one line and shows the name as it is written. Always: in quotes also
// where nothing needs them.
std::string ShownName(std::string_view name, Quoting quoting = Quoting::WhereNeeded);

} // namespace tarvanel::cli
