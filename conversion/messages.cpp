/*
 * Maps every Msg value to a German and an English text, and gives callers the text in one language
 * with its %s marks filled in. kTable holds one Entry per message, in the enum's order. A
 * compile-time check stops the build unless that order, both languages and equal %s counts hold
 * for every row. TextOf indexes the table directly by the enum value, and Text walks the chosen
 * template and splices arguments into its marks in order. The language comes from LanguageOf,
 * which weighs a colon-separated list of language tags against a locale name; the Text overload
 * without a Language asks UserLanguage for it on every call.
 */
#include "messages.h"

#include "process_io.h"

#include <array>
#include <cstddef>

namespace tarvanel {
namespace {

// One row of kTable, pairing a message with its two translations. Rows are aggregate-initialized
// in braces, so every Entry{...} in the table depends on the member order message, german,
// english. The table lists its rows in the same order as the Msg enum, and complete() below proves
// it.
struct Entry {
    // Must equal this row's index in kTable. complete() checks that, and it is what lets TextOf
    // find a message's row by turning the enum into an index instead of searching the table.
    Msg message;
    // Text returned for Language::German. The views in the table point at string literals, which
    // live for the whole program, so views handed out by TextOf never dangle. It is never empty
    // and holds as many %s marks as english.
    std::string_view german;
    // Text returned for every other Language value, so English is also what a caller gets whenever
    // LanguageOf finds no German. It is held to the same rules as german: non-empty, with the same
    // number of %s marks.
    std::string_view english;
};

// A text that reads the same in every language.
constexpr Entry same(Msg message, std::string_view text) {
    // Both views point at one literal, so TextOf returns the identical text whatever the Language.
    // complete() still accepts such a row, because a text trivially has as many %s marks as
    // itself.
    return {message, text, text};
}

// clang-format off
constexpr std::array kTable{
    same(Msg::PathsMissing, "Bitte Dateien angeben!"),
    same(Msg::HtmlCreated, "HTML created!"),
    same(Msg::CannotOpen, "Datei %s kann nicht geöffnet werden"),
    same(Msg::CannotCreate, "Datei %s kann nicht erstellt werden"),
    same(Msg::StreamWriteError, "Stream-Write-Fehler"),

    Entry{Msg::SystemError,
          "Fehler %s",
          "error %s"},
    Entry{Msg::IsFolder,
          "ist ein Ordner",
          "it is a folder"},
    Entry{Msg::IsDevice,
          "ist ein Gerät",
          "it is a device"},
    Entry{Msg::IsStream,
          "ist ein alternativer Datenstrom einer Datei",
          "it is an alternate data stream of a file"},
    Entry{Msg::NotRegularFile,
          "keine reguläre Datei",
          "not a regular file"},
    Entry{Msg::NotAFile,
          "keine Datei",
          "not a file"},
    Entry{Msg::BlockDevice,
          "ein Blockgerät wird nicht beschrieben",
          "a block device is not written"},
    Entry{Msg::ReadOnly,
          "sie ist schreibgeschützt",
          "it is read-only"},
    Entry{Msg::BeingWritten,
          "ein anderes Programm schreibt sie",
          "another program is writing it"},
    Entry{Msg::PipeHasWriter,
          "ein anderes Programm schreibt in diese Pipeline",
          "another program is writing this pipe"},
    Entry{Msg::DanglingLink,
          "eine symbolische Verknüpfung auf eine fehlende Datei",
          "a symbolic link to a missing file"},
    Entry{Msg::NameTaken,
          "eine andere Datei hat ihren Namen übernommen",
          "another file took its name"},
    Entry{Msg::NameTakenWhileOpened,
          "eine andere Datei hat ihren Namen übernommen, während sie geöffnet wurde",
          "another file took its name while it was opened"},
    Entry{Msg::NameTakenWhileWritten,
          "eine andere Datei hat ihren Namen übernommen, während sie geschrieben wurde",
          "another file took its name while it was written"},
    Entry{Msg::NameHoldsAnother,
          "der Name gehört einer anderen Datei",
          "the name holds another file"},
    Entry{Msg::TooManyLinks,
          "zu viele symbolische Verknüpfungen",
          "too many levels of symbolic links"},
    Entry{Msg::FolderNotFound,
          "ihr Ordner ist nicht zu finden: %s",
          "its folder cannot be found: %s"},
    Entry{Msg::FolderReplacesNothing,
          "ihr Ordner lässt keine Datei ersetzen",
          "its folder lets no file be replaced"},
    Entry{Msg::FolderReplacementUnknown,
          "ob ihr Ordner Dateien ersetzen lässt, ist nicht festzustellen",
          "whether its folder lets files be replaced cannot be told"},
    Entry{Msg::OwnedByAnotherUser,
          "sie gehört einem anderen Benutzer",
          "another user owns it"},
    Entry{Msg::GroupNotKept,
          "ihre Gruppe kann nicht erhalten werden",
          "its group cannot be kept"},
    Entry{Msg::AttributesUnreadable,
          "ihre erweiterten Attribute sind nicht zu lesen",
          "its extended attributes cannot be read"},
    Entry{Msg::AttributeNotLeftOut,
          "das Attribut %s kann nicht weggelassen werden",
          "the attribute %s cannot be left out"},
    Entry{Msg::AttributeNotKept,
          "ihr erweitertes Attribut %s kann nicht erhalten werden",
          "its extended attribute %s cannot be kept"},
    Entry{Msg::ModeNotKept,
          "ihre Zugriffsrechte können nicht erhalten werden",
          "its permissions cannot be kept"},
    Entry{Msg::CannotLock,
          "sie kann nicht gesperrt werden: %s",
          "it cannot be locked: %s"},
    Entry{Msg::LockWaitEnded,
          "das Warten auf die Sperre eines anderen Programms wurde beendet",
          "the wait for another program's lock on it was ended"},
    Entry{Msg::IsDataFile,
          "sie ist die Datendatei",
          "it is the data file"},
    Entry{Msg::IsSettingsFile,
          "sie ist die Einstellungsdatei",
          "it is the settings file"},
    Entry{Msg::NoHomeFolder,
          "der Benutzer hat keinen Ordner, in dem sie bleiben kann",
          "the user has no home folder to keep it in"},
    Entry{Msg::SettingsUnreadAtOpen,
          "sie konnte beim Öffnen des Fensters nicht gelesen werden: %s",
          "it could not be read when the window opened: %s"},
    Entry{Msg::SettingsUnread,
          "sie konnte nicht gelesen werden",
          "it could not be read"},
    Entry{Msg::OutOfMemory,
          "Nicht genügend Arbeitsspeicher",
          "out of memory"},
    Entry{Msg::UnknownError,
          "Unbekannter Fehler",
          "unknown error"},

    Entry{Msg::NoApplicationForAddress,
          "Keine Anwendung kann diese Adresse öffnen:\n%s\n\n"
          "Sie lässt sich mit einem Rechtsklick auf den Link kopieren.",
          "No application can open this address:\n%s\n\n"
          "It can be copied with a right click on the link."},

    Entry{Msg::CliNotUnicode,
          "ein Argument enthält ein Zeichen, das kein Unicode ist",
          "an argument holds a character that is not Unicode"},
    Entry{Msg::CliTryHelp,
          "Weitere Informationen mit 'veskadel-cli --help'.",
          "Try 'veskadel-cli --help'."},
    Entry{Msg::CliWriteError,
          "Schreibfehler: %s",
          "write error: %s"},

    // veskadel-cli's usage.
    Entry{Msg::CliUsage,
          "Aufruf: veskadel-cli [OPTION]... DATENDATEI AUSGABEDATEI\n"
          "  oder: veskadel-cli --check DATENDATEI...\n"
          "\n"
          "Schreibt die HTML-Navigationsseite zu einer TreeNav-Datendatei.\n"
          "\n"
          "  -t, --target=RAHMEN    jedem Link den Zielrahmen RAHMEN geben (auch leer)\n"
          "  -H, --header=DATEI     den Seitenkopf aus den Zeilen von DATEI nehmen\n"
          "  -F, --footer=DATEI     den Seitenfuß aus den Zeilen von DATEI nehmen\n"
          "  -s, --settings=DATEI   Kopf und Fuß aus der Einstellungsdatei DATEI nehmen\n"
          "  -n, --no-settings      den eingebauten Kopf und Fuß verwenden\n"
          "  -c, --check            die Zeilen jeder Datendatei melden, die die Seite\n"
          "                         fehlerhaft darstellen würde\n"
          "  -v, --verbose          auf der Standardfehlerausgabe sagen, woher Kopf und\n"
          "                         Fuß kommen und wie die Seite geschrieben wurde\n"
          "  -h, --help             diese Hilfe anzeigen und beenden\n"
          "  -V, --version          Versionsinformation anzeigen und beenden\n"
          "\n"
          "Kopf und Fuß kommen, in dieser Reihenfolge, aus -H und -F, sonst aus der Datei\n"
          "von -s, sonst bei -n aus dem eingebauten Text, sonst aus der Einstellungsdatei\n"
          "veskadel.ini des Fensters: neben dem Programm, bei einer installierten Kopie\n"
          "oder einer in einem nicht beschreibbaren Ordner aber aus dem Ordner des\n"
          "Benutzers (~/.config/tarvanel, unter Windows %APPDATA%\\Tarvanel); fehlt sie,\n"
          "aus dem eingebauten Text. Die Einstellungsdatei wird nie geschrieben.\n"
          "Ist DATENDATEI -, wird die Standardeingabe gelesen; ist AUSGABEDATEI -, wird\n"
          "in die Standardausgabe geschrieben.\n"
          "\n"
          "Prüfen (--check, oder --checked beim Umsetzen):\n"
          "      --format=FORMAT    gcc (DATEI:ZEILE:SPALTE: STUFE: MELDUNG [CODE], die\n"
          "                         Vorgabe), json (JSON Lines), sarif oder github\n"
          "      --ignore=CODE,...  die Regeln mit diesen Codes auslassen\n"
          "      --select=CODE,...  nur die Regeln mit diesen Codes melden\n"
          "      --fail-on=STUFE    ab welcher Stufe Befunde scheitern lassen: error,\n"
          "                         warning (die Vorgabe), note oder never\n"
          "      --explain=CODE     die Regel mit diesem Code erklären und beenden\n"
          "      --checked          die Daten beim Umsetzen prüfen; die Befunde gehen in\n"
          "                         die Standardfehlerausgabe\n",
          "Usage: veskadel-cli [OPTION]... DATAFILE OUTPUTFILE\n"
          "  or:  veskadel-cli --check DATAFILE...\n"
          "\n"
          "Writes the HTML navigation page for a TreeNav data file.\n"
          "\n"
          "  -t, --target=FRAME     give every link the target frame FRAME (may be empty)\n"
          "  -H, --header=FILE      take the page header from the lines of FILE\n"
          "  -F, --footer=FILE      take the page footer from the lines of FILE\n"
          "  -s, --settings=FILE    take header and footer from the settings file FILE\n"
          "  -n, --no-settings      use the built-in header and footer\n"
          "  -c, --check            report the lines of each data file that the page would\n"
          "                         render badly\n"
          "  -v, --verbose          tell on standard error where the header and footer\n"
          "                         came from and how the page was written\n"
          "  -h, --help             show this help and exit\n"
          "  -V, --version          show the version and exit\n"
          "\n"
          "The header and footer come, in this order, from -H and -F, else from the file\n"
          "of -s, else with -n from the built-in text, else from the window's settings\n"
          "file veskadel.ini: beside the program, but for an installed copy or one whose\n"
          "folder cannot be written in the user's folder (~/.config/tarvanel, on Windows\n"
          "%APPDATA%\\Tarvanel); without that file, from the built-in text. The settings\n"
          "file is never written.\n"
          "A DATAFILE of - reads standard input; an OUTPUTFILE of - writes standard output.\n"
          "\n"
          "Checking (--check, or --checked while converting):\n"
          "      --format=FORMAT    gcc (FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE], the\n"
          "                         default), json (JSON Lines), sarif or github\n"
          "      --ignore=CODE,...  leave out the rules with these codes\n"
          "      --select=CODE,...  report only the rules with these codes\n"
          "      --fail-on=LEVEL    the least severity whose findings fail: error,\n"
          "                         warning (the default), note or never\n"
          "      --explain=CODE     explain the rule with this code and exit\n"
          "      --checked          check the data while converting it; the findings go\n"
          "                         to standard error\n"},
    Entry{Msg::CliOptionTakesNoValue,
          "Option %s erlaubt kein Argument",
          "option %s takes no value"},
    Entry{Msg::CliOptionNeedsValue,
          "Option %s erfordert ein Argument",
          "option %s needs a value"},
    Entry{Msg::CliUnknownOption,
          "unbekannte Option %s",
          "unknown option %s"},
    Entry{Msg::CliSettingsExcludeNoSettings,
          "--settings und --no-settings schließen einander aus",
          "--settings and --no-settings exclude each other"},
    Entry{Msg::CliNoDataFileToCheck,
          "zu prüfende Datendatei fehlt",
          "no data file to check"},
    Entry{Msg::CliExpectedDataAndOutputFile,
          "DATENDATEI und AUSGABEDATEI erwartet",
          "expected DATAFILE and OUTPUTFILE"},
    Entry{Msg::CliFrameNameNotInCodePage,
          "der Rahmenname %s enthält Zeichen, die der Codepage des Systems fehlen",
          "the frame name %s holds characters that the system's code page lacks"},
    Entry{Msg::CliExtraOperand,
          "zusätzlicher Operand %s",
          "extra operand %s"},
    Entry{Msg::CliVerboseSettingsFile,
          "Kopf und Fuß aus der Einstellungsdatei %s",
          "header and footer from the settings file %s"},
    Entry{Msg::CliVerboseNoSettingsFile,
          "eingebauter Kopf und Fuß: keine Einstellungsdatei %s",
          "built-in header and footer: no settings file %s"},
    Entry{Msg::CliVerboseBuiltIn,
          "eingebauter Kopf und Fuß (--no-settings)",
          "built-in header and footer (--no-settings)"},
    Entry{Msg::CliVerboseHeaderFile,
          "Kopf aus %s",
          "header from %s"},
    Entry{Msg::CliVerboseFooterFile,
          "Fuß aus %s",
          "footer from %s"},
    Entry{Msg::CliVerboseNewFile,
          "%s neu angelegt",
          "created %s"},
    Entry{Msg::CliVerboseReplaced,
          "%s ersetzt",
          "replaced %s"},
    Entry{Msg::CliVerboseInPlace,
          "%s an Ort und Stelle überschrieben",
          "wrote %s in place"},
    Entry{Msg::CliVerboseStream,
          "%s als Datenstrom geschrieben",
          "wrote %s as a stream"},

    // veskadel's command line.
    Entry{Msg::UiTryHelp,
          "Weitere Informationen mit 'veskadel --help'.",
          "Try 'veskadel --help'."},
    Entry{Msg::UiDescription,
          "Öffnet das Fenster, das die HTML-Navigationsseite zu einer TreeNav-Datendatei "
          "schreibt, mit DATENDATEI in seinem Feld für die Datendatei.",
          "Opens the window that writes the HTML navigation page for a TreeNav data file, "
          "with DATAFILE in its data file field."},
    Entry{Msg::UiVersionOption,
          "Zeigt Versionsinformation an.",
          "Displays version information."},
    Entry{Msg::UiDataFileArgument,
          "DATENDATEI",
          "DATAFILE"},
    Entry{Msg::UiDataFileArgumentDescription,
          "Die zu konvertierende TreeNav-Datendatei.",
          "The TreeNav data file to convert."},
    Entry{Msg::UiUnexpectedArgument,
          "unerwartetes Argument '%s'",
          "unexpected argument '%s'"},
    Entry{Msg::UiNoDisplay,
          "kein Bildschirm, auf dem sich das Fenster öffnen ließe (DISPLAY ist nicht gesetzt)",
          "no display to open the window on (DISPLAY is not set)"},
    Entry{Msg::UiKeys,
          "Tasten im Fenster:\n"
          "  Strg+O           sucht die TreeNav-Datendatei aus (\"Browse...\")\n"
          "  Strg+S           sucht die HTML-Ausgabedatei aus (\"Browse...\")\n"
          "  Strg+Eingabe     erstellt die Seite (\"Create HTML\")\n"
          "  Strg+Q           beendet das Programm (\"Quit\")\n"
          "  Tab              erreicht nach den Feldern die drei Verweise; Eingabe oder\n"
          "                   Leertaste öffnet einen, Menü oder Umschalt+F10 bietet\n"
          "                   \"Copy Link Location\" an",
          "Keys in the window:\n"
          "  Ctrl+O           browses for the TreeNav data file (\"Browse...\")\n"
          "  Ctrl+S           browses for the HTML output file (\"Browse...\")\n"
          "  Ctrl+Return      creates the page (\"Create HTML\")\n"
          "  Ctrl+Q           quits (\"Quit\")\n"
          "  Tab              reaches the three links after the fields; Return or Space\n"
          "                   opens one, Menu or Shift+F10 offers \"Copy Link Location\""},

    // --check's findings.
    Entry{Msg::CheckTextBeforeMarker,
          "was vor der Markierung steht, ändert den Eintrag: die Seite erhält eine andere "
          "Beschriftung oder Adresse, als die Markierung allein ergibt; die Zeile mit der "
          "Markierung beginnen",
          "what stands before the marker changes the entry: the page gets another label or "
          "address than the marker alone gives; start the line with the marker"},
    Entry{Msg::CheckHeadingAndEndOnOneLine,
          "ein Überschriftenmenü und sein </MENU> in einer Zeile: die Seite erhält nur </UL>, "
          "das die umgebende Liste zu früh schließt; </MENU> in eine eigene Zeile setzen",
          "a heading menu and its </MENU> on one line: the page gets only </UL>, which closes "
          "the list around it early; put </MENU> on a line of its own"},
    Entry{Msg::CheckMarkersOnOneLine,
          "mehr als eine Markierung in einer Zeile: die Seite erhält dafür einen Eintrag; "
          "jeden Eintrag in eine eigene Zeile setzen",
          "more than one marker on a line: the page gets one entry for it; put each entry on "
          "a line of its own"},
    Entry{Msg::CheckMarkerInWrongCase,
          "Markierung in falscher Groß-/Kleinschreibung: \"%s\"",
          "marker in the wrong case: \"%s\""},
    Entry{Msg::CheckNoMarker,
          "Zeile passt zu keiner Markierung; die Seite zeigt dafür eine leere Zeile",
          "line matches no marker; the page shows an empty line for it"},
    Entry{Msg::CheckEndClosesNothing,
          "</MENU> schließt kein offenes Überschriftenmenü",
          "</MENU> closes no open heading menu"},
    Entry{Msg::CheckNoAddress,
          "Eintrag hat keine Adresse: sie gehört zwischen zwei '|'",
          "entry has no address: it needs one between two '|'"},
    Entry{Msg::CheckNoShowAddress,
          "Eintrag hat keine Adresse: sie gehört zwischen '=' und '|'",
          "entry has no address: it needs one between '=' and '|'"},
    Entry{Msg::CheckNoLabel,
          "Eintrag hat keine Beschriftung: sie gehört zwischen ein Leerzeichen und ein ','",
          "entry has no label: it needs one between a blank and a ','"},
    Entry{Msg::CheckNoShowLabel,
          "Eintrag hat keine Beschriftung: sie gehört zwischen '|' und '>'",
          "entry has no label: it needs one between '|' and '>'"},
    Entry{Msg::CheckNulEndsData,
          "ein NUL-Byte beendet hier die Daten; die Seite übergeht die %s Bytes danach",
          "a NUL byte ends the data here; the page ignores the %s bytes after it"},
    Entry{Msg::CheckHeadingNeverClosed,
          "Überschriftenmenü wird nie durch </MENU> geschlossen",
          "heading menu is never closed by </MENU>"},
    Entry{Msg::CheckLabelNumericReference,
          "Beschriftung: \"&#\" beginnt eine Zeichenreferenz; &amp; für ein einfaches '&' "
          "schreiben",
          "label: \"&#\" starts a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckLabelNamedReference,
          "Beschriftung: \"&%s\" wird als Zeichenreferenz gelesen; &amp; für ein einfaches '&' "
          "schreiben",
          "label: \"&%s\" is read as a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckLabelMarkup,
          "Beschriftung: \"<%s\" wird als Markup gelesen; &lt; für ein einfaches '<' schreiben",
          "label: \"<%s\" is read as markup; write &lt; for a plain '<'"},
    Entry{Msg::CheckAddressNumericReference,
          "Adresse: \"&#\" beginnt eine Zeichenreferenz; &amp; für ein einfaches '&' schreiben",
          "address: \"&#\" starts a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckAddressNamedReference,
          "Adresse: \"&%s\" wird als Zeichenreferenz gelesen; &amp; für ein einfaches '&' "
          "schreiben",
          "address: \"&%s\" is read as a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckAddressQuote,
          "Adresse: ein '\"' beendet die Adresse zu früh; %22 für ein Anführungszeichen in "
          "einer Adresse schreiben",
          "address: a '\"' ends the address early; write %22 for a quote in an address"},
    Entry{Msg::CheckTargetNumericReference,
          "Zielrahmen: \"&#\" beginnt eine Zeichenreferenz; &amp; für ein einfaches '&' "
          "schreiben",
          "target: \"&#\" starts a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckTargetNamedReference,
          "Zielrahmen: \"&%s\" wird als Zeichenreferenz gelesen; &amp; für ein einfaches '&' "
          "schreiben",
          "target: \"&%s\" is read as a character reference; write &amp; for a plain '&'"},
    Entry{Msg::CheckTargetQuote,
          "Zielrahmen: ein '\"' beendet den Rahmennamen zu früh; den Rahmen ohne "
          "Anführungszeichen benennen",
          "target: a '\"' ends the frame name early; name the frame without one"},
    Entry{Msg::CheckNotUtf8UnderByteOrderMark,
          "%s enthält Bytes, die kein UTF-8 sind (\"%s\"), aber die Seite beginnt mit einer "
          "UTF-8-Byte-Order-Mark, daher zeigen Browser U+FFFD für sie; den Text in UTF-8 "
          "schreiben",
          "%s holds bytes that are not UTF-8 (\"%s\"), but the page starts with a UTF-8 "
          "byte-order mark, so browsers show U+FFFD for them; write the text in UTF-8"},
    Entry{Msg::CheckNotUtf8UnderCharset,
          "%s enthält Bytes, die kein UTF-8 sind (\"%s\"), aber die Seite gibt den Zeichensatz "
          "%s (\"%s\") an, daher zeigen Browser U+FFFD für sie; den Text in UTF-8 schreiben",
          "%s holds bytes that are not UTF-8 (\"%s\"), but the page declares the charset %s "
          "(\"%s\"), so browsers show U+FFFD for them; write the text in UTF-8"},
    Entry{Msg::CheckUtf8WithoutCharset,
          "%s enthält UTF-8-Text, aber die Seite gibt keinen Zeichensatz an, daher lesen "
          "Browser sie als windows-1252, wenn der Server keinen nennt, und zeigen den Text "
          "verstümmelt; <meta charset=\"utf-8\"> in den Seitenkopf aufnehmen",
          "%s holds UTF-8 text, but the page declares no charset, so browsers read it as "
          "windows-1252 when the server names none and show the text garbled; add "
          "<meta charset=\"utf-8\"> to the header"},
    Entry{Msg::CheckUtf8UnderCharset,
          "%s enthält UTF-8-Text, aber die Seite gibt den Zeichensatz %s (\"%s\") an, unter "
          "dem Browser ihn verstümmelt zeigen; stattdessen utf-8 angeben",
          "%s holds UTF-8 text, but the page declares the charset %s (\"%s\"), under which "
          "browsers show it garbled; declare utf-8 instead"},
    Entry{Msg::CheckRefusedCharset,
          "die Seite gibt den Zeichensatz \"%s\" an, den Browser nicht decodieren: sie zeigen "
          "die ganze Seite als ein einziges U+FFFD; stattdessen utf-8 angeben",
          "the page declares the charset \"%s\", which browsers refuse to decode: they show "
          "the whole page as one U+FFFD; declare utf-8 instead"},
    Entry{Msg::CheckUtf16ByteOrderMark,
          "der Seitenkopf beginnt mit einer UTF-16-Byte-Order-Mark: Browser lesen die Seite als "
          "UTF-16 und zeigen ihren 8-Bit-Text verstümmelt; die Byte-Order-Mark entfernen",
          "the header starts with a UTF-16 byte-order mark: browsers read the page as UTF-16 "
          "and show its 8-bit text garbled; remove the mark"},
    Entry{Msg::CheckAboutLabel,
          "Beschriftung",
          "label"},
    Entry{Msg::CheckAboutAddress,
          "Adresse",
          "address"},
    Entry{Msg::CheckAboutTarget,
          "Zielrahmen",
          "target"},
    Entry{Msg::CheckAboutHeaderLine,
          "Zeile %s des Seitenkopfs",
          "header line %s"},
    Entry{Msg::CheckAboutFooterLine,
          "Zeile %s des Seitenfußes",
          "footer line %s"},

    // The findings of the rules that judge what the data most likely meant, and what
    // --check and --explain print besides them.
    Entry{Msg::CheckBlankLine,
          "Zeile enthält nur Leerraum; die Seite zeigt dafür eine leere Zeile",
          "line holds only blanks; the page shows an empty line for it"},
    Entry{Msg::CheckCommentLine,
          "Kommentarzeile; die Seite zeigt dafür eine leere Zeile",
          "comment line; the page shows an empty line for it"},
    Entry{Msg::CheckEndOfFileMark,
          "Dateiende-Zeichen (Strg+Z); die Seite zeigt dafür eine leere Zeile",
          "end-of-file mark (Ctrl-Z); the page shows an empty line for it"},
    Entry{Msg::CheckCommentedOutEntry,
          "der Eintrag ist auskommentiert, aber die Seite erhält ihn trotzdem als Link; die "
          "Zeile löschen",
          "the entry is commented out, but the page still gets it as a link; delete the line"},
    Entry{Msg::CheckCommentChangesEntry,
          "was vor der Markierung steht, ändert den Eintrag: die Seite erhält eine andere "
          "Beschriftung oder Adresse, als die Markierung allein ergibt",
          "what stands before the marker changes the entry: the page gets another label or "
          "address than the marker alone gives"},
    Entry{Msg::CheckLabelCutAtComma,
          "die Beschriftung endet am ersten Komma: die Seite zeigt \"%s\" und verliert \"%s\"; "
          "das Komma weglassen",
          "the label ends at the first comma: the page shows \"%s\" and drops \"%s\"; leave "
          "the comma out"},
    Entry{Msg::CheckBarInLabel,
          "ein '|' in der Beschriftung verschiebt die Adresse: die Seite verlinkt \"%s\"; den "
          "'|' aus der Beschriftung lassen",
          "a '|' in the label moves the address: the page links to \"%s\"; leave the '|' out "
          "of the label"},
    Entry{Msg::CheckShowLabelCutAtGreater,
          "die Beschriftung endet am ersten '>': die Seite zeigt \"%s\" und verliert \"%s\"; "
          "das '>' aus der Beschriftung lassen",
          "the label ends at the first '>': the page shows \"%s\" and drops \"%s\"; leave the "
          "'>' out of the label"},
    Entry{Msg::CheckTextAfterAddress,
          "die Seite verliert \"%s\" nach der Adresse; es löschen (einen Rahmen für jeden "
          "Link gibt --target an)",
          "the page drops \"%s\" after the address; delete it (--target gives every link a "
          "frame)"},
    Entry{Msg::CheckMenuWithAddressHasEntries,
          "dieses Menü hat eine Adresse und öffnet daher keine Liste: seine Einträge bleiben "
          "eine Ebene höher, und das </MENU> in Zeile %s schließt die umgebende Überschrift; "
          "* als Adresse einer Überschrift schreiben",
          "this menu has an address, so it opens no list: its entries stay a level higher, "
          "and the </MENU> on line %s closes the enclosing heading; write * as the address of "
          "a heading"},
    Entry{Msg::CheckUtf16Data,
          "die Datendatei ist als UTF-16 gespeichert (\"Unicode\" im Editor): die Seite "
          "übernimmt nur die Bytes bis zum ersten NUL-Byte, und das Menü bleibt leer; sie als "
          "ANSI oder UTF-8 speichern",
          "the data file is saved as UTF-16 (Notepad's \"Unicode\"): the page takes its bytes "
          "only up to the first NUL byte, and the menu comes out empty; save it as ANSI or "
          "UTF-8"},
    Entry{Msg::CheckSeverityNote,
          "Hinweis",
          "note"},
    Entry{Msg::CheckSeverityWarning,
          "Warnung",
          "warning"},
    Entry{Msg::CheckSeverityError,
          "Fehler",
          "error"},
    Entry{Msg::CliUnknownCheckCode,
          "unbekannter Prüfcode %s",
          "unknown check code %s"},
    Entry{Msg::CliUnknownFormat,
          "unbekanntes Format %s (gcc, json, sarif oder github)",
          "unknown format %s (gcc, json, sarif or github)"},
    Entry{Msg::CliUnknownFailLevel,
          "unbekannte Stufe %s (error, warning, note oder never)",
          "unknown level %s (error, warning, note or never)"},
    Entry{Msg::CliCheckedNeedsDataFile,
          "--checked liest die Daten zweimal und braucht dafür eine Datendatei, nicht die "
          "Standardeingabe",
          "--checked reads the data twice and needs a data file for it, not standard input"},
    Entry{Msg::CliCheckedListPageOnly,
          "--checked prüft die Daten für die Listenseite, nicht für --page=tree",
          "--checked checks the data for the list page, not for --page=tree"},
    Entry{Msg::CliExplainHeading,
          "%s: %s (%s)",
          "%s: %s (%s)"},
    Entry{Msg::CliExplainBad,
          "Falsch:",
          "Bad:"},
    Entry{Msg::CliExplainGood,
          "Richtig:",
          "Good:"},
    Entry{Msg::CliExplainMore,
          "Mehr dazu: docs/checking.md#%s",
          "More: docs/checking.md#%s"},
    Entry{Msg::CheckFindingOnLine,
          "Zeile %s: %s",
          "line %s: %s"},

    // Each rule's title and explanation.
    Entry{Msg::CheckTitleNoMarker,
          "Zeile passt zu keiner Markierung",
          "line matches no marker"},
    Entry{Msg::CheckWhyNoMarker,
          "Eine Zeile mit Text, aber ohne eine der Markierungen <ITEM, <MENU, </MENU> und "
          "<SHOW wird zu einer leeren Zeile der Seite, und ihr Text geht verloren. Den "
          "Eintrag mit seiner Markierung schreiben oder die Zeile zum Kommentar machen.",
          "A line with text but none of the markers <ITEM, <MENU, </MENU> and <SHOW "
          "becomes an empty line of the page, and its text is lost. Write the entry with "
          "its marker, or make the line a comment."},
    Entry{Msg::CheckTitleBlankLine,
          "Zeile enthält nur Leerraum",
          "line holds only blanks"},
    Entry{Msg::CheckWhyBlankLine,
          "Eine Zeile aus Leerzeichen oder Tabulatoren wird zu einer leeren Zeile der "
          "Seite, die nichts zeigt. Harmlos.",
          "A line of blanks or tabs becomes an empty line of the page, which shows "
          "nothing. Harmless."},
    Entry{Msg::CheckTitleCommentLine,
          "Kommentarzeile",
          "comment line"},
    Entry{Msg::CheckWhyCommentLine,
          "Eine Zeile, die mit #, ;, //, <!-- oder rem beginnt und keine Markierung "
          "enthält, wird zu einer leeren Zeile der Seite, die nichts zeigt. Harmlos.",
          "A line that starts with #, ;, //, <!-- or rem and holds no marker becomes an "
          "empty line of the page, which shows nothing. Harmless."},
    Entry{Msg::CheckTitleEndOfFileMark,
          "Dateiende-Zeichen (Strg+Z)",
          "end-of-file mark (Ctrl-Z)"},
    Entry{Msg::CheckWhyEndOfFileMark,
          "Alte DOS-Editoren beenden eine Datei mit Strg+Z (1A hex); die Zeile, in der es "
          "steht, wird zu einer leeren Zeile der Seite, die nichts zeigt. Harmlos.",
          "Old DOS editors end a file with Ctrl-Z (1A hex); the line it stands on becomes "
          "an empty line of the page, which shows nothing. Harmless."},
    Entry{Msg::CheckTitleTextBeforeMarker,
          "Text vor der Markierung ändert den Eintrag",
          "text before the marker changes the entry"},
    Entry{Msg::CheckWhyTextBeforeMarker,
          "Eine Markierung zählt überall in ihrer Zeile, aber die Beschriftung beginnt "
          "nach dem ersten Leerzeichen der Zeile und die Adresse nach ihrem ersten '|', "
          "daher gibt Text vor der Markierung mit einem Leerzeichen, Komma oder '|' der "
          "Seite eine andere Beschriftung oder Adresse. Die Zeile mit der Markierung "
          "beginnen.",
          "A marker counts anywhere in its line, but the label runs from the line's first "
          "blank and the address from its first bar, so text before the marker that holds "
          "a blank, a comma or a bar gives the page another label or address. Start the "
          "line with the marker."},
    Entry{Msg::CheckTitleCommentedOutEntry,
          "auskommentierter Eintrag wird trotzdem umgesetzt",
          "commented-out entry still converts"},
    Entry{Msg::CheckWhyCommentedOutEntry,
          "Eine Markierung zählt überall in ihrer Zeile, daher wird ein Eintrag hinter "
          "<!--, //, #, ; oder rem trotzdem ein Link der Seite, meist mit verstümmelter "
          "Beschriftung. Die Zeile mit der Markierung zu beginnen schaltete ihn wieder "
          "ein: die Zeile löschen.",
          "A marker counts anywhere in its line, so an entry behind <!--, //, #, ; or rem "
          "still becomes a link of the page, most often with a broken label. Restoring it "
          "by starting the line with the marker would switch it back on: delete the line."},
    Entry{Msg::CheckTitleHeadingAndEndOnOneLine,
          "Überschriftenmenü und sein </MENU> in einer Zeile",
          "heading menu and its </MENU> on one line"},
    Entry{Msg::CheckWhyHeadingAndEndOnOneLine,
          "Eine Zeile mit <MENU und </MENU> gibt der Seite nur </UL>, das die umgebende "
          "Liste zu früh schließt. </MENU> in eine eigene Zeile setzen.",
          "A line holding both <MENU and </MENU> gives the page only </UL>, which closes "
          "the list around it early. Put </MENU> on a line of its own."},
    Entry{Msg::CheckTitleMarkersOnOneLine,
          "mehr als eine Markierung in einer Zeile",
          "more than one marker on a line"},
    Entry{Msg::CheckWhyMarkersOnOneLine,
          "Eine Zeile gibt der Seite höchstens einen Eintrag, daher verschmelzen die "
          "Einträge einer Zeile mit mehr als einer Markierung zu einem. Jeden Eintrag in "
          "eine eigene Zeile setzen.",
          "A line gives the page at most one entry, so the entries of a line with more "
          "than one marker merge into one. Put each entry on a line of its own."},
    Entry{Msg::CheckTitleMarkerInWrongCase,
          "Markierung in falscher Groß-/Kleinschreibung",
          "marker in the wrong case"},
    Entry{Msg::CheckWhyMarkerInWrongCase,
          "Markierungen unterscheiden Groß- und Kleinschreibung: <item oder <Menu ist "
          "keine Markierung, und die Zeile wird zu einer leeren Zeile der Seite. Die "
          "Markierung in Großbuchstaben schreiben.",
          "Markers are case-sensitive: <item or <Menu is no marker, and the line becomes "
          "an empty line of the page. Write the marker in capitals."},
    Entry{Msg::CheckTitleEndClosesNothing,
          "</MENU> schließt kein offenes Überschriftenmenü",
          "</MENU> closes no open heading menu"},
    Entry{Msg::CheckWhyEndClosesNothing,
          "Ein </MENU> ohne offenes Überschriftenmenü schreibt trotzdem </UL>, das die "
          "äußere Liste der Seite zu früh beendet. Es löschen oder die Überschrift "
          "öffnen, zu der es gehört.",
          "A </MENU> without an open heading menu still writes </UL>, which ends the "
          "page's outer list early. Delete it, or open the heading it belongs to."},
    Entry{Msg::CheckTitleHeadingNeverClosed,
          "Überschriftenmenü wird nie geschlossen",
          "heading menu never closed"},
    Entry{Msg::CheckWhyHeadingNeverClosed,
          "Ein Überschriftenmenü öffnet eine verschachtelte Liste, die nur </MENU> "
          "schließt; ohne es gehört alles nach der Überschrift zu ihr. Es mit </MENU> "
          "schließen.",
          "A heading menu opens a nested list that only </MENU> closes; without it, "
          "everything after the heading belongs to it. Close it with </MENU>."},
    Entry{Msg::CheckTitleMenuWithAddressHasEntries,
          "Menü mit Adresse hat Einträge und ein eigenes </MENU>",
          "menu with an address has entries and a </MENU> of its own"},
    Entry{Msg::CheckWhyMenuWithAddressHasEntries,
          "Nur ein Menü mit der Adresse * öffnet eine verschachtelte Liste; ein Menü mit "
          "einer anderen Adresse ist ein Eintrag in großer Schrift. Die Einträge darunter "
          "bleiben eine Ebene höher, und das für es gedachte </MENU> schließt die "
          "umgebende Überschrift, sodass der Rest des Baums eine Ebene aufrückt. * als "
          "Adresse einer Überschrift schreiben und ihre Seite über einen Eintrag darunter "
          "verlinken.",
          "Only a menu whose address is * opens a nested list; a menu with any other "
          "address is an entry in large type. The entries under it stay at the level "
          "above, and the </MENU> meant for it closes the enclosing heading, so the rest "
          "of the tree moves up a level. Write * as the address of a heading, and link "
          "its page from an entry under it."},
    Entry{Msg::CheckTitleNoAddress,
          "Eintrag hat keine Adresse",
          "entry has no address"},
    Entry{Msg::CheckWhyNoAddress,
          "Ein <ITEM oder <MENU nimmt seine Adresse zwischen den ersten beiden '|' seiner "
          "Zeile, ein <SHOW zwischen dem ersten '=' und dem ersten '|'; ohne sie führt "
          "der Link nirgendwohin.",
          "An <ITEM or <MENU takes its address from between its line's first two bars, a "
          "<SHOW from between its first = and first bar; without them the link goes "
          "nowhere."},
    Entry{Msg::CheckTitleNoLabel,
          "Eintrag hat keine Beschriftung",
          "entry has no label"},
    Entry{Msg::CheckWhyNoLabel,
          "Ein <ITEM oder <MENU nimmt seine Beschriftung zwischen dem ersten Leerzeichen "
          "und dem ersten Komma seiner Zeile, ein <SHOW zwischen dem ersten '|' und dem "
          "ersten '>'; ohne sie zeigt der Link keinen Text.",
          "An <ITEM or <MENU takes its label from between its line's first blank and "
          "first comma, a <SHOW from between its first bar and first >; without them the "
          "link shows no text."},
    Entry{Msg::CheckTitleLabelCutAtComma,
          "Beschriftung endet am ersten Komma",
          "label ends at its first comma"},
    Entry{Msg::CheckWhyLabelCutAtComma,
          "Die Beschriftung endet am ersten Komma ihrer Zeile, daher verliert ein Name "
          "mit Komma alles nach diesem Komma. Das Komma weglassen.",
          "The label ends at its line's first comma, so a name with a comma in it loses "
          "everything after that comma. Leave the comma out."},
    Entry{Msg::CheckTitleBarInLabel,
          "'|' in der Beschriftung verschiebt die Adresse",
          "bar in the label moves the address"},
    Entry{Msg::CheckWhyBarInLabel,
          "Die Adresse ist der Text zwischen den ersten beiden '|' ihrer Zeile, daher "
          "macht ein '|' in der Beschriftung einen Teil davon zur Adresse. Den '|' aus "
          "der Beschriftung lassen.",
          "The address is the text between its line's first two bars, so a bar in the "
          "label makes part of the label the address. Leave the bar out of the label."},
    Entry{Msg::CheckTitleShowLabelCutAtGreater,
          "'>' beendet die Beschriftung von <SHOW zu früh",
          "> ends the show label early"},
    Entry{Msg::CheckWhyShowLabelCutAtGreater,
          "Die Beschriftung eines <SHOW endet am ersten '>' ihrer Zeile nach dem '|', "
          "daher schneidet ein '>' in der Beschriftung sie dort ab. Das '>' aus der "
          "Beschriftung lassen.",
          "The label of a <SHOW ends at its line's first > after the bar, so a > in the "
          "label cuts it there. Leave the > out of the label."},
    Entry{Msg::CheckTitleTextAfterAddress,
          "Text nach der Adresse geht verloren",
          "text after the address is dropped"},
    Entry{Msg::CheckWhyTextAfterAddress,
          "Die Seite übernimmt nichts, was nach dem schließenden '|' der Adresse steht, "
          "daher geht ein Rahmenname oder anderes dort verloren. Es löschen; einen Rahmen "
          "für jeden Link gibt --target oder das Fenster an.",
          "The page takes nothing of a line after its address's closing bar, so a frame "
          "name or anything else written there is lost. Delete it; a frame for every link "
          "is given with --target, or in the window."},
    Entry{Msg::CheckTitleNulEndsData,
          "NUL-Byte beendet die Daten",
          "NUL byte ends the data"},
    Entry{Msg::CheckWhyNulEndsData,
          "Die Seite übernimmt die Daten nur bis zu ihrem ersten NUL-Byte; was folgt, "
          "geht verloren. Die NUL-Bytes entfernen.",
          "The page takes the data only up to its first NUL byte; whatever follows is "
          "lost. Remove the NUL bytes."},
    Entry{Msg::CheckTitleUtf16Data,
          "Datendatei als UTF-16 gespeichert",
          "data file saved as UTF-16"},
    Entry{Msg::CheckWhyUtf16Data,
          "Eine als UTF-16 gespeicherte Datendatei (\"Unicode\" im Editor) hat in jeder "
          "zweiten Stelle ein NUL-Byte, und die Seite übernimmt die Daten nur bis zum "
          "ersten, daher bleibt das Menü leer. Sie als ANSI oder UTF-8 speichern.",
          "A data file saved as UTF-16 (Notepad's \"Unicode\") has a NUL byte in every "
          "second place, and the page takes the data only up to the first one, so the "
          "menu comes out empty. Save it as ANSI or UTF-8."},
    Entry{Msg::CheckTitleLabelReference,
          "Beschriftung wird als Zeichenreferenz gelesen",
          "label read as a character reference"},
    Entry{Msg::CheckWhyLabelReference,
          "Browser lesen &Name; und &#Zahl; in einer Beschriftung als Zeichenreferenz und "
          "zeigen das Zeichen statt des Textes. &amp; für ein einfaches & schreiben; wo "
          "die Referenz gewollt ist, diese Regel mit --ignore auslassen.",
          "Browsers read &name; and &#number; in a label as a character reference and "
          "show the character instead of the text. Write &amp; for a plain &; where the "
          "reference is meant, leave this rule out with --ignore."},
    Entry{Msg::CheckTitleLabelMarkup,
          "Beschriftung wird als Markup gelesen",
          "label read as markup"},
    Entry{Msg::CheckWhyLabelMarkup,
          "Browser lesen ein < vor einem Buchstaben, /, ! oder ? in einer Beschriftung "
          "als Markup: ein Tag oder Kommentar, kein Text. &lt; für ein einfaches < "
          "schreiben; wo das Markup gewollt ist, diese Regel mit --ignore auslassen.",
          "Browsers read a < followed by a letter, /, ! or ? in a label as markup: a tag "
          "or a comment, not text. Write &lt; for a plain <; where the markup is meant, "
          "leave this rule out with --ignore."},
    Entry{Msg::CheckTitleAttributeReference,
          "Adresse oder Rahmen wird als Zeichenreferenz gelesen",
          "address or frame read as a character reference"},
    Entry{Msg::CheckWhyAttributeReference,
          "Browser lesen &Name; und &#Zahl; in einer Adresse oder einem Rahmennamen als "
          "Zeichenreferenz, daher führt der Link woandershin. &amp; für ein einfaches & "
          "schreiben.",
          "Browsers read &name; and &#number; in an address or a frame name as a "
          "character reference, so the link goes elsewhere. Write &amp; for a plain &."},
    Entry{Msg::CheckTitleAttributeQuote,
          "Anführungszeichen beendet Adresse oder Rahmen zu früh",
          "quote ends the address or frame early"},
    Entry{Msg::CheckWhyAttributeQuote,
          "Die Seite schreibt Adresse und Rahmennamen in doppelte Anführungszeichen, "
          "daher beendet ein \" sie zu früh, und der Rest wird zu anderen Attributen. %22 "
          "für ein Anführungszeichen in einer Adresse schreiben; Rahmen ohne "
          "Anführungszeichen benennen.",
          "The page writes the address and the frame name between double quotes, so a \" "
          "in them ends them early and the rest becomes other attributes. Write %22 for a "
          "quote in an address; name frames without quotes."},
    Entry{Msg::CheckTitleNotUtf8,
          "Bytes, die kein UTF-8 sind, auf einer UTF-8-Seite",
          "bytes that are not UTF-8 on a UTF-8 page"},
    Entry{Msg::CheckWhyNotUtf8,
          "Auf einer Seite, die Browser als UTF-8 lesen (wegen ihrer Byte-Order-Mark oder "
          "ihres Zeichensatzes), zeigen Bytes, die kein UTF-8 sind, etwa "
          "Windows-1252-Umlaute, als U+FFFD. Den Text in UTF-8 schreiben oder den "
          "Zeichensatz der Daten angeben.",
          "On a page that browsers read as UTF-8 (by its byte-order mark or its charset), "
          "bytes that are not UTF-8, such as Windows-1252 umlauts, show as U+FFFD. Write "
          "the text in UTF-8, or declare the charset the data is in."},
    Entry{Msg::CheckTitleUtf8WithoutCharset,
          "UTF-8-Text auf einer Seite ohne Zeichensatz",
          "UTF-8 text on a page without a charset"},
    Entry{Msg::CheckWhyUtf8WithoutCharset,
          "Browser lesen eine Seite ohne Zeichensatzangabe, die ohne einen ausgeliefert "
          "wird, als Windows-1252, daher zeigt UTF-8-Text darauf verstümmelt. <meta "
          "charset=\"utf-8\"> in den Seitenkopf aufnehmen.",
          "Browsers read a page that declares no charset, served without one, as "
          "Windows-1252, so UTF-8 text on it shows garbled. Add <meta charset=\"utf-8\"> "
          "to the header."},
    Entry{Msg::CheckTitleUtf8UnderCharset,
          "UTF-8-Text unter einem anderen Zeichensatz",
          "UTF-8 text under another charset"},
    Entry{Msg::CheckWhyUtf8UnderCharset,
          "Eine Seite, die einen 8-Bit-Zeichensatz angibt, zeigt UTF-8-Text verstümmelt. "
          "Stattdessen utf-8 angeben.",
          "A page that declares an 8-bit charset shows UTF-8 text garbled. Declare utf-8 "
          "instead."},
    Entry{Msg::CheckTitleRefusedCharset,
          "Zeichensatz, den Browser ablehnen",
          "charset that browsers refuse"},
    Entry{Msg::CheckWhyRefusedCharset,
          "Manche Zeichensätze (etwa iso-2022-kr) decodieren Browser nicht und zeigen die "
          "ganze Seite als ein einziges U+FFFD. Stattdessen utf-8 angeben.",
          "Browsers refuse to decode some charsets (such as iso-2022-kr) and show the "
          "whole page as one U+FFFD. Declare utf-8 instead."},
    Entry{Msg::CheckTitleUtf16ByteOrderMark,
          "Seitenkopf beginnt mit UTF-16-Byte-Order-Mark",
          "header starts with a UTF-16 byte-order mark"},
    Entry{Msg::CheckWhyUtf16ByteOrderMark,
          "Eine Seite, die mit einer UTF-16-Byte-Order-Mark beginnt, wird als UTF-16 "
          "gelesen, und ihr 8-Bit-Text zeigt verstümmelt. Die Byte-Order-Mark aus dem "
          "Seitenkopf entfernen.",
          "A page that starts with a UTF-16 byte-order mark is read as UTF-16, and its "
          "8-bit text shows garbled. Remove the mark from the header."},

    // The window's fixed texts.
    same(Msg::UiWindowTitle, "Tarvanel"),
    same(Msg::UiProgressTitle, "Tarvanel – %s %"),
    Entry{Msg::UiTargetFrameName,
          "Zielrahmen",
          "Target frame"},
    same(Msg::UiPanelText,
         "This tool creates a HTML-file from a \n"
         "datafile written for the TreeNav \n"
         "applet by the Java Skelmer.\n"
         "\n"
         "This tool is freeware, I will NOT give \n"
         "any support and I'm not responsible \n"
         "for any harm to your data - so use it at \n"
         "your own risk.\n"
         "\n"
         "Have fun..."),
    Entry{Msg::UiPanelTextName,
          "Über dieses Programm",
          "About this tool"},
    Entry{Msg::UiPortraitName,
          "Porträtzeichnung eines bärtigen alten Mannes",
          "Portrait drawing of a bearded old man"},
    Entry{Msg::UiDetailsName,
          "Grund",
          "Reason"},
    same(Msg::UiAppletCaption, "The Java Skelmer"),
    same(Msg::UiHomepageCaption, "Homepage"),
    same(Msg::UiCopyLinkLocation, "Copy Link Location"),
    same(Msg::UiErrorCaption, "Fehler"),
    same(Msg::UiInformationCaption, "Information"),
    same(Msg::UiOkButton, "OK"),
    same(Msg::UiDataFileFilter, "TXT Dateien (*.txt);;Alle Dateien (%s)"),
    same(Msg::UiOutputFileFilter, "HTML-Dateien (*.htm *.html);;Alle Dateien (%s)"),

    // The tree page's.
    Entry{Msg::TreeUntitled,
          "ohne Titel",
          "untitled"},
    Entry{Msg::CliUsageTreePage,
          "\n"
          "Baumseite:\n"
          "      --page=ART         list (die Seite des Fensters, Vorgabe) oder tree: eine\n"
          "                         HTML5-Seite in UTF-8, deren Menüs auf- und zuklappen\n"
          "      --open=ADRESSE     die Zweige auf dem Weg zu jedem Link auf ADRESSE\n"
          "                         aufgeklappt zeigen\n"
          "      --open-all         alle Zweige aufgeklappt zeigen\n"
          "      --encoding=KODIERUNG  die Bytes der Datendatei als utf-8 oder windows-1252\n"
          "                         lesen (Vorgabe: utf-8, wenn sie gültiges UTF-8 sind)\n"
          "Die Baumseite hat ihren eigenen Kopf und Fuß; -H, -F und -s ersetzen sie.\n",
          "\n"
          "Tree page:\n"
          "      --page=KIND        list (the window's page, the default) or tree: an HTML5\n"
          "                         page in UTF-8 whose menus fold and unfold\n"
          "      --open=ADDRESS     show the branches on the way to each link to ADDRESS\n"
          "                         unfolded\n"
          "      --open-all         show every branch unfolded\n"
          "      --encoding=ENCODING  read the data file's bytes as utf-8 or windows-1252\n"
          "                         (default: utf-8 where they are valid UTF-8)\n"
          "The tree page has its own header and footer; -H, -F and -s replace them.\n"},
    Entry{Msg::CliUsageExitStatus,
          "\n"
          "Exit-Status:\n"
          " 0  die Seite ist geschrieben; mit --check, wenn nichts ab der mit --fail-on\n"
          "    gewählten Stufe gefunden wurde\n"
          " 1  eine Datei war nicht lesbar oder nicht schreibbar; mit --check oder\n"
          "    --checked, wenn solches gefunden wurde\n"
          " 2  falscher Aufruf; mit --check auch, wenn eine Datei nicht lesbar war\n"
          "\n"
          "Vollständige Anleitung: man veskadel-cli\n",
          "\n"
          "Exit status:\n"
          " 0  the page was written; with --check, nothing at the --fail-on level or above\n"
          "    was found\n"
          " 1  a file could not be read or written; with --check or --checked, such\n"
          "    findings were made\n"
          " 2  a usage error; with --check also, a file could not be read\n"
          "\n"
          "Full documentation: man veskadel-cli\n"},
    Entry{Msg::CliUnknownPage,
          "unbekannte Seitenart %s (list oder tree)",
          "unknown kind of page %s (list or tree)"},
    Entry{Msg::CliUnknownEncoding,
          "unbekannte Kodierung %s (utf-8 oder windows-1252)",
          "unknown encoding %s (utf-8 or windows-1252)"},
    Entry{Msg::CliNeedsTreePage,
          "%s gilt nur für --page=tree",
          "%s applies to --page=tree only"},
};
// clang-format on

constexpr std::size_t placeholders(std::string_view text) {
    // Counts the %s marks exactly as Text uses them up, so the equality test in complete() means
    // one argument list fills the same number of marks in either language. For example, "Fehler
    // %s" gives 1, and "Tarvanel – %s %" also gives 1, because its lone trailing '%' is not
    // followed by 's'.
    std::size_t count = 0;
    // Resuming at at + 2 skips the whole mark just found, so "%s%s" counts 2 and marks never
    // overlap. Text moves on with mark + 2 for the same reason, which keeps the two scans in step.
    for (std::size_t at = text.find("%s"); at != std::string_view::npos;
         at = text.find("%s", at + 2)) {
        // Each hit is counted once; the loop ends when find returns npos, having run off the end
        // of the text.
        ++count;
    }
    // Zero for a text without marks, including an empty view, where the first find already returns
    // npos.
    return count;
}

// The table is checked as it is compiled: one entry for every text, in the enum's
// order, each with both languages and the same arguments in both.
constexpr bool complete() {
    // The number of rows must equal the number of messages, with Msg::Count taken as that number.
    // For example, an enumerator added to Msg without a row leaves the table one short and fails
    // here.
    if (kTable.size() != static_cast<std::size_t>(Msg::Count)) {
        // Returning at once also keeps the loop below from running on a mismatched size, where
        // matching indices to enumerators would no longer cover every message.
        return false;
    }
    // With the sizes equal, checking each row's message against its index proves that row i
    // belongs to enumerator i for all i. So no two rows share a message and none is missing.
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // A reference into the constexpr table; no row is copied while the check runs.
        const Entry& entry = kTable[i];
        // Four faults fold into one test: a row out of the enum's order, an empty German text, an
        // empty English text, or translations whose %s counts differ. Any one of them rejects the
        // row.
        if (static_cast<std::size_t>(entry.message) != i || entry.german.empty() ||
            entry.english.empty() || placeholders(entry.german) != placeholders(entry.english)) {
            // A single bad row fails the whole table, and the static_assert below then stops
            // compilation with its message.
            return false;
        }
    }
    // Reached only when the size matched and every row passed all four tests.
    return true;
}
// kTable and complete() are constexpr, so the check runs in the compiler. A table that breaks the
// rules never becomes a program, which is why TextOf can index without testing the row it gets.
static_assert(complete(), "every message needs its entry, in order, in both languages, with the "
                          "same arguments in both");

// Whether a language tag ("de", "de_AT.UTF-8", "de-CH") is of the language given.
bool isLanguage(std::string_view tag, std::string_view language) {
    // starts_with alone would accept "deu" or "den". Requiring the tag to end right after the
    // language, or to go on with '_', '-', '.' or '@', keeps only a bare language code or one
    // followed by a region, codeset or modifier. So "de.UTF-8" and "de@euro" match "de", while
    // "deu" and an empty tag do not. The character at language.size() is read only after the size
    // test has shown the tag is longer, so it never reads past the end.
    return tag.starts_with(language) &&
           (tag.size() == language.size() || tag[language.size()] == '_' ||
            tag[language.size()] == '-' || tag[language.size()] == '.' ||
            tag[language.size()] == '@');
}

} // namespace

