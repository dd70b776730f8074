#!/usr/bin/env bash
# The Debian package as a user gets it: apt installs the .deb that package_check made;
# as nobody, with a home folder of its own, the window under Xvfb creates a page and
# veskadel-cli converts the same file to the same page with the settings the window kept
# in the home folder; then apt purge leaves no file of the package and nothing beside the
# programs. Root only; whatever ends it, the package is removed again. Exits 77, with the
# reason, where root, a tool or the package is missing, or Tarvanel is installed already.
# Usage: package_install.sh SOURCE-FOLDER PACKAGE-BUILD-FOLDER
set -euo pipefail
source "$1/scripts/common.sh"
packages=$(realpath -m "$2/packages")
[ "$(id -u)" -eq 0 ] || { echo "SKIP: only root may install a package"; exit 77; }
for tool in apt-get dpkg Xvfb xdotool setpriv; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if dpkg-query -W -f='${Status}' tarvanel 2> /dev/null | grep -q installed; then
    echo "SKIP: Tarvanel is installed on this machine, and this test would remove it"
    exit 77
fi
deb=$(ls "$packages"/tarvanel_*.deb 2> /dev/null | head -n 1 || true)
[ -n "$deb" ] || { echo "SKIP: no package in $packages (package_check makes it)"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
XVFB_PID=
app=
cleanup() {
    [ -z "$app" ] || kill "$app" 2> /dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2> /dev/null || true
    if dpkg-query -W -f='${Status}' tarvanel 2> /dev/null | grep -q installed; then
        timeout 300 bash -c 'source "$1"; apt_get purge -y -qq tarvanel' _ "$TARVANEL_ROOT/scripts/common.sh" > /dev/null 2>&1 ||
            echo "could not remove the package again: dpkg --purge tarvanel" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
timeout 300 bash -c 'source "$1"; apt_get install -y -qq --no-install-recommends "$2"' _ \
    "$TARVANEL_ROOT/scripts/common.sh" "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "apt could not install $deb"; exit 1; }
echo "installed $(basename "$deb")"
mapfile -t files < <(dpkg -L tarvanel | while read -r path; do [ -d "$path" ] || echo "$path"; done)

mkdir -p "$work/home" "$work/site"
cp "$TARVANEL_ROOT/examples/navigation.txt" "$work/site/nav.txt"
chown -R 65534:65534 "$work/home" "$work/site"
as_nobody() {
    (cd "$work/site" && setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="${DISPLAY:-}" "$@")
}

start_xvfb
as_nobody veskadel 2> "$work/window.err" &
app=$!
timeout 30 xdotool search --sync --name '^Tarvanel$' > /dev/null ||
    { cat "$work/window.err"; echo "the installed window did not open for nobody"; exit 1; }
sleep 1
# The window's client area starts at 225,123 (no window manager draws a frame here).
click() { xdotool mousemove $((225 + $1)) $((123 + $2)) click 1; sleep 0.3; }
click 370 26 && xdotool type --delay 10 "$work/site/nav.txt"
click 370 58 && xdotool type --delay 10 "$work/site/window.htm"
click 516 324 # Create HTML
for _ in $(seq 50); do
    [ ! -f "$work/site/window.htm" ] || break
    sleep 0.2
done
sleep 1
xdotool key Return
sleep 0.5
kill "$app" 2> /dev/null || true
wait "$app" 2> /dev/null || true
app=
[ -f "$work/site/window.htm" ] || { cat "$work/window.err"; echo "the window created no page for nobody"; exit 1; }
settings=$work/home/.config/tarvanel/veskadel.ini
[ -f "$settings" ] || { echo "the window kept no settings in nobody's home folder"; exit 1; }
echo "the window created window.htm and kept its settings in ~/.config/tarvanel/veskadel.ini"
as_nobody veskadel-cli nav.txt cli.htm || { echo "veskadel-cli failed for nobody"; exit 1; }
cmp "$work/site/window.htm" "$work/site/cli.htm" ||
    { echo "veskadel-cli did not write the window's page"; exit 1; }
echo "veskadel-cli wrote the same page"

shopt -s nullglob nocaseglob
beside=()
for file in /usr/bin/veskadel*; do
    [ "$file" = /usr/bin/veskadel ] || [ "$file" = /usr/bin/veskadel-cli ] || beside+=("$file")
done
[ ${#beside[@]} -eq 0 ] || { echo "files beside the programs: ${beside[*]}"; exit 1; }
timeout 300 bash -c 'source "$1"; apt_get purge -y -qq tarvanel' _ "$TARVANEL_ROOT/scripts/common.sh" \
    > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "apt could not purge the package"; exit 1; }
left=()
for file in "${files[@]}"; do
    [ ! -e "$file" ] || left+=("$file")
done
left+=(/usr/bin/veskadel*)
[ ${#left[@]} -eq 0 ] || { echo "apt purge left: ${left[*]}"; exit 1; }
echo "apt purge left none of the package's ${#files[@]} files and nothing beside the programs"
