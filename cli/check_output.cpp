/*
 * Formats check findings in one of four ways and collects them in a single pending string that
 * reaches the output stream only when flushed. When SARIF is chosen, the constructor opens the log
 * with the rule table. add drops findings of unreported rules, marks the run failed at the failing
 * severity and appends the finding in the chosen format. finish closes whatever the format left
 * open and flushes. The helpers escape text for JSON strings, file URIs and workflow command
 * values, and Explanation builds one rule's --explain text in the user's language.
 */
#include "check_output.h"

#include "messages.h"
#include "page_encoding.h"

namespace tarvanel::cli {
namespace {

// The digits every escape here uses: a byte b is written as kHex[b >> 4] then kHex[b & 15], e.g.
// 0xE9 gives "E9".
constexpr char kHex[] = "0123456789ABCDEF";

// text as a JSON string's content: bytes that are not UTF-8, as a data file in another
// encoding holds, written as the text \xNN.
void appendJson(std::string& out, std::string_view text) {
    // Each round copies the valid UTF-8 prefix with escapes, then writes the first invalid byte as
    // text and resumes right after it; firstInvalid from ReadAsUtf8 marks where the valid part
    // ends.
    while (!text.empty()) {
        const Utf8Reading reading = ReadAsUtf8(text);
        const std::string_view valid = text.substr(0, reading.firstInvalid);
        for (const char c : valid) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out.append(1, '\\').append(1, c);
            } else if (byte < 0x20) {
                out.append("\\u00").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
            } else {
                out.append(1, c);
            }
        }
        if (reading.valid()) {
            return;
        }
        const auto byte = static_cast<unsigned char>(text[reading.firstInvalid]);
        // The escaped backslash makes a JSON reader see the four characters \x and two digits,
        // e.g. \xFC for byte 0xFC, rather than any character.
        out.append("\\\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
        text.remove_prefix(reading.firstInvalid + 1);
    }
}

std::string json(std::string_view text) {
    std::string out = "\"";
    appendJson(out, text);
    return out.append("\"");
}

// A path as a URI reference: percent-encoded, absolute paths as file URIs.
std::string uriOf(std::string_view path) {
    std::string out;
    std::string_view rest = path;
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (path.starts_with('/') || drive) {
        out = drive ? "file:///" : "file://";
    }
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        // Unreserved characters and '/' pass, and ':' passes only in drive paths; backslashes
        // become '/'; every other byte, each byte of a multibyte character included, becomes %NN,
        // e.g. a space becomes %20.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/' || (drive && c == ':');
        if (plain) {
            out.append(1, c);
        } else if (c == '\\') {
            out.append(1, '/');
        } else {
            out.append(1, '%').append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
        }
    }
    return out;
}

// A value of a workflow command, escaped as the runner reads it.
std::string workflowValue(std::string_view text, bool property) {
    // Property values also escape ':' and ',' because those separate the properties from each
    // other and from the message; the message escapes only '%', CR and LF.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '%':
            out.append("%25");
            break;
        case '\r':
            out.append("%0D");
            break;
        case '\n':
            out.append("%0A");
            break;
        case ':':
            out.append(property ? "%3A" : ":");
            break;
        case ',':
            out.append(property ? "%2C" : ",");
            break;
        default:
            out.append(1, c);
        }
    }
    return out;
}

std::string_view sarifLevel(Severity severity) {
    return SeverityWord(severity); // "note", "warning" and "error" are SARIF's levels too
}

// Error leaves the switch and reaches the final return, so every path returns a command.
std::string_view githubCommand(Severity severity) {
    switch (severity) {
    case Severity::Note:
        return "notice";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        break;
    }
    return "error";
}

} // namespace

// Only SARIF needs a preamble: the log header, then the tool driver with each rule of Rules() in
// turn, then an open results array that add fills and finish closes.
FindingWriter::FindingWriter(std::ostream& out, const CheckChoices& choices)
    : out_(out), choices_(choices) {
    if (choices_.format != FindingFormat::Sarif) {
        return;
    }
    pending_.append("{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\","
                    "\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{"
                    "\"name\":\"veskadel-cli\",\"version\":\"" TARVANEL_VERSION "\","
                    "\"rules\":[");
    bool first = true;
    for (const RuleInfo& rule : Rules()) {
        // first puts commas between rule entries but not before the first one.
        pending_.append(first ? "" : ",").append("{\"id\":\"").append(rule.code);
        pending_.append("\",\"shortDescription\":{\"text\":")
            .append(json(TextOf(rule.title, UserLanguage())));
        pending_.append("},\"fullDescription\":{\"text\":")
            .append(json(TextOf(rule.explanation, UserLanguage())));
        pending_.append("},\"defaultConfiguration\":{\"level\":\"")
            .append(sarifLevel(rule.severity))
            .append("\"}}");
        first = false;
    }
    pending_.append("]}},\"results\":[");
}

