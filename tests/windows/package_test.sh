#!/usr/bin/env bash
# Makes the Windows installer and the portable zip (scripts/package-windows.sh) and
# takes them as a Windows user would, under Wine: the zip holds the programs, the
# licence and the read-me; both programs carry their version records and manifests
# (read with pefile); the installer installs silently under Program Files with a
# Start-menu entry and an uninstall entry; the window started from that entry's
# target, on a new set-up, takes a chosen file's path with backslashes from the
# system's save dialog and writes a header line entered there in code page 1252 into
# the page and into the settings under %APPDATA%; and the silent uninstall leaves
# nothing but those settings. It runs in the Windows tests' Wine session
# (wine_session.sh), on its display. Exits 77 (skipped), with the reason, where a tool
# is missing.
# Argument: the Windows build folder. SHOTS, when set, names a folder for pictures of
# the window and of the save dialog.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
source "$here/wine_environment.sh"
need_tools wixl xdotool xclip import
if ! /usr/bin/python3 -c 'import pefile' 2> /dev/null; then
    echo "SKIP: Python's pefile is not installed (Debian package python3-pefile)"
    exit 77
fi
build=$(cd "$1" && pwd)
wine_environment "$build"
: "${DISPLAY:?the display of the Wine session (wine_session.sh start)}"
# The window on Wine's own window system, as a Windows user gets it.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
fail() { echo "FAIL: $*" >&2; exit 1; }

# Builds of their own numbers, so that an update can be tried.
number=$((RANDOM % 30000 + 1))
mapfile -t made < <(TARVANEL_BUILD_NUMBER=$number bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2)
msi=${made[0]} zip=${made[1]}
echo "made $(basename "$msi") ($(du -k "$msi" | cut -f1) KB) and $(basename "$zip") ($(du -k "$zip" | cut -f1) KB)"
stage="$build/packages/work/stage"

# The portable zip: the four files in one folder, the programs those of the installer.
/usr/bin/python3 - "$zip" "$stage" <<'PYTHON' || fail "the zip is not what the installer holds"
import sys, zipfile
archive, stage = sys.argv[1:]
names = sorted(zipfile.ZipFile(archive).namelist())
folder = names[0].split("/")[0]
wanted = sorted(f"{folder}/{n}" for n in ("LICENSE.txt", "README.txt", "veskadel-cli.exe", "veskadel.exe"))
assert names == wanted, names
for name in names:
    with open(f"{stage}/{name.split('/')[1]}", "rb") as file:
        assert zipfile.ZipFile(archive).read(name) == file.read(), name
print(f"the zip holds {', '.join(n.split('/')[1] for n in names)} in {folder}/")
PYTHON

# Nothing of what Wine's menu builder makes reaches the host's desktop: it is off in the
# prefix, and the desktop folders Wine's programs see are the build's own. Wine
# has still made the menu folders in the home folder, empty, where they were
# missing; those it made go again.
wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f > /dev/null 2>&1
menu_folders=()
for folder in "$HOME/.local/share/applications" "$HOME/.local/share/desktop-directories"; do
    [ -e "$folder" ] || menu_folders+=("$folder")
done

