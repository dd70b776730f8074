#include "messages.h"

#include "process_io.h"

#include <array>
#include <cstddef>

namespace tarvanel {
namespace {

struct Entry {
    Msg message;
    std::string_view german;
    std::string_view english;
};

// A text that reads the same in every language.
constexpr Entry same(Msg message, std::string_view text) {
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
          "in die Standardausgabe geschrieben.\n",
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
          "A DATAFILE of - reads standard input; an OUTPUTFILE of - writes standard output.\n"},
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
          " 0  die Seite ist geschrieben; mit --check, wenn nichts gefunden wurde\n"
          " 1  eine Datei war nicht lesbar oder nicht schreibbar; mit --check, wenn etwas\n"
          "    gefunden wurde\n"
          " 2  falscher Aufruf; mit --check auch, wenn eine Datei nicht lesbar war\n"
          "\n"
          "Vollständige Anleitung: man veskadel-cli\n",
          "\n"
          "Exit status:\n"
          " 0  the page was written; with --check, nothing was found\n"
          " 1  a file could not be read or written; with --check, something was found\n"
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
    std::size_t count = 0;
    for (std::size_t at = text.find("%s"); at != std::string_view::npos;
         at = text.find("%s", at + 2)) {
        ++count;
    }
    return count;
}

// The table is checked as it is compiled: one entry for every text, in the enum's
// order, each with both languages and the same arguments in both.
constexpr bool complete() {
    if (kTable.size() != static_cast<std::size_t>(Msg::Count)) {
        return false;
    }
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const Entry& entry = kTable[i];
        if (static_cast<std::size_t>(entry.message) != i || entry.german.empty() ||
            entry.english.empty() || placeholders(entry.german) != placeholders(entry.english)) {
            return false;
        }
    }
    return true;
}
static_assert(complete(), "every message needs its entry, in order, in both languages, with the "
                          "same arguments in both");

// Whether a language tag ("de", "de_AT.UTF-8", "de-CH") is of the language given.
bool isLanguage(std::string_view tag, std::string_view language) {
    return tag.starts_with(language) &&
           (tag.size() == language.size() || tag[language.size()] == '_' ||
            tag[language.size()] == '-' || tag[language.size()] == '.' ||
            tag[language.size()] == '@');
}

} // namespace

Language LanguageOf(std::string_view languages, std::string_view locale) {
    // As gettext: the C locale means the program's own texts, whatever LANGUAGE says;
    // otherwise LANGUAGE's first language that there are texts in, then the locale's.
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
        return Language::English;
    }
    while (!languages.empty()) {
        const std::size_t colon = languages.find(':');
        const std::string_view tag = languages.substr(0, colon);
        if (isLanguage(tag, "de")) {
            return Language::German;
        }
        if (isLanguage(tag, "en")) {
            return Language::English;
        }
        languages =
            colon == std::string_view::npos ? std::string_view() : languages.substr(colon + 1);
    }
    return isLanguage(locale, "de") ? Language::German : Language::English;
}

Language UserLanguage() {
    const UserLanguageSettings settings = LanguageSettings();
    return LanguageOf(settings.languages, settings.locale);
}

std::string_view TextOf(Msg message, Language language) {
    const Entry& entry = kTable[static_cast<std::size_t>(message)];
    return language == Language::German ? entry.german : entry.english;
}

std::string Text(Msg message, Language language,
                 std::initializer_list<std::string_view> arguments) {
    const std::string_view text = TextOf(message, language);
    std::string result;
    result.reserve(text.size());
    auto argument = arguments.begin();
    for (std::size_t at = 0;;) {
        const std::size_t mark = text.find("%s", at);
        if (mark == std::string_view::npos || argument == arguments.end()) {
            result.append(text.substr(at));
            return result;
        }
        result.append(text.substr(at, mark - at)).append(*argument++);
        at = mark + 2;
    }
}

std::string Text(Msg message, std::initializer_list<std::string_view> arguments) {
    return Text(message, UserLanguage(), arguments);
}

} // namespace tarvanel
