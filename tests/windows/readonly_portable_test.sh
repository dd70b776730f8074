#!/usr/bin/env bash
# The portable zip unpacked into a folder its user cannot write (a CD, a locked share),
# under Wine in a new prefix: the converter takes its header from the user's
# %APPDATA%\Tarvanel\veskadel.ini and says so with -v, and the window started from
# there creates a page and saves its settings in that same file; nothing is written
# beside the programs. The same zip unpacked into a folder that can be written keeps
# its settings beside itself, as before. As root, to whom permissions are no bar, the
# folder is a read-only bind mount in a mount namespace of the test's own, with the
# prefix's wineserver inside it (Wine's server opens the files); otherwise the folder
# loses its write permission. Exits 77 (skipped), with the reason, where a tool is
# missing.
# Arguments: the Windows build folder; "inside" is the script's own re-entry.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
source "$here/../support/window_driving.sh"
source "$here/wine_environment.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${2:-}" != inside ]; then
    need_tools xdotool xclip Xvfb
    [ "$(id -u)" -ne 0 ] || command -v unshare > /dev/null ||
        { echo "SKIP: unshare is not installed (Debian package util-linux)"; exit 77; }
    build=$(cd "$1" && pwd)
    work=$(mktemp -d /tmp/tarvanel-readonly.XXXXXX)
    export TARVANEL_READONLY_WORK=$work
    trap 'chmod -R u+w "$work" 2> /dev/null || true; rm -rf "$work"' EXIT
    zip=$(TARVANEL_BUILD_NUMBER=1 bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 1)
    for copy in readonly writable; do
        mkdir -p "$work/$copy"
        /usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
            "$zip" "$work/$copy"
    done
    status=0
    if [ "$(id -u)" -eq 0 ]; then
        unshare -m --propagation private bash "${BASH_SOURCE[0]}" "$build" inside || status=$?
    else
        chmod -R a-w "$work/readonly"
        bash "${BASH_SOURCE[0]}" "$build" inside || status=$?
    fi
    exit "$status"
fi

build=$1
work=$TARVANEL_READONLY_WORK
wine_environment "$build"
# A new prefix, and so a wineserver of this run's own, and a display of its own.
export WINEPREFIX="$work/prefix" FONTCONFIG_FILE="$work/no-fonts.conf"
mkdir -p "$WINEPREFIX"
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n' > "$FONTCONFIG_FILE"
Xvfb_pid=
trap 'wineserver -k 2> /dev/null || true; [ -z "$Xvfb_pid" ] || kill "$Xvfb_pid" 2> /dev/null || true' EXIT
mkfifo "$work/ready"
timeout 600 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/ready" > /dev/null 2>&1 < /dev/null &
Xvfb_pid=$!
read -r display < "$work/ready" || fail "Xvfb did not start"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

readonly_copy=$(ls -d "$work/readonly"/*/)
readonly_copy=${readonly_copy%/}
if [ "$(id -u)" -eq 0 ]; then
    mount --bind "$work/readonly" "$work/readonly"
    mount -o remount,ro,bind "$work/readonly"
fi
! touch "$readonly_copy/probe" 2> /dev/null || fail "the read-only folder can be written"

wine cmd /c exit > /dev/null 2>&1 || true # fills the new prefix
windows_path() { wine winepath -w "$1" 2> /dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2> /dev/null | tr -d '\r'; }
appdata=$(unix_path "$(wine cmd /c 'echo %APPDATA%' 2> /dev/null | tr -d '\r')")
[ -d "$appdata" ] || fail "the prefix has no %APPDATA%: '$appdata'"
mkdir -p "$appdata/Tarvanel" "$work/pages"
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/pages/nav.txt"
settings="$appdata/Tarvanel/veskadel.ini"
title="Nur gelesen $RANDOM"
printf '[header]\r\n<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY>\r\n[/header]\r\n[footer]\r\n</BODY></HTML>\r\n[/footer]\r\n' \
    "$title" > "$settings"

# The converter from the read-only copy: the user's settings, named on standard error.
said=$(cd "$work/pages" && wine "$readonly_copy/veskadel-cli.exe" -v nav.txt cli.htm 2>&1 | tr -d '\r') ||
    fail "the read-only copy's converter failed: $said"
grep -qF "<TITLE>$title</TITLE>" "$work/pages/cli.htm" ||
    fail "the read-only copy's converter did not take the header from %APPDATA%: $said"
grep -qiF "$(windows_path "$settings")" <<< "$said" ||
    fail "the read-only copy's converter names another settings file: $said"
echo "read-only copy, converter: $said"

# The writable copy keeps its settings beside itself: the user's file is not read.
writable_copy=$(ls -d "$work/writable"/*/)
printf '[header]\r\n<TITLE>Beside</TITLE>\r\n[/header]\r\n' > "$writable_copy/veskadel.ini"
said=$(cd "$work/pages" && wine "$writable_copy/veskadel-cli.exe" -v nav.txt beside.htm 2>&1 | tr -d '\r') ||
    fail "the writable copy's converter failed: $said"
grep -qF '<TITLE>Beside</TITLE>' "$work/pages/beside.htm" ||
    fail "the writable copy did not read the settings beside itself: $said"
echo "writable copy, converter: $said"

# The window from the read-only copy: a page is created and the settings are saved in
# %APPDATA%, with the header line typed into it.
rm "$settings"
(cd "$work/pages" && exec wine "$readonly_copy/veskadel.exe") > /dev/null 2>&1 &
app=$!
id=$(timeout 60 xdotool search --sync --name '^Tarvanel$' | head -n 1)
[ -n "$id" ] || fail "the window did not come up"
sleep 2
read -r ox oy < <(origin "$id")
click 370 26 && xdotool type --delay 30 "nav.txt"
click 370 58 && xdotool type --delay 30 "window.htm"
click 400 100 && xdotool key ctrl+End Return && xdotool type --delay 30 "<H1>Schreibgeschuetzt</H1>"
create_html
xdotool key alt+F4
wait "$app" || true
case "$message" in *"HTML created!"*) ;; *) fail "the read-only copy's window said: $message" ;; esac
grep -q '^<H1>Schreibgeschuetzt</H1>' "$work/pages/window.htm" || fail "the window's page lacks the typed header"
[ -f "$settings" ] && grep -q '^<H1>Schreibgeschuetzt</H1>' "$settings" ||
    fail "the read-only copy's window did not save its settings in %APPDATA%\\Tarvanel"
[ "$(ls -A "$readonly_copy" | sort | tr '\n' ' ')" = 'LICENSE.txt README.txt veskadel-cli.exe veskadel.exe ' ] ||
    fail "something was written beside the read-only copy: $(ls -A "$readonly_copy")"
echo "PASS: read-only copy's window: $(grep -o 'HTML created!' <<< "$message"), settings saved in %APPDATA%\\Tarvanel\\veskadel.ini"
