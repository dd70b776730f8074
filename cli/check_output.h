// How --check writes its findings: as compilers print them, as JSON lines, as one SARIF
// log or as CI workflow commands; which rules it reports; and which severity fails it.
#pragma once

#include "check_rules.h"
#include "data_check.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvanel::cli {

enum class FindingFormat { Gcc, Json, Sarif, Github };

struct CheckChoices {
    FindingFormat format = FindingFormat::Gcc;
    // Which rules are reported: all, less --ignore, or only --select's.
    std::array<bool, static_cast<std::size_t>(Rule::Count)> reported = [] {
        std::array<bool, static_cast<std::size_t>(Rule::Count)> all{};
        all.fill(true);
        return all;
    }();
    // The least severity whose findings fail the check; none for --fail-on=never.
    std::optional<Severity> failOn = Severity::Warning;
};

// Findings as they are made, written out in few writes: whenever flush is called (before
// every read of the data, so that each shows as soon as the data up to it is in) and
// when many wait.
class FindingWriter {
  public:
    FindingWriter(std::ostream& out, const CheckChoices& choices);
    // A finding in the file at path, shown to a reader as shown.
    void add(std::string_view path, std::string_view shown, const Finding& finding);
    void flush();
    // Ends what the format needs ended; call once, after the last finding.
    void finish();
    // Whether a finding reported reached the severity that fails the check.
    bool failed() const { return failed_; }

  private:
    std::ostream& out_;
    const CheckChoices& choices_;
    std::string pending_;
    bool failed_ = false;
    bool first_ = true; // no SARIF result written yet
};

// The explanation of a rule, as --explain prints it.
std::string Explanation(const RuleInfo& rule);

} // namespace tarvanel::cli
