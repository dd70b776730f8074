#!/usr/bin/env bash
# Builds the package with the packaging command (scripts/package.sh, as a distribution
# would: hardening flags from dpkg-buildflags, prefix /usr), installs it into a DESTDIR and checks that every file is there, validates
# the desktop entry and, strictly, the metainfo, checks that the .deb installs where the programs know themselves installed, lists its
# contents and Depends, and runs lintian, which must report no error or warning. Exits 77
# (skipped), with the reason, where a tool it needs is missing.
# Usage: package_check.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
cd "$1"
build=$2
for tool in dpkg-buildflags dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli appstream-util \
    lintian identify man cpack; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed (scripts/test.sh installs the package tools)"
        exit 77
    fi
done
# The packaging command of the docs, which also leaves the build it packaged.
TARVANEL_PACKAGES_READY=1 TARVANEL_DEB_ONLY=1 bash scripts/package.sh "$build" > /dev/null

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
metainfo="$stage/usr/share/metainfo/org.tarvanel.veskadel.metainfo.xml"
appstreamcli validate --no-net "$metainfo"
appstream-util validate-strict --nonet "$metainfo"
# Its screenshot is the window's picture, docs/window.png, which the homepage serves.
shot=$(identify -format '%wx%h' docs/window.png)
grep -q "<image type=\"source\" width=\"${shot%x*}\" height=\"${shot#*x}\">https://[^<]*/window.png<" "$metainfo" ||
    { echo "the metainfo's screenshot is not the window's picture ($shot)"; exit 1; }
bash -n "$stage/usr/share/bash-completion/completions/veskadel-cli"
# The desktop entry claims no file type that other programs own; "Open With" still
# hands it the file.
entry="$stage/usr/share/applications/org.tarvanel.veskadel.desktop"
! grep -q '^MimeType=' "$entry" || { echo "the desktop entry claims file types"; exit 1; }
grep -q '^Exec=veskadel %f$' "$entry" || { echo "the desktop entry takes no file"; exit 1; }
# Docks match the window to its entry: by WM_CLASS on X11 (the program's name) and by
# the entry's own name on Wayland (the program's desktop file name).
grep -q '^StartupWMClass=veskadel$' "$entry" || { echo "the desktop entry names no window class"; exit 1; }
# Completion, as bash splits the words: --opt=VALUE, --opt VALUE and -H VALUE.
completions() {
    (cd "$stage" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _veskadel_cli; printf "%s\n" "${COMPREPLY[@]}"' _ \
        "$stage/usr/share/bash-completion/completions/veskadel-cli" "$@" | sort | tr '\n' ' ')
}
touch "$stage/site.ini" "$stage/head.html"
check_completion() {
    local expected=$1
    shift
    local got
    got=$(completions "$@")
    [ "$got" = "$expected" ] || { echo "completion of '$*': '$got', not '$expected'"; exit 1; }
}
check_completion "--select= --settings= " veskadel-cli --se
check_completion "gcc github json sarif " veskadel-cli --format = ""
check_completion "never note " veskadel-cli --fail-on = n
check_completion "site.ini usr " veskadel-cli --settings = ""
check_completion "site.ini " veskadel-cli --settings = si
check_completion "site.ini usr " veskadel-cli --settings ""
check_completion "head.html " veskadel-cli -H he
check_completion "head.html " veskadel-cli --header = he
check_completion "--page= " veskadel-cli --pa
check_completion "list tree " veskadel-cli --page = ""
check_completion "tree " veskadel-cli --page t
check_completion "windows-1252 " veskadel-cli --encoding = w
check_completion "--open-all --open= " veskadel-cli --ope
rm "$stage/site.ini" "$stage/head.html"
man -l "$stage/usr/share/man/man1/veskadel-cli.1.gz" > /dev/null

deb=$(ls "$build"/packages/tarvanel_*.deb)
echo "package: $deb"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
echo "$contents"
# Where the build installs, which the programs know as their installed folder.
grep -qx '\./usr/bin/veskadel-cli' <<< "$contents" || { echo "the package has no /usr/bin/veskadel-cli"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libqt6svg6 fonts-liberation; do
    [[ $depends == *"$library"* ]] || { echo "Depends lacks $library"; exit 1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for package in qt6-translations-l10n qt6-qpa-plugins qt6-wayland; do
    [[ $recommends == *"$package"* ]] || { echo "Recommends lacks $package"; exit 1; }
done
# One version everywhere.
version=$(dpkg-deb -f "$deb" Version)
for said in "$("$stage/usr/bin/veskadel-cli" --version)" "$("$stage/usr/bin/veskadel" --version)"; do
    [ "$said" = "${said%% *} $version" ] || { echo "'$said' is not version $version"; exit 1; }
done
grep -q "version=\"$version\"" "$stage/usr/share/metainfo/org.tarvanel.veskadel.metainfo.xml" ||
    { echo "the metainfo does not say version $version"; exit 1; }
# lintian must report no error and no warning; the informational tags it still gives
# are listed, and the README says why they stay.
problems=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
echo "lintian, informational tags:"
lintian -I --tag-display-limit 0 "$deb" 2>&1 | grep -E '^I: ' || echo "  (none)"
[ -z "$problems" ] || { echo "lintian reports:"; echo "$problems"; exit 1; }
echo "package check passed"
