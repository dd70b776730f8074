#!/usr/bin/env bash
# The installer as a German admin runs it, under Wine in a new prefix made under
# LANG=de_DE.UTF-8 (German user locale, ANSI code page 1252): installed silently with
# INSTALLDIR naming a folder with letters beyond ASCII, the programs, the licence and
# the installer's mark land there and nowhere else, and the installed converter, knowing
# itself installed by the mark, reads its settings from %APPDATA%\Tarvanel; an update
# to a newer build that names no INSTALLDIR stays in that folder with one entry in
# "Apps & features"; removal leaves neither the folder nor the entry. The folder's name
# is made anew each run from German letters and, in one of its parts, letters that code
# page 1252 cannot hold. Exits 77 (skipped), with the reason, where a tool is missing.
# Argument: the Windows build folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
source "$here/wine_environment.sh"
need_tools wixl msibuild
locale -a 2> /dev/null | grep -qix 'de_DE.utf-\?8' ||
    { echo "SKIP: the locale de_DE.UTF-8 is not there (Debian package locales)"; exit 77; }
build=$(cd "$1" && pwd)
wine_environment "$build"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/tarvanel-german.XXXXXX)
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 WINEPREFIX="$work/prefix" FONTCONFIG_FILE="$work/no-fonts.conf"
unset DISPLAY
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$WINEPREFIX"
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n' > "$FONTCONFIG_FILE"

number=$((RANDOM % 30000 + 1))
for step in 0 1; do
    made=$(TARVANEL_BUILD_NUMBER=$((number + step)) bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2 | head -n 1)
    cp "$made" "$work/build-$step.msi"
done

wine cmd /c exit > /dev/null 2>&1 || true # fills the new prefix
windows_path() { wine winepath -w "$1" 2> /dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2> /dev/null | tr -d '\r'; }
query() { wine reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]*SZ *//p"; }
[ "$(query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP)" = 1252 ] ||
    fail "the prefix's ANSI code page is $(query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' ACP), not 1252"
[ "$(query 'HKCU\Control Panel\International' LocaleName)" = de-DE ] ||
    fail "the prefix's user locale is $(query 'HKCU\Control Panel\International' LocaleName), not de-DE"
uninstall_entries() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Tarvanel$/ { print key }'
}

# The folder: German letters in every part, and one part beyond code page 1252.
german=(Ä Ö Ü ä ö ü ß é)
pick() { local i text=; for i in 1 2 3; do text+=${german[RANDOM % ${#german[@]}]}; done; printf '%s' "$text"; }
wide=(Ω λ Ж 日 ł Ő)
folder="C:\\Programme $(pick)\\Übersicht-$(pick)$RANDOM\\Werk ${wide[RANDOM % ${#wide[@]}]}$(pick)"
default=$(unix_path 'C:\Program Files\Tarvanel')
appdata=$(unix_path "$(wine cmd /c 'echo %APPDATA%' 2> /dev/null | tr -d '\r')")
mkdir -p "$appdata/Tarvanel"
title="Einstellungen $RANDOM"
printf '[header]\r\n<TITLE>%s</TITLE>\r\n[/header]\r\n' "$title" > "$appdata/Tarvanel/veskadel.ini"
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/nav.txt"

check_installed() { # what, build number
    local there file said
    there=$(unix_path "$folder")
    for file in veskadel.exe veskadel-cli.exe LICENSE.txt README.txt tarvanel-installed.txt; do
        [ -f "$there/$file" ] || fail "$1: $file is not in $folder: $(ls -A "$there" 2> /dev/null)"
    done
    [ ! -e "$default" ] || fail "$1: files under C:\\Program Files\\Tarvanel: $(ls -A "$default")"
    [ "$(uninstall_entries | wc -l)" -eq 1 ] || fail "$1: $(uninstall_entries | wc -l) uninstall entries"
    [ "$(query "$(uninstall_entries)" DisplayVersion)" = "1.0.0.$2" ] ||
        fail "$1: the entry is of version $(query "$(uninstall_entries)" DisplayVersion), not 1.0.0.$2"
    said=$(cd "$work" && wine "$there/veskadel-cli.exe" -v nav.txt page.htm 2>&1 | tr -d '\r') ||
        fail "$1: the installed converter failed: $said"
    grep -qF "<TITLE>$title</TITLE>" "$work/page.htm" && grep -qF '\AppData\Roaming\Tarvanel\veskadel.ini' <<< "$said" ||
        fail "$1: the installed converter did not read %APPDATA%\\Tarvanel\\veskadel.ini: $said"
}

wine msiexec /i "$(windows_path "$work/build-0.msi")" /qn "INSTALLDIR=$folder" ||
    fail "msiexec /i with INSTALLDIR=$folder exited with $?"
check_installed "installed into $folder" "$number"
echo "installed into $folder: the programs, the licence, the read-me and the mark, one entry; the converter reads %APPDATA%"

wine msiexec /i "$(windows_path "$work/build-1.msi")" /qn || fail "the update exited with $?"
check_installed "updated to build $((number + 1)) with no INSTALLDIR" $((number + 1))
echo "updated to build $((number + 1)) with no INSTALLDIR: still in $folder, one entry"

wine msiexec /x "$(windows_path "$work/build-1.msi")" /qn || fail "msiexec /x exited with $?"
[ ! -e "$(unix_path "$folder")" ] || fail "removed, $folder holds: $(ls -A "$(unix_path "$folder")")"
[ -z "$(uninstall_entries)" ] || fail "removed, the uninstall entry is left"
echo "PASS: removed; $folder and the entry are gone"
