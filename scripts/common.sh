# Shared by the README's commands: package installation and the build folder.
# shellcheck shell=bash

TARVANEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# How long a command waits for another program's hold on the package lock (the daily
# update of a freshly booted machine, another apt) before it gives up, in seconds.
PACKAGE_LOCK_TIMEOUT=${TARVANEL_PACKAGE_LOCK_TIMEOUT:-600}

# The process that holds one of the package system's locks, as "PID (name)"; nothing
# when none is held. dpkg and apt take them with fcntl, which /proc/locks lists by inode.
package_lock_holder() {
    local lock inode pid
    for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        /var/cache/apt/archives/lock; do
        inode=$(stat -c %i "$lock" 2> /dev/null) || continue
        pid=$(awk -v inode="$inode" '{ split($(NF - 2), id, ":"); if (id[3] == inode) { print $(NF - 3); exit } }' \
            /proc/locks 2> /dev/null)
        if [ -n "$pid" ]; then
            echo "$pid ($(cat "/proc/$pid/comm" 2> /dev/null || echo "?"))"
            return 0
        fi
    done
}

# Runs apt-get as root (or through sudo) once the package lock is free, saying while it
# waits who holds it; apt-get itself waits for the rest of PACKAGE_LOCK_TIMEOUT, should
# another program take the lock in between.
apt_get() {
    local sudo=() waited=0 holder
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    while holder=$(package_lock_holder) && [ -n "$holder" ]; do
        if [ "$waited" -ge "$PACKAGE_LOCK_TIMEOUT" ]; then
            echo "The package lock is still held by process $holder after $waited s; giving up." >&2
            return 1
        fi
        if [ $((waited % 30)) -eq 0 ]; then
            echo "Waiting for the package lock, held by process $holder" \
                "($waited s of at most $PACKAGE_LOCK_TIMEOUT s)..." >&2
        fi
        sleep 1
        waited=$((waited + 1))
    done
    local left=$((PACKAGE_LOCK_TIMEOUT - waited))
    [ "$left" -gt 30 ] || left=30
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$left" "$@"
}

# Installs the Debian packages that are missing, as root or through sudo, in one call of
# apt-get. A command calls it once, at its start, with every package it will need, so
# that nothing waits for the package lock halfway through a run. The package lists are
# fetched only when a missing package is unknown to them. TARVANEL_ASSUME_MISSING names
# packages to treat as missing although they are installed (the package lock test).
ensure_packages() {
    local missing=() unknown=0 pkg
    for pkg in "$@"; do
        if [[ " ${TARVANEL_ASSUME_MISSING:-} " == *" $pkg "* ]] ||
            ! dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null | grep -q "install ok installed"; then
            [[ " ${missing[*]} " == *" $pkg "* ]] || missing+=("$pkg")
            apt-cache show "$pkg" > /dev/null 2>&1 || unknown=1
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ "$unknown" -eq 1 ]; then
        apt_get update -qq
    fi
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev fonts-liberation)
PACKAGE_PACKAGES=(desktop-file-utils appstream appstream-util lintian dpkg-dev man-db imagemagick)
TEST_PACKAGES=(googletest acl libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool x11-utils imagemagick xclip weston qt6-wayland sway wtype wl-clipboard python3 dbus at-spi2-core python3-pyatspi qt6-gtk-platformtheme vim)
# The judges: Chromium for the pages, a Java runtime for the Nu HTML Checker and html5lib
# for the tree page, fusefat for FAT, and MinGW, Wine and wixl for the
# Windows build (Qt for MinGW: scripts/build-qt-windows.sh).
BROWSER_PACKAGES=(chromium default-jre-headless python3-html5lib)
FAT_PACKAGES=(dosfstools fusefat)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine wixl msitools python3-pefile ninja-build dpkg-dev xz-utils ca-certificates)
# The locales and dictionaries the language tests judge messages by (ensure_locales).
LANGUAGE_PACKAGES=(locales hunspell hunspell-de-de hunspell-en-us)
# The browser tests' npm packages come with Debian's npm, unless another npm is there.
NPM_PACKAGES=()
command -v npm > /dev/null || NPM_PACKAGES=(nodejs npm)
# Everything the test command needs, installed once at its start.
TEST_COMMAND_PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    "${BROWSER_PACKAGES[@]}" "${FAT_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${LANGUAGE_PACKAGES[@]}"
    "${NPM_PACKAGES[@]}")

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

# Generates the German and English locales of the language tests, once, where they are
# missing (their packages are LANGUAGE_PACKAGES).
ensure_locales() {
    local sudo=() missing=0 name
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for name in de_DE en_US; do
        grep -qx "$name.utf8" < <(locale -a) && continue
        "${sudo[@]}" sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        missing=1
    done
    [ "$missing" -eq 0 ] || "${sudo[@]}" locale-gen
}