void FindingWriter::add(std::string_view path, std::string_view shown, const Finding& finding) {
    // A finding of an unreported rule is dropped before it can fail the check, so --ignore also
    // keeps that rule from failing the run.
    if (!choices_.reported[static_cast<std::size_t>(finding.rule)]) {
        return;
    }
    const RuleInfo& rule = InfoOf(finding.rule);
    // A severity at or above failOn fails the check; with failOn unset (--fail-on=never), nothing
    // does.
    if (choices_.failOn && rule.severity >= *choices_.failOn) {
        failed_ = true;
    }
    const std::string line = std::to_string(finding.line);
    const std::string column = std::to_string(finding.column);
    // The end column is never less than the start, e.g. column 5 with endColumn 0 gives 5.
    const std::string end = std::to_string(std::max(finding.endColumn, finding.column));
    const bool placed = finding.line > 0;
    switch (choices_.format) {
    // Compiler style, e.g. "data.txt:3:7: warning: message [TV001]", using the shown name; the
    // other formats use path.
    case FindingFormat::Gcc:
        pending_.append(shown).append(":");
        if (placed) {
            pending_.append(line).append(":").append(column).append(":");
        }
        pending_.append(" ").append(SeverityWord(rule.severity)).append(": ");
        pending_.append(finding.message).append(" [").append(rule.code).append("]\n");
        break;
    case FindingFormat::Json:
        pending_.append("{\"file\":").append(json(path));
        if (placed) {
            pending_.append(",\"line\":").append(line).append(",\"column\":").append(column);
            pending_.append(",\"endColumn\":").append(end);
        }
        pending_.append(",\"severity\":\"").append(SeverityWord(rule.severity));
        pending_.append("\",\"code\":\"").append(rule.code).append("\",\"message\":");
        pending_.append(json(finding.message)).append("}\n");
        break;
    case FindingFormat::Sarif:
        // first_ puts commas between results across every add, flushes included, so the log stays
        // one JSON document.
        pending_.append(first_ ? "" : ",").append("{\"ruleId\":\"").append(rule.code);
        pending_.append("\",\"ruleIndex\":")
            .append(std::to_string(static_cast<std::size_t>(finding.rule)));
        pending_.append(",\"level\":\"").append(sarifLevel(rule.severity));
        pending_.append("\",\"message\":{\"text\":").append(json(finding.message));
        pending_.append("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
        pending_.append(json(uriOf(path))).append("}");
        if (placed) {
            pending_.append(",\"region\":{\"startLine\":").append(line);
            pending_.append(",\"startColumn\":").append(column);
            pending_.append(",\"endColumn\":").append(end).append("}");
        }
        pending_.append("}}]}");
        first_ = false;
        break;
    case FindingFormat::Github:
        // E.g. "::warning file=data.txt,line=3,col=7,endColumn=9,title=TV001::message".
        pending_.append("::").append(githubCommand(rule.severity));
        pending_.append(" file=").append(workflowValue(path, true));
        if (placed) {
            pending_.append(",line=").append(line).append(",col=").append(column);
            pending_.append(",endColumn=").append(end);
        }
        pending_.append(",title=").append(rule.code).append("::");
        pending_.append(workflowValue(finding.message, false)).append("\n");
        break;
    }
    // Once 1 << 16 = 65536 bytes are pending they are written out, so a long run does not hold all
    // of its findings; a SARIF log may then span several writes.
    if (pending_.size() >= (1 << 16)) {
        flush();
    }
}

void FindingWriter::flush() {
    // Writes and flushes even when nothing is pending; first_ is kept, so later SARIF results
    // still get their commas.
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    out_.flush();
    pending_.clear();
}

void FindingWriter::finish() {
    if (choices_.format == FindingFormat::Sarif) {
        // Closes the results array, the run object, the runs array and the log, before the last
        // flush.
        pending_.append("]}]}\n");
    }
    flush();
}

std::string Explanation(const RuleInfo& rule) {
    const Language language = UserLanguage();
    // Any severity that is neither Error nor Warning is named as a note.
    const Msg severity = rule.severity == Severity::Error     ? Msg::CheckSeverityError
                         : rule.severity == Severity::Warning ? Msg::CheckSeverityWarning
                                                              : Msg::CheckSeverityNote;
    std::string text = Text(Msg::CliExplainHeading, language,
                            {rule.code, TextOf(rule.title, language), TextOf(severity, language)});
    text.append("\n\n").append(TextOf(rule.explanation, language)).append("\n");
    // Writes a caption, then each line of lines indented four spaces; the loop runs while at <=
    // size, so text ending in '\n', or empty text, gives one last empty indented line.
    auto example = [&](Msg caption, std::string_view lines) {
        text.append("\n").append(TextOf(caption, language)).append("\n");
        for (std::size_t at = 0; at <= lines.size();) {
            const std::size_t end = std::min(lines.find('\n', at), lines.size());
            text.append("    ").append(lines.substr(at, end - at)).append("\n");
            at = end + 1;
        }
    };
    example(Msg::CliExplainBad, rule.bad);
    // The bad example is always shown; the good one only when the rule has one.
    if (!rule.good.empty()) {
        example(Msg::CliExplainGood, rule.good);
    }
    // The anchor is the code lowered, e.g. "TV001" gives "tv001", and is filled into the
    // CliExplainMore text.
    std::string anchor(rule.code);
    for (char& c : anchor) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    text.append("\n").append(Text(Msg::CliExplainMore, language, {anchor})).append("\n");
    return text;
}

} // namespace tarvanel::cli
