/*
 * Holds the table of --check rules, one RuleInfo per Rule, and the lookups over it: InfoOf by
 * array index, RuleWithCode by a linear search that ignores the case of the asked code, and the
 * severity words in both directions. Indexing by the enum value is only correct because a
 * compile-time check proves that row i holds rule i and that codes rise strictly. A new rule
 * therefore needs its enumerator and its row at the same position, with a code above the one
 * before it and below the one after it.
 */
#include "check_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvanel {
namespace {

// clang-format off
constexpr std::array kRules{
    RuleInfo{Rule::NoMarker, "TV001", Severity::Warning, Msg::CheckTitleNoMarker, Msg::CheckWhyNoMarker,
             "Impressum,|impressum.htm|",
             "<ITEM Impressum,|impressum.htm|>"},
    RuleInfo{Rule::BlankLine, "TV002", Severity::Note, Msg::CheckTitleBlankLine, Msg::CheckWhyBlankLine,
             "<ITEM A,|a.htm|>\n   \n<ITEM B,|b.htm|>",
             "<ITEM A,|a.htm|>\n\n<ITEM B,|b.htm|>"},
    RuleInfo{Rule::CommentLine, "TV003", Severity::Note, Msg::CheckTitleCommentLine, Msg::CheckWhyCommentLine,
             "; Navigation, Stand Mai",
             ""},
    RuleInfo{Rule::EndOfFileMark, "TV004", Severity::Note, Msg::CheckTitleEndOfFileMark, Msg::CheckWhyEndOfFileMark,
             "</MENU>\n\\x1a",
             ""},
    RuleInfo{Rule::TextBeforeMarker, "TV010", Severity::Error, Msg::CheckTitleTextBeforeMarker, Msg::CheckWhyTextBeforeMarker,
             "Neu: <ITEM Termine,|termine.htm|>",
             "<ITEM Termine (neu),|termine.htm|>"},
    RuleInfo{Rule::CommentedOutEntry, "TV011", Severity::Warning, Msg::CheckTitleCommentedOutEntry, Msg::CheckWhyCommentedOutEntry,
             "<!-- <ITEM Alte Seite,|alt.htm|> -->",
             ""},
    RuleInfo{Rule::HeadingAndEndOnOneLine, "TV012", Severity::Warning, Msg::CheckTitleHeadingAndEndOnOneLine, Msg::CheckWhyHeadingAndEndOnOneLine,
             "<MENU Archiv,|*|></MENU>",
             "<MENU Archiv,|*|>\n</MENU>"},
    RuleInfo{Rule::MarkersOnOneLine, "TV013", Severity::Warning, Msg::CheckTitleMarkersOnOneLine, Msg::CheckWhyMarkersOnOneLine,
             "<ITEM A,|a.htm|><ITEM B,|b.htm|>",
             "<ITEM A,|a.htm|>\n<ITEM B,|b.htm|>"},
    RuleInfo{Rule::MarkerInWrongCase, "TV014", Severity::Warning, Msg::CheckTitleMarkerInWrongCase, Msg::CheckWhyMarkerInWrongCase,
             "<item Home,|index.htm|>",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::EndClosesNothing, "TV015", Severity::Warning, Msg::CheckTitleEndClosesNothing, Msg::CheckWhyEndClosesNothing,
             "<ITEM Home,|index.htm|>\n</MENU>",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::HeadingNeverClosed, "TV016", Severity::Warning, Msg::CheckTitleHeadingNeverClosed, Msg::CheckWhyHeadingNeverClosed,
             "<MENU Service,|*|>\n<ITEM Kontakt,|kontakt.htm|>",
             "<MENU Service,|*|>\n<ITEM Kontakt,|kontakt.htm|>\n</MENU>"},
    RuleInfo{Rule::MenuWithAddressHasEntries, "TV017", Severity::Warning, Msg::CheckTitleMenuWithAddressHasEntries, Msg::CheckWhyMenuWithAddressHasEntries,
             "<MENU Rathaus,|rathaus/index.htm|>\n<ITEM Zeiten,|rathaus/zeiten.htm|>\n</MENU>",
             "<MENU Rathaus,|*|>\n<ITEM Rathaus,|rathaus/index.htm|>\n<ITEM Zeiten,|rathaus/zeiten.htm|>\n</MENU>"},
    RuleInfo{Rule::NoAddress, "TV018", Severity::Warning, Msg::CheckTitleNoAddress, Msg::CheckWhyNoAddress,
             "<ITEM Home,index.htm>",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::NoLabel, "TV019", Severity::Warning, Msg::CheckTitleNoLabel, Msg::CheckWhyNoLabel,
             "<ITEM Home|index.htm|>",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::LabelCutAtComma, "TV020", Severity::Warning, Msg::CheckTitleLabelCutAtComma, Msg::CheckWhyLabelCutAtComma,
             "<ITEM Dr. Schmidt, Peter,|schmidt.htm|>",
             "<ITEM Dr. Peter Schmidt,|schmidt.htm|>"},
    RuleInfo{Rule::BarInLabel, "TV021", Severity::Warning, Msg::CheckTitleBarInLabel, Msg::CheckWhyBarInLabel,
             "<ITEM Home | Start,|index.htm|>",
             "<ITEM Home - Start,|index.htm|>"},
    RuleInfo{Rule::ShowLabelCutAtGreater, "TV022", Severity::Warning, Msg::CheckTitleShowLabelCutAtGreater, Msg::CheckWhyShowLabelCutAtGreater,
             "<SHOW URL=next.htm|Weiter ->>",
             "<SHOW URL=next.htm|Weiter>"},
    RuleInfo{Rule::TextAfterAddress, "TV023", Severity::Warning, Msg::CheckTitleTextAfterAddress, Msg::CheckWhyTextAfterAddress,
             "<ITEM Home,|index.htm|,_top>",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::NulEndsData, "TV030", Severity::Warning, Msg::CheckTitleNulEndsData, Msg::CheckWhyNulEndsData,
             "<ITEM A,|a.htm|>\\x00<ITEM B,|b.htm|>",
             "<ITEM A,|a.htm|>\n<ITEM B,|b.htm|>"},
    RuleInfo{Rule::Utf16Data, "TV031", Severity::Error, Msg::CheckTitleUtf16Data, Msg::CheckWhyUtf16Data,
             "\\xff\\xfe<\\x00I\\x00T\\x00E\\x00M\\x00",
             "<ITEM Home,|index.htm|>"},
    RuleInfo{Rule::LabelReference, "TV101", Severity::Error, Msg::CheckTitleLabelReference, Msg::CheckWhyLabelReference,
             "<ITEM Tips&nothing,|tips.htm|>",
             "<ITEM Tips und Tricks,|tips.htm|>"},
    RuleInfo{Rule::LabelMarkup, "TV102", Severity::Error, Msg::CheckTitleLabelMarkup, Msg::CheckWhyLabelMarkup,
             "<ITEM a<b,|ab.htm|>",
             "<ITEM a < b,|ab.htm|>"},
    RuleInfo{Rule::AttributeReference, "TV103", Severity::Error, Msg::CheckTitleAttributeReference, Msg::CheckWhyAttributeReference,
             "<ITEM Suche,|find.cgi?q=1&sect=2|>",
             "<ITEM Suche,|find.cgi?q=1&amp;sect=2|>"},
    RuleInfo{Rule::AttributeQuote, "TV104", Severity::Error, Msg::CheckTitleAttributeQuote, Msg::CheckWhyAttributeQuote,
             "<ITEM Zitat,|say\"hi\".htm|>",
             "<ITEM Zitat,|say%22hi%22.htm|>"},
    RuleInfo{Rule::NotUtf8, "TV110", Severity::Error, Msg::CheckTitleNotUtf8, Msg::CheckWhyNotUtf8,
             "<ITEM Caf\\xe9,|cafe.htm|> under <meta charset=\"utf-8\">",
             "<ITEM Caf\\xc3\\xa9,|cafe.htm|> under <meta charset=\"utf-8\">"},
    RuleInfo{Rule::Utf8WithoutCharset, "TV111", Severity::Error, Msg::CheckTitleUtf8WithoutCharset, Msg::CheckWhyUtf8WithoutCharset,
             "<ITEM Caf\\xc3\\xa9,|cafe.htm|> under the default header",
             "<ITEM Caf\\xc3\\xa9,|cafe.htm|> under <meta charset=\"utf-8\">"},
    RuleInfo{Rule::Utf8UnderCharset, "TV112", Severity::Error, Msg::CheckTitleUtf8UnderCharset, Msg::CheckWhyUtf8UnderCharset,
             "<ITEM Caf\\xc3\\xa9,|cafe.htm|> under <meta charset=\"iso-8859-1\">",
             "<ITEM Caf\\xc3\\xa9,|cafe.htm|> under <meta charset=\"utf-8\">"},
    RuleInfo{Rule::RefusedCharset, "TV113", Severity::Error, Msg::CheckTitleRefusedCharset, Msg::CheckWhyRefusedCharset,
             "<meta charset=\"iso-2022-kr\">",
             "<meta charset=\"utf-8\">"},
    RuleInfo{Rule::Utf16ByteOrderMark, "TV114", Severity::Error, Msg::CheckTitleUtf16ByteOrderMark, Msg::CheckWhyUtf16ByteOrderMark,
             "\\xff\\xfe<HTML>",
             "<HTML>"},
};
// clang-format on

constexpr bool inOrder() {
    // The table must have exactly one row per enumerator before Count; a rule added to the enum
    // without a row makes the sizes differ, and the static_assert below stops the build.
    if (kRules.size() != static_cast<std::size_t>(Rule::Count)) {
        return false;
    }
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        // A row's rule must equal its index, which is what InfoOf relies on; codes compare as
        // strings, so "TV023" < "TV030" and "TV031" < "TV101" hold, and a repeated code fails
        // because the comparison is strict.
        if (static_cast<std::size_t>(kRules[i].rule) != i ||
            (i > 0 && !(kRules[i - 1].code < kRules[i].code))) {
            return false;
        }
    }
    return true;
}
// Checked while compiling, so a misordered or missing row is a build error rather than a lookup
// that quietly returns another rule's info.
static_assert(inOrder(), "every rule needs its entry, in the enum's order, with rising codes");

} // namespace