// Chooses German or English from a colon-separated list of language tags and a locale name. Every
// path that finds no German ends in English, so a list or locale that names only other languages
// gives English.
Language LanguageOf(std::string_view languages, std::string_view locale) {
    // As gettext: the C locale means the program's own texts, whatever LANGUAGE says;
    // otherwise LANGUAGE's first language that there are texts in, then the locale's.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
        // An empty locale counts like "C" here. So languages "de" with locale "" still gives
        // English, and so does "C.UTF-8" through the "C." prefix, while "ca_ES" matches none of
        // these tests and goes on to the list.
        return Language::English;
    }
    // Tags are tried from left to right, and the first one that names German or English decides. A
    // tag for any other language is skipped rather than ending the search. For example, languages
    // "fr:de_AT:en" with locale "fr_FR.UTF-8" returns German at the second tag.
    while (!languages.empty()) {
        // npos when this is the last tag; substr(0, npos) then takes the rest of the list whole.
        const std::size_t colon = languages.find(':');
        // Empty entries, as in "fr::de" or a list with a leading colon, give an empty tag. It
        // matches neither language and is passed over.
        const std::string_view tag = languages.substr(0, colon);
        // German is tested first, but no tag can match both languages, since each test needs the
        // tag to start with its own two letters. Only the order of the tags in the list decides.
        if (isLanguage(tag, "de")) {
            return Language::German;
        }
        // An English tag wins over a later German one, and over a German locale too, because the
        // list is consulted before the locale: "en:de" with "de_DE.UTF-8" gives English.
        if (isLanguage(tag, "en")) {
            return Language::English;
        }
        // Dropping the tag and its colon shortens the list on every pass, so the loop always ends.
        // A trailing colon, as in "fr:", leaves an empty list after "fr" and falls through to the
        // locale.
        languages =
            colon == std::string_view::npos ? std::string_view() : languages.substr(colon + 1);
    }
    // The locale decides only when the list was empty or no tag in it named either language.
    // "de_DE.UTF-8" then gives German, and "fr_FR" or "en_US" gives English.
    return isLanguage(locale, "de") ? Language::German : Language::English;
}

