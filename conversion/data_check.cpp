#include "data_check.h"

#include <algorithm>
#include <cctype>

namespace tarvanel {
namespace {

constexpr std::string_view kMarkers[] = {"<ITEM", "<MENU", "</MENU>", "<SHOW"};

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
    // Each line is judged by what the page gets for it.
    const LineParts parts = ParseDataLine(text, scratch_);
    switch (parts.form) {
    case LineForm::None:
        if (!text.empty() && wrongCase.empty()) {
            report("line matches no marker; the page shows an empty line for it");
        }
        return;
    case LineForm::MenuEnd:
        if (openHeadings_.empty()) {
            report("</MENU> closes no open heading menu");
        } else {
            openHeadings_.pop_back();
        }
        return;
    case LineForm::Heading:
        openHeadings_.push_back(lineNumber_);
        return;
    case LineForm::Item:
    case LineForm::LargeItem:
        break;
    }
    const bool show = text.find("<SHOW") != std::string_view::npos;
    if (parts.address.empty()) {
        report(show ? "entry has no address: it needs one between '=' and '|'"
                    : "entry has no address: it needs one between two '|'");
    }
    if (parts.label.empty()) {
        report(show ? "entry has no label: it needs one between '|' and '>'"
                    : "entry has no label: it needs one between a blank and a ','");
    }
}

void DataChecker::nul(std::size_t line, std::uint64_t ignoredBytes) {
    report_(line, "a NUL byte ends the data here; the page ignores the " +
                      std::to_string(ignoredBytes) + " bytes after it");
}

void DataChecker::finish() {
    for (std::size_t line : openHeadings_) {
        report_(line, "heading menu is never closed by </MENU>");
    }
    openHeadings_.clear();
}

} // namespace tarvanel
