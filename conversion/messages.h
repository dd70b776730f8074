// The program's own texts, in one table: each in German and in English, chosen by the
// user's language as the system chooses its own reasons. The rest of the code names a
// text by its Msg and never spells it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvanel {

enum class Language { German, English };

// Every text of the program's own. Texts with %s take their arguments in order.
enum class Msg {
    // The run's messages and the frames of its failures, as the window has always
    // shown them, in every language.
    PathsMissing,
    HtmlCreated,
    CannotOpen,
    CannotCreate,
    StreamWriteError,

    // Why a file is refused or could not be written, in the user's language.
    SystemError,
    IsFolder,
    IsDevice,
    IsStream,
    NotRegularFile,
    NotAFile,
    BlockDevice,
    ReadOnly,
    BeingWritten,
    PipeHasWriter,
    DanglingLink,
    NameTaken,
    NameTakenWhileOpened,
    NameTakenWhileWritten,
    NameHoldsAnother,
    TooManyLinks,
    FolderNotFound,
    FolderReplacesNothing,
    FolderReplacementUnknown,
    OwnedByAnotherUser,
    GroupNotKept,
    AttributesUnreadable,
    AttributeNotLeftOut,
    AttributeNotKept,
    ModeNotKept,
    CannotLock,
    LockWaitEnded,
    IsDataFile,
    IsSettingsFile,
    NoHomeFolder,
    SettingsUnreadAtOpen,
    SettingsUnread,
    OutOfMemory,
    UnknownError,

    // The window's.
    NoApplicationForAddress,

    // veskadel-cli's.
    CliNotUnicode,
    CliTryHelp,
    CliWriteError,

    // veskadel-cli's usage.
    CliUsage,
    CliOptionTakesNoValue,
    CliOptionNeedsValue,
    CliUnknownOption,
    CliSettingsExcludeNoSettings,
    CliNoDataFileToCheck,
    CliExpectedDataAndOutputFile,
    CliFrameNameNotInCodePage,
    CliExtraOperand,
    CliVerboseSettingsFile,
    CliVerboseNoSettingsFile,
    CliVerboseBuiltIn,
    CliVerboseHeaderFile,
    CliVerboseFooterFile,
    CliVerboseNewFile,
    CliVerboseReplaced,
    CliVerboseInPlace,
    CliVerboseStream,

    // veskadel's command line.
    UiTryHelp,
    UiDescription,
    UiVersionOption,
    UiDataFileArgument,
    UiDataFileArgumentDescription,
    UiUnexpectedArgument,
    UiNoDisplay,
    UiKeys,

    // The findings of --check about a line or the page. Each is one finding, in full.
    CheckTextBeforeMarker,
    CheckHeadingAndEndOnOneLine,
    CheckMarkersOnOneLine,
    CheckMarkerInWrongCase,
    CheckNoMarker,
    CheckEndClosesNothing,
    CheckNoAddress,
    CheckNoShowAddress,
    CheckNoLabel,
    CheckNoShowLabel,
    CheckNulEndsData,
    CheckHeadingNeverClosed,
    CheckLabelNumericReference,
    CheckLabelNamedReference,
    CheckLabelMarkup,
    CheckAddressNumericReference,
    CheckAddressNamedReference,
    CheckAddressQuote,
    CheckTargetNumericReference,
    CheckTargetNamedReference,
    CheckTargetQuote,
    CheckNotUtf8UnderByteOrderMark,
    CheckNotUtf8UnderCharset,
    CheckUtf8WithoutCharset,
    CheckUtf8UnderCharset,
    CheckRefusedCharset,
    CheckUtf16ByteOrderMark,
    // What an encoding finding is about, as its first argument.
    CheckAboutLabel,
    CheckAboutAddress,
    CheckAboutTarget,
    CheckAboutHeaderLine,
    CheckAboutFooterLine,