// Reads the current settings on each call and keeps no cache. So every message built through the
// Text overload without a Language follows the settings as they stand at that moment.
Language UserLanguage() {
    // LanguageSettings supplies the language list and the locale together, and LanguageOf alone
    // turns them into a choice; this function adds no rule of its own.
    const UserLanguageSettings settings = LanguageSettings();
    // LanguageOf returns a plain Language value, so nothing it reads from settings has to outlive
    // this function.
    return LanguageOf(settings.languages, settings.locale);
}

// Returns the raw template with its %s marks still in it; callers who need arguments filled in go
// through Text. The view refers to static storage and stays valid for the whole run.
std::string_view TextOf(Msg message, Language language) {
    // A cast, not a search: complete() has proved that row i holds enumerator i, so indexing
    // yields the row for message. The message must be one of the enumerators below Msg::Count,
    // which is the table's size.
    const Entry& entry = kTable[static_cast<std::size_t>(message)];
    // Any value other than German, English included, yields the english text.
    return language == Language::German ? entry.german : entry.english;
}

// Builds the finished message by splicing arguments into the template's %s marks, the first
// argument into the first mark. Arguments are appended as given, without escaping, and a '%' not
// followed by 's' stays as it is. Marks left over when the arguments run out stay literally in the
// text, and arguments beyond the last mark are dropped. For example, Text(Msg::UiProgressTitle,
// Language::English, {"42"}) returns "Tarvanel – 42 %".
std::string Text(Msg message, Language language,
                 std::initializer_list<std::string_view> arguments) {
    // The view points into static storage, so the substr slices taken from it below are valid for
    // as long as they are used.
    const std::string_view text = TextOf(message, language);
    std::string result;
    // Reserves room for the template alone. Each filled mark trades its two characters for its
    // argument, so long arguments still make append grow the string.
    result.reserve(text.size());
    // Walks the arguments in step with the marks; it moves on only when a mark has been filled.
    auto argument = arguments.begin();
    // at is where the unused part of the template begins: 0 at first, then just past the last mark
    // filled.
    for (std::size_t at = 0;;) {
        // Searches from at, never before it, so text already copied and marks already filled are
        // not found again.
        const std::size_t mark = text.find("%s", at);
        // Stops at whichever end comes first: no mark left, or no argument left for the next mark.
        // Either way the rest of the template, marks and all, is copied unchanged. With an empty
        // argument list the template comes back as it is, so "Datei %s kann nicht geöffnet werden"
        // keeps its %s.
        if (mark == std::string_view::npos || argument == arguments.end()) {
            // When a mark closes the template, at equals text.size() here, so substr yields an
            // empty view and nothing is appended.
            result.append(text.substr(at));
            return result;
        }
        // Copies the literal text up to the mark, then the argument in the mark's place. Trace for
        // Msg::CannotOpen in German with {"a.txt"}: mark is 6, so "Datei " and then "a.txt" are
        // appended and at becomes 8. The next find returns npos, and " kann nicht geöffnet werden"
        // closes the result.
        result.append(text.substr(at, mark - at)).append(*argument++);
        // Skips both characters of the mark. Arguments are never scanned, because the search goes
        // on in the template only, so a "%s" inside an argument stays as it is and substitution is
        // a single pass.
        at = mark + 2;
    }
}

// Works like the three-argument Text, with the language decided anew for this call from the user's
// current settings.
std::string Text(Msg message, std::initializer_list<std::string_view> arguments) {
    // Each call asks UserLanguage again, so two messages built one after the other follow whatever
    // the settings say at the moment each is built.
    return Text(message, UserLanguage(), arguments);
}

} // namespace tarvanel
