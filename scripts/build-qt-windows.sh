#!/usr/bin/env bash
# Builds Qt's base module (Core, Gui, Widgets, Test and the Windows platform plugin) for
# 64-bit Windows with MinGW-w64, statically, from Debian's own source package, once: into
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarvanel/qt-6.4.2-mingw, which later runs reuse while its
# version and options are the same. Debian's own Qt of the same version serves as the host
# tools. Prints the folder on its last line; when the source cannot be fetched it says so
# and exits with 3, so that a caller can skip what needs this Qt.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Called by the test command, which has installed them at its start.
if [ -z "${TARVANEL_PACKAGES_READY:-}" ]; then
    ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools \
        dpkg-dev xz-utils ca-certificates
fi

# The same version as Debian's Qt of the build machine, whose tools the cross build uses.
debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
version=${debian_version%%+*}
options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_system_zlib=OFF
    # Debian's source has no wintab.h.
    -DFEATURE_tabletevent=OFF
)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tarvanel"
prefix="$cache/qt-$version-mingw"
stamp="$debian_version $(sha256sum "$TARVANEL_ROOT/cmake/mingw-w64-x86_64.cmake" | cut -c1-16) ${options[*]}"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/qt-$version-mingw-work"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources"
# A private copy of the system's Debian list with the source archive, and private state,
# so that the system's apt configuration stays as it is.
found=no
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    if grep -q 'deb.debian.org/debian$\|deb.debian.org/debian *$' "$list"; then
        sed 's/^Types:.*/Types: deb-src/' "$list" > "$work/apt/sources/debian.sources"
        found=yes
    fi
done
if [ "$found" = no ]; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        > "$work/apt/sources/debian.sources"
fi
apt_private=(-o Dir::Etc::SourceParts="$work/apt/sources" -o Dir::Etc::SourceList=/dev/null
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
    -o APT::Sandbox::User="$(id -un)")
if ! apt-get "${apt_private[@]}" update -qq ||
    ! (cd "$work" && apt-get "${apt_private[@]}" source --download-only -qq \
        "qt6-base=$debian_version"); then
    echo "The source of Qt $debian_version (Debian's qt6-base) cannot be fetched here." >&2
    rm -rf "$work"
    exit 3
fi
(cd "$work" && dpkg-source --no-check -x qt6-base_*.dsc source > /dev/null)

# A failed build shows the end of its log.
trap 'status=$?; [ "$status" -eq 0 ] || tail -n 40 "$work"/*.log >&2 2> /dev/null || true' EXIT
begin=$(date +%s)
cmake -S "$work/source" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TARVANEL_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" > "$work/configure.log"
ninja -C "$work/build" -j "$(nproc)" > "$work/build.log"
cmake --install "$work/build" > /dev/null
echo "$stamp" > "$prefix/.built"
echo "Qt $version for MinGW built in $(($(date +%s) - begin)) s" >&2
rm -rf "$work"
echo "$prefix"
