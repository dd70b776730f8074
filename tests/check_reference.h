// The checker's findings two ways, for holding its reading of data portion by portion
// against the full reading of each whole line in tests and fuzzing.
#pragma once

#include "data_check.h"
#include "reference.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvanel::testing {

// A finding as it is handed over, message and all.
struct Told {
    Rule rule;
    std::size_t line;
    std::size_t column;
    std::size_t endColumn;
    std::string message;
    bool operator==(const Told&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Told& t) {
    return out << InfoOf(t.rule).code << "@" << t.line << ":" << t.column << "-" << t.endColumn
               << " " << t.message;
}

// The findings of data checked through CheckData as reading says, in reads of at most
// chunk bytes, every third of them from the second on shorter.
inline std::vector<Told> CheckedThrough(std::string_view data, const CheckedPage& page,
                                        const CheckReading& reading, std::size_t chunk) {
    std::vector<Told> told;
    DataChecker checker(page, [&](const Finding& f) {
        told.push_back({f.rule, f.line, f.column, f.endColumn, std::string(f.message)});
    });
    std::size_t at = 0;
    std::size_t reads = 0;
    CheckData(
        [&](char* buffer, std::size_t size) {
            const std::size_t most = ++reads % 3 == 2 ? chunk / 7 + 1 : chunk;
            const std::size_t n = std::min({size, most, data.size() - at});
            data.copy(buffer, n, at);
            at += n;
            return n;
        },
        checker, [] {}, reading);
    return told;
}

// The findings of the same data as each whole line's full reading gives them, split a
// byte at a time; a line longer than longLine judged as one kept in part is.
inline std::vector<Told> CheckedLineByLine(std::string_view data, const CheckedPage& page,
                                           std::string_view firstRead,
                                           std::size_t longLine = CheckReading{}.longLine) {
    std::vector<Told> told;
    DataChecker checker(page, [&](const Finding& f) {
        told.push_back({f.rule, f.line, f.column, f.endColumn, std::string(f.message)});
    });
    checker.start(firstRead);
    const std::vector<std::string> lines = SplitLinesBytewise(data);
    for (const std::string& line : lines) {
        if (line.size() > longLine) {
            checker.line(line, {DataChecker::Segment{0, 0}}, line.size());
        } else {
            checker.line(line);
        }
    }
    if (const std::size_t nul = data.find('\0'); nul != std::string_view::npos) {
        const bool startsLine = nul == 0 || data[nul - 1] == '\n' || data[nul - 1] == '\r';
        checker.nul(lines.size() + (startsLine ? 1 : 0), data.size() - nul - 1);
    }
    checker.finish();
    return told;
}

} // namespace tarvanel::testing
