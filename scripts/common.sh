# Shared by the README's commands: package installation and the build folder.
# shellcheck shell=bash

TARVANEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs the Debian packages that are missing, as root or through sudo.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev fonts-liberation)
PACKAGE_PACKAGES=(desktop-file-utils appstream appstream-util lintian dpkg-dev man-db imagemagick)
TEST_PACKAGES=(googletest acl libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool x11-utils imagemagick xclip weston qt6-wayland python3)
# The judges: Chromium for the pages, a Java runtime for the Nu HTML Checker and html5lib
# for the tree page, fusefat for FAT, and MinGW, Wine and wixl for the
# Windows build (Qt for MinGW: scripts/build-qt-windows.sh).
BROWSER_PACKAGES=(chromium default-jre-headless python3-html5lib)
FAT_PACKAGES=(dosfstools fusefat)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine wixl python3-pefile ninja-build dpkg-dev xz-utils ca-certificates)

# Makes a temporary folder $work and starts Xvfb on a free display; both go on exit.
xvfb_workspace() {
    work=$(mktemp -d)
    start_xvfb
    trap 'kill $XVFB_PID 2> /dev/null || true; rm -rf "$work"' EXIT
}

# Starts Xvfb on a display it finds free and points DISPLAY at it; sets XVFB_PID.
# Xvfb writes the number it took to the pipe once it accepts clients, so runs side by
# side never meet on one display and nothing waits on a guess.
start_xvfb() {
    local fifo number
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
    XVFB_PID=$!
    read -r -t 30 number < "$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$number"
}

# The German and English locales and the dictionaries that the language tests judge
# messages by; the locales are generated once, where they are missing.
ensure_locales() {
    ensure_packages locales hunspell hunspell-de-de hunspell-en-us
    local sudo=() missing=0 name
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for name in de_DE en_US; do
        grep -qx "$name.utf8" < <(locale -a) && continue
        "${sudo[@]}" sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        missing=1
    done
    [ "$missing" -eq 0 ] || "${sudo[@]}" locale-gen
}
