#!/usr/bin/env bash
# The installer's dialogs as a German user goes through them by keyboard, under Wine's
# msiexec in a new prefix (LANG=de_DE.UTF-8) on a display of its own: cancelled at the
# welcome step, it asks, ends with 1602 and installs nothing; then welcome, licence (the
# licence's text, and no way on before the box is ticked), folder (the default folder,
# changed to one of the run's own), progress and finish ("Fertigstellen", exit 0); the
# programs and the mark are in the chosen folder and nowhere else, with one uninstall
# entry; removed with the dialogs, nothing is left. Each step's screenshot must differ
# from the one before. SHOTS, when set, names a folder that keeps the screenshots. Exits
# 77 (skipped), with the reason, where a tool is missing.
# Argument: the Windows build folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/common.sh"
source "$here/wine_environment.sh"
source "$here/../support/window_driving.sh"
need_tools wixl msibuild xdotool xclip import compare Xvfb
build=$(cd "$1" && pwd)
wine_environment "$build"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/tarvanel-dialogs.XXXXXX)
shots=${SHOTS:-$work/shots}
mkdir -p "$shots" "$work/prefix"
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 WINEPREFIX="$work/prefix" FONTCONFIG_FILE="$work/no-fonts.conf"
unset QT_QPA_PLATFORM
printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig/>\n' > "$FONTCONFIG_FILE"
xvfb=
installer=
trap '[ -z "$installer" ] || kill "$installer" 2> /dev/null || true; wineserver -k 2> /dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/ready"
timeout 900 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/ready" > /dev/null 2>&1 < /dev/null &
xvfb=$!
read -r display < "$work/ready" || fail "Xvfb did not start"
export DISPLAY=":$display"

number=$((RANDOM % 30000 + 1))
msi=$(TARVANEL_BUILD_NUMBER=$number bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2 | head -n 1)
cp "$msi" "$work/tarvanel.msi"
wine cmd /c exit > /dev/null 2>&1 || true # fills the new prefix
# Wine's own fonts, as the Windows tests' prefix has them: without a face the dialogs'
# units have no size, and a dialog shrinks to a line.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
windows_path() { wine winepath -w "$1" 2> /dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2> /dev/null | tr -d '\r'; }
uninstall_entries() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Tarvanel$/ { print key }'
}
default=$(unix_path 'C:\Program Files\Tarvanel')
# What the focused control holds, as Ctrl+A and Ctrl+C copy it, without Windows' line ends.
copied() { field_text | tr -d '\r'; }
previous=
# The screen once the next step is drawn: it differs from the step before (and from any
# other step named, which a dialog closing can show again for a moment before the next
# one opens), and two captures a second apart agree but for a caret.
shot() { # name [earlier step ...]
    local name=$1 tries differing settled unlike
    shift
    for tries in $(seq 60); do
        sleep 1
        import -window root "$work/now.png"
        settled=$( [ -f "$work/last.png" ] && compare -metric AE "$work/last.png" "$work/now.png" null: 2>&1 || echo 99999)
        cp "$work/now.png" "$work/last.png"
        [ "${settled%% *}" -lt 200 ] 2> /dev/null || continue
        unlike=1
        for earlier in "$previous" "$@"; do
            differing=$(compare -metric AE "$shots/$earlier.png" "$work/now.png" null: 2>&1 || true)
            [ "${differing%% *}" -gt 500 ] 2> /dev/null || unlike=
        done
        [ -z "$unlike" ] || break
    done
    [ "$tries" -lt 60 ] || fail "the screen at '$name' did not change from '$previous $*' or did not settle"
    cp "$work/now.png" "$shots/$name.png"
    previous=$name
}
start_installer() { # msiexec arguments
    (cd "$work" && exec wine msiexec "$@") > /dev/null 2>&1 &
    installer=$!
    timeout 60 xdotool search --sync --name '^Tarvanel einrichten$' > /dev/null || fail "no installer dialog came up"
}
ended() { # the exit code msiexec is expected to end with
    local status=0 waited
    for waited in $(seq 60); do
        kill -0 "$installer" 2> /dev/null || break
        sleep 1
    done
    wait "$installer" || status=$?
    installer=
    [ "$status" -eq "$1" ] || fail "msiexec ended with $status, not $1"
}

# The empty screen, which the first step must differ from.
import -window root "$shots/empty.png"
previous=empty
# Cancelled at the first step: asked, told, and nothing installed.
start_installer /i "$(windows_path "$work/tarvanel.msi")"
shot cancel-welcome
xdotool key Escape
shot cancel-asked
xdotool key alt+j
shot cancel-told cancel-welcome
xdotool key Return
# 1602, "cancelled by the user"; a Unix process's status keeps its low 8 bits.
ended $((1602 % 256))
[ -z "$(uninstall_entries)" ] && [ ! -e "$default" ] || fail "the cancelled installer installed something"
echo "cancelled at the welcome step: asked, told, exit 1602, nothing installed"

folder="C:\\Werkzeuge $RANDOM\\Tarvanel"
start_installer /i "$(windows_path "$work/tarvanel.msi")"
shot welcome
xdotool key Return
shot licence
text=$(copied)
for words in 'MIT License' 'Permission is hereby granted' 'WITHOUT WARRANTY OF ANY KIND'; do
    grep -qF "$words" <<< "$text" || fail "the licence step does not show the licence: $(head -c 200 <<< "$text")"
done
# Not ticked, "Weiter" (Alt+W; Return stays in the licence's field) leads nowhere.
xdotool key alt+w
sleep 2
grep -qF 'Permission is hereby granted' <<< "$(copied)" || fail "the licence step went on before the licence was accepted"
xdotool key Tab space
sleep 0.5
xdotool key Return
shot folder
shown=$(copied)
[ "$shown" = 'C:\Program Files\Tarvanel\' ] || fail "the folder step shows '$shown', not the default folder"
xdotool type --delay 40 "$folder"
shot folder-changed
xdotool key Return
# The progress step, while it lasts, then the finish.
for waited in $(seq 60); do
    [ -z "$(uninstall_entries)" ] || break
    sleep 1
done
shot finish
xdotool key Return
ended 0
there=$(unix_path "$folder")
for file in veskadel.exe veskadel-cli.exe LICENSE.txt README.txt tarvanel-installed.txt; do
    [ -f "$there/$file" ] || fail "$file is not in the chosen folder $folder: $(ls -A "$there" 2> /dev/null)"
done
[ ! -e "$default" ] || fail "the installer also wrote under C:\\Program Files\\Tarvanel"
[ "$(uninstall_entries | wc -l)" -eq 1 ] || fail "$(uninstall_entries | wc -l) uninstall entries"
echo "installed through welcome, licence, folder, progress and finish into $folder, exit 0"

# Removed with the dialogs: progress, then the finish.
start_installer /x "$(windows_path "$work/tarvanel.msi")"
for waited in $(seq 60); do
    [ -n "$(uninstall_entries)" ] || break
    sleep 1
done
shot removed
xdotool key Return
ended 0
[ ! -e "$there" ] && [ -z "$(uninstall_entries)" ] || fail "the removal left $folder or its entry"
echo "PASS: removed with the dialogs; screenshots: $(cd "$shots" && ls | tr '\n' ' ')"
