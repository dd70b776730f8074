#include "data_check.h"

#include <algorithm>
#include <cctype>

namespace tarvanel {
namespace {

constexpr std::string_view kMarkers[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first spelling of a marker in the line that differs from it only in case.
std::string_view wrongCaseMarker(std::string_view text) {
    for (std::string_view marker : kMarkers) {
        for (std::size_t at = text.find('<');
             at != std::string_view::npos && at + marker.size() <= text.size();
             at = text.find('<', at + 1)) {
            const std::string_view piece = text.substr(at, marker.size());
            if (piece != marker &&
                std::equal(piece.begin(), piece.end(), marker.begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) == b;
                })) {
                return piece;
            }
        }
    }
    return {};
}

} // namespace

void DataChecker::line(std::string_view text) {
    ++lineNumber_;
    auto report = [&](std::string_view message) { report_(lineNumber_, message); };

    const std::string_view wrongCase = wrongCaseMarker(text);
    if (!wrongCase.empty()) {
        report("marker in the wrong case: \"" + std::string(wrongCase) + "\"");
    }
    converted_.clear();
    AppendConvertedLine(converted_, text, false, {}, scratch_);
    if (converted_.empty()) {
        if (!text.empty() && wrongCase.empty()) {
            report("line matches no marker; the page shows an empty line for it");
        }
        return;
    }
    if (converted_ == "</UL>") {
        if (openHeadings_.empty()) {
            report("</MENU> closes no open heading menu");
        } else {
            openHeadings_.pop_back();
        }
        return;
    }
    if (startsWith(converted_, "<BR>")) {
        openHeadings_.push_back(lineNumber_);
        return;
    }
    if (text.find("<SHOW") != std::string_view::npos) {
        return;
    }
    if (std::count(text.begin(), text.end(), '|') < 2) {
        report("entry has no address: it needs two '|' around it");
    }
    if (text.find(',') == std::string_view::npos) {
        report("entry has no label: it needs a ',' after it");
    }
}

void DataChecker::finish() {
    for (std::size_t line : openHeadings_) {
        report_(line, "heading menu is never closed by </MENU>");
    }
    openHeadings_.clear();
}

} // namespace tarvanel
