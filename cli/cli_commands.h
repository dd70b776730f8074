// The converter's commands: converting a data file to its page, checking data files,
// and the help and version texts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarvanel::cli {

// Runs what the arguments after the program name ask for; returns the exit code: 0
// success, 1 failure (or findings of --check), 2 usage error (or an unreadable file of
// --check). Findings, help and version go to out, errors to err.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tarvanel::cli