    // The findings of the rules that judge what the data most likely meant.
    CheckBlankLine,
    CheckCommentLine,
    CheckEndOfFileMark,
    CheckCommentedOutEntry,
    CheckCommentChangesEntry,
    CheckLabelCutAtComma,
    CheckBarInLabel,
    CheckShowLabelCutAtGreater,
    CheckTextAfterAddress,
    CheckMenuWithAddressHasEntries,
    CheckUtf16Data,
    CheckSeverityNote,
    CheckSeverityWarning,
    CheckSeverityError,
    CliUnknownCheckCode,
    CliUnknownFormat,
    CliUnknownFailLevel,
    CliCheckedNeedsDataFile,
    CliCheckedListPageOnly,
    CliExplainHeading,
    CliExplainBad,
    CliExplainGood,
    CliExplainMore,
    CheckFindingOnLine,
    // Each rule's title and explanation, in the order of the rule table.
    CheckTitleNoMarker,
    CheckWhyNoMarker,
    CheckTitleBlankLine,
    CheckWhyBlankLine,
    CheckTitleCommentLine,
    CheckWhyCommentLine,
    CheckTitleEndOfFileMark,
    CheckWhyEndOfFileMark,
    CheckTitleTextBeforeMarker,
    CheckWhyTextBeforeMarker,
    CheckTitleCommentedOutEntry,
    CheckWhyCommentedOutEntry,
    CheckTitleHeadingAndEndOnOneLine,
    CheckWhyHeadingAndEndOnOneLine,
    CheckTitleMarkersOnOneLine,
    CheckWhyMarkersOnOneLine,
    CheckTitleMarkerInWrongCase,
    CheckWhyMarkerInWrongCase,
    CheckTitleEndClosesNothing,
    CheckWhyEndClosesNothing,
    CheckTitleHeadingNeverClosed,
    CheckWhyHeadingNeverClosed,
    CheckTitleMenuWithAddressHasEntries,
    CheckWhyMenuWithAddressHasEntries,
    CheckTitleNoAddress,
    CheckWhyNoAddress,
    CheckTitleNoLabel,
    CheckWhyNoLabel,
    CheckTitleLabelCutAtComma,
    CheckWhyLabelCutAtComma,
    CheckTitleBarInLabel,
    CheckWhyBarInLabel,
    CheckTitleShowLabelCutAtGreater,
    CheckWhyShowLabelCutAtGreater,
    CheckTitleTextAfterAddress,
    CheckWhyTextAfterAddress,
    CheckTitleNulEndsData,
    CheckWhyNulEndsData,
    CheckTitleUtf16Data,
    CheckWhyUtf16Data,
    CheckTitleLabelReference,
    CheckWhyLabelReference,
    CheckTitleLabelMarkup,
    CheckWhyLabelMarkup,
    CheckTitleAttributeReference,
    CheckWhyAttributeReference,
    CheckTitleAttributeQuote,
    CheckWhyAttributeQuote,
    CheckTitleNotUtf8,
    CheckWhyNotUtf8,
    CheckTitleUtf8WithoutCharset,
    CheckWhyUtf8WithoutCharset,
    CheckTitleUtf8UnderCharset,
    CheckWhyUtf8UnderCharset,
    CheckTitleRefusedCharset,
    CheckWhyRefusedCharset,
    CheckTitleUtf16ByteOrderMark,
    CheckWhyUtf16ByteOrderMark,

    // The window's fixed texts, as it has always shown them in every language; the
    // accessible names without a caption on screen are in the user's language.
    UiWindowTitle,
    UiProgressTitle,
    UiTargetFrameName,
    UiPanelText,
    UiPanelTextName,
    UiPortraitName,
    UiDetailsName,
    UiAppletCaption,
    UiHomepageCaption,
    UiCopyLinkLocation,
    UiErrorCaption,
    UiInformationCaption,
    UiOkButton,
    UiDataFileFilter,
    UiOutputFileFilter,

    // The tree page's: the name of an entry without a label, and veskadel-cli's options
    // for it.
    TreeUntitled,
    CliUsageTreePage,
    CliUsageExitStatus,
    CliUnknownPage,
    CliUnknownEncoding,
    CliNeedsTreePage,

    Count
};

// The user's language: on Linux the messages locale in force (LC_ALL, LC_MESSAGES, LANG)
// with LANGUAGE before it, as gettext takes them; on Windows the user's display
// language. English where it is neither German nor English.
Language UserLanguage();
// The rule behind it: languages is LANGUAGE's list ("de_DE:en"), locale the name of the
// messages locale in force ("de_DE.UTF-8", "C"; on Windows "de-DE").
Language LanguageOf(std::string_view languages, std::string_view locale);

// A text in a language, as the table holds it.
std::string_view TextOf(Msg message, Language language);
// A text in the user's language with its arguments in place of its %s, in order.
std::string Text(Msg message, std::initializer_list<std::string_view> arguments = {});
std::string Text(Msg message, Language language,
                 std::initializer_list<std::string_view> arguments = {});

} // namespace tarvanel
