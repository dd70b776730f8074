#!/usr/bin/env bash
# Makes what a Windows user gets from the Windows build (cmake --build --preset
# windows): an installer, Tarvanel-VERSION-x64.msi (wixl, from data/tarvanel.wxs), and a
# portable Tarvanel-VERSION-x64.zip of the same stripped programs with the licence and
# a read-me. Both go into BUILD/packages/, and their paths are printed last.
# Argument: the Windows build folder (build/windows).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v wixl > /dev/null || { echo "wixl is missing (Debian package wixl)" >&2; exit 1; }
command -v msibuild > /dev/null || { echo "msibuild is missing (Debian package msitools)" >&2; exit 1; }
build=$(cd "${1:-$TARVANEL_ROOT/build/windows}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="Tarvanel-$version-x64"
# Every build of the installer carries a version of its own: the project's first three
# fields and a build number, TARVANEL_BUILD_NUMBER or else the number of commits that
# lead to the sources' one (0 without git).
number=${TARVANEL_BUILD_NUMBER:-$(git -C "$TARVANEL_ROOT" rev-list --count HEAD 2> /dev/null || echo 0)}
[[ $number =~ ^[0-9]+$ ]] && [ "$number" -le 65535 ] ||
    { echo "the build number must be a number from 0 to 65535: $number" >&2; exit 1; }
installer_version=$(cut -d. -f1-3 <<< "$version").$number
out="$build/packages"
rm -rf "$out"
mkdir -p "$out/work"

# What the install step of the build puts into Program Files\Tarvanel, stripped.
cmake --install "$build" --prefix "$out/work/stage" --strip > /dev/null
# wixl takes the sources' names relative to the descriptor's folder.
cp "$TARVANEL_ROOT/data/tarvanel.wxs" "$TARVANEL_ROOT/ui/images/veskadel.ico" "$out/work/"
# The installer's mark, which the zip lacks: the installed programs keep every user's
# settings under %APPDATA%\Tarvanel, a portable copy beside itself.
printf '%s\r\n' "Tarvanel was installed here by its installer: its programs keep each user's" \
    "settings in %APPDATA%\Tarvanel\veskadel.ini. Without this file they keep them" \
    "beside themselves, as an unpacked zip does." > "$out/work/tarvanel-installed.txt"
(cd "$out/work" && wixl --arch x64 -D Version="$installer_version" -D Stage=stage -D Icon=veskadel.ico \
    -D Mark=tarvanel-installed.txt \
    -o "$out/$name.msi" tarvanel.wxs)

# wixl has no Environment element. The ConverterOnPath feature's component appends the
# program folder to the system's PATH ("=-*": set on install, taken off again on
# removal, per machine; "[~];" keeps what PATH holds before it), and the two actions
# that do it go into wixl's sequence at their usual places.
tables="$out/work/tables"
mkdir -p "$tables"
printf '%s\r\n' $'Environment\tName\tValue\tComponent_' $'s72\tl255\tL255\ts72' $'Environment\tEnvironment' \
    $'ConverterOnPath\t=-*Path\t[~];[INSTALLDIR]\tConverterOnPath' > "$tables/Environment.idt"
(cd "$tables" && msiinfo export "$out/$name.msi" InstallExecuteSequence > InstallExecuteSequence.idt)
printf '%s\r\n' $'RemoveEnvironmentStrings\t\t3300' $'WriteEnvironmentStrings\t\t5200' >> "$tables/InstallExecuteSequence.idt"
# An update carries the installed build's choice of features over (MigrateFeatureStates,
# which wixl sequences): every row of the Upgrade table that removes a build gets
# msidbUpgradeAttributesMigrateFeatures (1), which wixl sets on its own rule only and
# has no attribute for on ours, the one that replaces a build of the same version.
(cd "$tables" && msiinfo export "$out/$name.msi" Upgrade > Upgrade.idt)
awk -F '\t' -v OFS='\t' 'NR > 3 && int($5 / 2) % 2 == 0 && $5 % 2 == 0 { $5 += 1 } { print }' \
    "$tables/Upgrade.idt" > "$tables/Upgrade.new"
mv "$tables/Upgrade.new" "$tables/Upgrade.idt"
# Wine carries out no MigrateFeatureStates, and wixl writes no Condition table: the
# feature comes to level 1, installed by default, where the build being replaced had
# it (CONVERTERWASONPATH, found by AppSearch in the registry value the feature's
# component keeps). An ADDLOCAL or REMOVE on the command line still decides.
printf '%s\r\n' $'Feature_\tLevel\tCondition' $'s38\ti2\tS255' $'Condition\tFeature_\tLevel' \
    $'ConverterOnPath\t1\tCONVERTERWASONPATH' > "$tables/Condition.idt"
(cd "$tables" && msibuild "$out/$name.msi" -i Environment.idt InstallExecuteSequence.idt Upgrade.idt Condition.idt)

# The dialogs (welcome, licence, folder, progress, finish, and the installer's own:
# cancel, messages, files in use, the removal of an installed build), which wixl cannot
# write: tables of our own in data/installer-ui, with the licence as RTF in place of
# @LICENSE_RTF@, the dialogs' font and message dialog among the properties, and the
# dialogs in the user interface's sequences. A silent install (/qn) runs neither.
ui="$out/work/ui"
mkdir -p "$ui"
cp "$TARVANEL_ROOT"/data/installer-ui/*.idt "$ui/"
/usr/bin/python3 - "$TARVANEL_ROOT/LICENSE" "$ui/Control.idt" <<'PYTHON'
import re, sys
licence, control = sys.argv[1:]
def rtf(text):
    text = text.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}")
    return "".join(c if ord(c) < 128 else f"\\u{ord(c) if ord(c) < 32768 else ord(c) - 65536}?" for c in text)
paragraphs = [" ".join(p.split()) for p in re.split(r"\n\s*\n", open(licence, encoding="utf-8").read()) if p.strip()]
body = "\\b " + rtf(paragraphs[0]) + "\\b0\\par\\par " + "\\par\\par ".join(rtf(p) for p in paragraphs[1:])
document = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\\pard\\f0\\fs16 " + body + "\\par}"
table = open(control, encoding="utf-8").read()
assert table.count("@LICENSE_RTF@") == 1
open(control, "w", encoding="utf-8", newline="").write(table.replace("@LICENSE_RTF@", document))
PYTHON
(cd "$ui" && msiinfo export "$out/$name.msi" Property > Property.idt &&
    msiinfo export "$out/$name.msi" InstallUISequence > InstallUISequence.idt &&
    msiinfo export "$out/$name.msi" AdminUISequence > AdminUISequence.idt)
printf '%s\r\n' $'DefaultUIFont\tTarvanelNormal' $'ErrorDialog\tErrorDlg' >> "$ui/Property.idt"
# The wizard's three steps end before the progress dialog, which stays while the
# installation runs; the ends are the sequences' negative numbers (-1 finished,
# -2 cancelled, -3 failed).
printf '%s\r\n' $'FatalErrorDlg\t\t-3' $'UserExitDlg\t\t-2' $'ExitDlg\t\t-1' \
    $'WelcomeDlg\tNOT Installed\t1230' $'MaintenanceDlg\tInstalled AND NOT REMOVE\t1240' \
    $'ProgressDlg\t\t1280' >> "$ui/InstallUISequence.idt"
printf '%s\r\n' $'FatalErrorDlg\t\t-3' $'UserExitDlg\t\t-2' $'ExitDlg\t\t-1' $'ProgressDlg\t\t1280' \
    >> "$ui/AdminUISequence.idt"
(cd "$ui" && msibuild "$out/$name.msi" -i *.idt)

# wixl writes the summary's language as 1033 whatever the package says; the product is
# German. Its summary stream holds the template once, in the code page's bytes.
/usr/bin/python3 - "$out/$name.msi" <<'PYTHON'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
assert data.count(b"x64;1033") == 1, "the installer's summary names its language once"
open(path, "wb").write(data.replace(b"x64;1033", b"x64;1031"))
PYTHON

# The same files in one folder of the archive, with the build's times left out so
# that the same programs make the same archive.
/usr/bin/python3 - "$out/work/stage" "$out/$name.zip" "$name" <<'PYTHON'
import os, sys, zipfile
stage, archive, folder = sys.argv[1:]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zip:
    for name in sorted(os.listdir(stage)):
        entry = zipfile.ZipInfo(f"{folder}/{name}", date_time=(2026, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        with open(os.path.join(stage, name), "rb") as file:
            zip.writestr(entry, file.read())
PYTHON
echo "$out/$name.msi"
echo "$out/$name.zip"
