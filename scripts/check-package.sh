#!/usr/bin/env bash
# Builds the package as a distribution would (hardening flags from dpkg-buildflags,
# prefix /usr), installs it into a DESTDIR and checks that every file is there, validates
# the desktop entry and the metainfo, makes the .deb with cpack, lists its contents and
# Depends, and runs lintian, which must report no error or warning.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cd "$TARVANEL_ROOT"
build=build/package
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARVANEL_BUILD_UI=ON > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" > /dev/null
expected=(
    usr/bin/veskadel
    usr/bin/veskadel-cli
    usr/share/man/man1/veskadel.1.gz
    usr/share/man/man1/veskadel-cli.1.gz
    usr/share/bash-completion/completions/veskadel-cli
    usr/share/applications/org.tarvanel.veskadel.desktop
    usr/share/metainfo/org.tarvanel.veskadel.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/veskadel.svg
    usr/share/doc/tarvanel/copyright
    usr/share/doc/tarvanel/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/veskadel.png")
done
for file in "${expected[@]}"; do
    [ -f "$stage/$file" ] || { echo "missing from the installation: $file"; exit 1; }
done
for size in 16 32 48 64 128 256; do
    [ "$(identify -format '%wx%h' "$stage/usr/share/icons/hicolor/${size}x${size}/apps/veskadel.png")" = "${size}x${size}" ] ||
        { echo "icon of the wrong size: ${size}x${size}"; exit 1; }
done
echo "installed: ${#expected[@]} files"
desktop-file-validate "$stage/usr/share/applications/org.tarvanel.veskadel.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.tarvanel.veskadel.metainfo.xml"
bash -n "$stage/usr/share/bash-completion/completions/veskadel-cli"
man -l "$stage/usr/share/man/man1/veskadel-cli.1.gz" > /dev/null

(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/tarvanel_*.deb)
echo "package: $deb"
dpkg-deb -c "$deb" | awk '{print $6}'
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libqt6svg6; do
    [[ $depends == *"$library"* ]] || { echo "Depends lacks $library"; exit 1; }
done
# lintian must report no error and no warning; the informational tags it still gives
# are listed, and the README says why they stay.
problems=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
echo "lintian, informational tags:"
lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep -E '^I: ' || echo "  (none)"
[ -z "$problems" ] || { echo "lintian reports:"; echo "$problems"; exit 1; }
echo "package check passed"
