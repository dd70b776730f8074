// The rules of --check: each with a stable code, a default severity, a title, an
// explanation and a bad and a good example, in one table.
#pragma once

#include "messages.h"

#include <optional>
#include <span>
#include <string_view>

namespace tarvanel {

// Error: a browser shows something other than the data means. Warning: the data says
// something other than its author most likely meant. Note: harmless.
enum class Severity { Note, Warning, Error };

enum class Rule {
    NoMarker,
    BlankLine,
    CommentLine,
    EndOfFileMark,
    TextBeforeMarker,
    CommentedOutEntry,
    HeadingAndEndOnOneLine,
    MarkersOnOneLine,
    MarkerInWrongCase,
    EndClosesNothing,
    HeadingNeverClosed,
    MenuWithAddressHasEntries,
    NoAddress,
    NoLabel,
    LabelCutAtComma,
    BarInLabel,
    ShowLabelCutAtGreater,
    TextAfterAddress,
    NulEndsData,
    Utf16Data,
    LabelReference,
    LabelMarkup,
    AttributeReference,
    AttributeQuote,
    NotUtf8,
    Utf8WithoutCharset,
    Utf8UnderCharset,
    RefusedCharset,
    Utf16ByteOrderMark,
    Count
};

struct RuleInfo {
    Rule rule;
    std::string_view code; // as "TV001"
    Severity severity;
    Msg title;
    Msg explanation;
    std::string_view bad;  // a data line or lines that break the rule, \xNN for raw bytes
    std::string_view good; // the same written so that they keep it; empty for harmless lines
};

// Every rule, in the order of their codes.
std::span<const RuleInfo> Rules();
const RuleInfo& InfoOf(Rule rule);
// The rule with a code, letter case ignored.
const RuleInfo* RuleWithCode(std::string_view code);

// The severity as linters and CI systems read it: "note", "warning" or "error".
std::string_view SeverityWord(Severity severity);
// The severity named by such a word.
std::optional<Severity> SeverityNamed(std::string_view word);

} // namespace tarvanel