std::span<const RuleInfo> Rules() {
    // The span views the static table, so callers may keep it for the whole run; its order is that
    // of the codes, as the check above proves.
    return kRules;
}

const RuleInfo& InfoOf(Rule rule) {
    // Direct index, valid because row i holds rule i; rule must be one of the 29 real rules, since
    // Count's index is one past the last row.
    return kRules[static_cast<std::size_t>(rule)];
}

const RuleInfo* RuleWithCode(std::string_view code) {
    for (const RuleInfo& info : kRules) {
        // Only the asked code's bytes are upper-cased, as the table's codes are upper-case
        // already: "tv014" matches "TV014". The four-iterator std::equal also compares lengths, so
        // "TV01" or "TV0140" match no row.
        if (std::equal(
                code.begin(), code.end(), info.code.begin(), info.code.end(),
                [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; })) {
            return &info;
        }
    }
    // A code that no row has, in any letter case, gives nullptr, which callers must test before
    // use.
    return nullptr;
}

std::string_view SeverityWord(Severity severity) {
    switch (severity) {
    case Severity::Note:
        return "note";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        // Error leaves the switch for the shared return below, which any other value of the enum
        // type also reaches, so every path returns one of the three words.
        break;
    }
    return "error";
}

std::optional<Severity> SeverityNamed(std::string_view word) {
    // Matching goes through SeverityWord, so the two functions stay each other's inverse; the
    // comparison is exact, so "Warning" or "WARNING" names no severity.
    for (const Severity severity : {Severity::Note, Severity::Warning, Severity::Error}) {
        if (word == SeverityWord(severity)) {
            return severity;
        }
    }
    // Any word other than "note", "warning" or "error" gives no severity, leaving the caller to
    // reject it.
    return std::nullopt;
}

} // namespace tarvanel