windows_path() { wine winepath -w "$1" 2> /dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2> /dev/null | tr -d '\r'; }
appdata=$(unix_path "$(wine cmd /c 'echo %APPDATA%' 2> /dev/null | tr -d '\r')")
program_files=$(unix_path 'C:\Program Files')
installed="$program_files/Tarvanel"
uninstall_entry() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Tarvanel$/ { print key }'
}
shortcut() { find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Tarvanel.lnk' 2> /dev/null; }
# Copies left by a run that was stopped half-way go first.
for left in $(uninstall_entry); do
    wine msiexec /x "${left##*\\}" /qn || true
done
[ ! -e "$installed" ] && [ -z "$(uninstall_entry)" ] || fail "Tarvanel is installed before the test"

# A new set-up: no settings of an earlier one.
rm -rf "$appdata/Tarvanel"
wine msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i exited with $?"
for file in veskadel.exe veskadel-cli.exe LICENSE.txt README.txt; do
    cmp "$stage/$file" "$installed/$file" || fail "$file is not installed under Program Files"
done
/usr/bin/python3 "$TARVANEL_ROOT/scripts/check-windows-programs.py" "$installed/veskadel.exe" \
    "$installed/veskadel-cli.exe"
key=$(uninstall_entry)
[ -n "$key" ] || fail "no uninstall entry"
entry=$(wine reg query "$key" 2> /dev/null | tr -d '\r')
grep -q "DisplayVersion *REG_SZ *1\.0\.0\.$number\$" <<< "$entry" ||
    fail "the uninstall entry has not the build's version 1.0.0.$number: $entry"
grep -q 'UninstallString' <<< "$entry" || fail "the uninstall entry cannot uninstall: $entry"
# The entry's icon is the product's, which Windows Installer keeps and registers.
icon=$(wine reg query 'HKLM\Software\Classes\Installer\Products' /s 2> /dev/null | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p' | grep -i veskadel.ico | head -n 1)
[ -n "$icon" ] && cmp "$(unix_path "$icon")" "$TARVANEL_ROOT/ui/images/veskadel.ico" ||
    fail "the uninstall entry has no icon: '$icon'"
link=$(shortcut)
[ -n "$link" ] || fail "no Start-menu entry"
# The entry's target and the folder it starts in, as its link file names them.
mapfile -t linked < <(/usr/bin/python3 - "$link" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x1:  # a list of the target's shell items comes first
    at += 2 + struct.unpack_from("<H", data, at)[0]
if not flags & 0x2:
    sys.exit("the link has no location of its target")
header = struct.unpack_from("<I", data, at + 4)[0]
if header >= 0x24:
    start = at + struct.unpack_from("<I", data, at + 28)[0]
    end = start
    while data[end:end + 2] != b"\0\0":
        end += 2
    print(data[start:end].decode("utf-16-le"))
else:
    start = at + struct.unpack_from("<I", data, at + 16)[0]
    print(data[start:data.index(b"\0", start)].decode("cp1252"))
# The strings after the location: its name, relative path, working folder, ...
at += struct.unpack_from("<I", data, at)[0]
unicode = flags & 0x80
folder = ""
for flag in (0x4, 0x8, 0x10):
    if flags & flag:
        count = struct.unpack_from("<H", data, at)[0]
        size = count * (2 if unicode else 1)
        text = data[at + 2:at + 2 + size].decode("utf-16-le" if unicode else "cp1252")
        at += 2 + size
        if flag == 0x10:
            folder = text
print(folder)
PYTHON
)
target=${linked[0]}
[ -n "${linked[1]:-}" ] && [ "$(unix_path "${linked[1]}")" -ef "$(unix_path "$(wine reg query \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Personal 2> /dev/null |
    tr -d '\r' | sed -n 's/^ *Personal *REG_SZ *//p')")" ] ||
    fail "the Start-menu entry starts in '${linked[1]:-}', not in the user's documents"
[ "$(unix_path "$target")" -ef "$installed/veskadel.exe" ] ||
    fail "the Start-menu entry starts '$target', not the installed window"
[ -f "$installed/tarvanel-installed.txt" ] || fail "the installer left no mark beside the programs"
echo "installed: both programs, the licence, the read-me and the mark under Program Files, the uninstall entry (1.0.0.$number, with the icon), the Start-menu entry to $target in ${linked[1]}"

# A newer build, and then another build of that same version, each replace the installed
# copy: "Apps & features" holds one Tarvanel, of the last version.
for next in $((number + 1)) $((number + 1)); do
    msi=$(TARVANEL_BUILD_NUMBER=$next bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2 | head -n 1)
    wine msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i of build $next exited with $?"
    mapfile -t entries < <(uninstall_entry)
    [ ${#entries[@]} -eq 1 ] || fail "after build $next: ${#entries[@]} uninstall entries"
    wine reg query "${entries[0]}" 2> /dev/null | tr -d '\r' | grep -q "DisplayVersion *REG_SZ *1\.0\.0\.$next\$" ||
        fail "after build $next the entry is not of version 1.0.0.$next"
    cmp "$stage/veskadel.exe" "$installed/veskadel.exe" || fail "build $next did not install the window"
done
echo "updated: build $((number + 1)) over build $number, then another build $((number + 1)) over it, one entry each time"

# The installed window, started from the entry's target in a folder of the user's, as
# a person uses it: the output file chosen in the system's save dialog, the data file
# typed beside it, a header line pasted in.
work=$(mktemp -d)
app=
trap '[ -z "$app" ] || kill "$app" 2> /dev/null || true; rm -rf "$work"
    for folder in "${menu_folders[@]}"; do rmdir "$folder" 2> /dev/null || true; done' EXIT
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/nav.txt"
(cd "$work" && exec wine "$target") > /dev/null 2>&1 &
app=$!
id=$(xdotool search --sync --name '^Tarvanel$' | head -n 1)
sleep 2
read -r ox oy < <(origin "$id")
[ -z "${SHOTS:-}" ] || import -window root -crop 620x420+200+100 "$SHOTS/window-windows-fonts.png"
click 518 58 # the output file's "Browse..."
sleep 3
[ -z "${SHOTS:-}" ] || import -window root -crop 1000x700+100+50 "$SHOTS/save-dialog.png"
xdotool type --delay 30 "$(windows_path "$work")\\chosen"
xdotool key Return
sleep 1.5
chosen=$(field_text 370 58)
[ "$chosen" = "$(windows_path "$work")\\chosen.htm" ] ||
    fail "the field holds '$chosen' from the save dialog, not the chosen file with backslashes and .htm"
click 370 26 && xdotool type --delay 30 "nav.txt"
# The umlaut comes through the clipboard: xdotool types a character that the keyboard
# map lacks by remapping a key, which a Wine program may not have seen yet.
printf '%s' "<H1>Bücher</H1>" | xclip -selection clipboard > /dev/null 2>&1
click 400 100 && xdotool key ctrl+End Return ctrl+v
create_html
xdotool key alt+F4
status=0
wait "$app" || status=$?
case "$message" in *"HTML created!"*) ;; *) fail "the window said: $message" ;; esac
[ "$status" -eq 0 ] || fail "the closed window ended with $status"
settings="$appdata/Tarvanel/veskadel.ini"
[ -f "$settings" ] && [ ! -e "$installed/veskadel.ini" ] || fail "the settings are not under %APPDATA%"
for file in "$work/chosen.htm" "$settings"; do
    grep -q $'^<H1>B\xfccher</H1>\r$' "$file" && ! grep -q $'\xc3\xbc' "$file" ||
        fail "$(basename "$file") does not hold the header in code page 1252: $(grep -a '<H1>' "$file" | od -c | head -n 2)"
done
cp "$settings" "$work/settings.ini"
echo "the installed window: the chosen file $chosen, the page and %APPDATA%\\Tarvanel\\veskadel.ini with the header in code page 1252, closed with 0"

# Removed silently, it leaves nothing but the user's settings.
wine msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x exited with $?"
[ ! -e "$installed" ] || fail "left under Program Files: $(ls -A "$installed")"
[ -z "$(shortcut)" ] || fail "left in the Start menu: $(shortcut)"
[ -z "$(uninstall_entry)" ] || fail "left an uninstall entry"
! wine reg query 'HKLM\Software\Tarvanel' > /dev/null 2>&1 || fail "left HKLM\\Software\\Tarvanel"
cmp "$work/settings.ini" "$settings" || fail "the uninstall touched the user's settings"
# The prefix is the tests' own: the next tests find no installed copy's settings there.
rm -r "$appdata/Tarvanel"
echo "PASS: uninstalled silently; only %APPDATA%\\Tarvanel\\veskadel.ini was left"
