#!/usr/bin/env bash
# The installer's optional ConverterOnPath feature, under Wine, with msiexec as an admin
# runs it: installed without it, the system's PATH (as the registry holds it) does not
# name the program folder and a new cmd finds no veskadel-cli; installed with it, PATH
# names the folder once and a new cmd runs veskadel-cli by its bare name; an update
# with no ADDLOCAL carries it over, and one that names it again keeps it once; removed,
# PATH holds its other entries as before. The PATH it starts from has a few made-up
# entries of other programs, so that their order and their text are seen to stay.
# Exits 77 (skipped), with the reason, where a tool is missing.
# Argument: the Windows build folder.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/common.sh"
source "$here/wine_environment.sh"
need_tools wixl msibuild
build=$(cd "$1" && pwd)
wine_environment "$build"
fail() { echo "FAIL: $*" >&2; exit 1; }

environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
    wine reg query "$environment" /v Path 2> /dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p'
}
windows_path() { wine winepath -w "$1" 2> /dev/null | tr -d '\r'; }
uninstall_entry() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2> /dev/null |
        tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Tarvanel$/ { print key }'
}
# How often PATH names the program folder, with or without its closing backslash.
times_named() {
    tr ';' '\n' <<< "$(system_path)" | grep -ciFx -e 'C:\Program Files\Tarvanel\' -e 'C:\Program Files\Tarvanel' || true
}
# PATH's entries but the program folder's and the empty ones, one a line. Wine's removal
# takes the value off and leaves its separator, so an empty entry is no change here.
other_entries() {
    tr ';' '\n' <<< "$(system_path)" | grep -viFx -e 'C:\Program Files\Tarvanel\' -e 'C:\Program Files\Tarvanel' -e '' || true
}
# What a new cmd, started in a folder of the user's, runs for the bare name.
bare_name() { (cd "$work" && wine cmd /c veskadel-cli --version 2>&1 | tr -d '\r'); }

for left in $(uninstall_entry); do
    wine msiexec /x "${left##*\\}" /qn || true
done
[ -z "$(uninstall_entry)" ] || fail "Tarvanel is installed before the test"
original=$(system_path)
[ -n "$original" ] || fail "the prefix has no system PATH"
work=$(mktemp -d)
trap 'wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$original" /f > /dev/null 2>&1 || true
    rm -rf "$work"' EXIT
# Other programs' entries, different each run, some with spaces and an expansion.
start="$original;C:\\Werkzeuge $RANDOM\\bin;%ProgramFiles%\\Tool$RANDOM;D:\\x$RANDOM"
wine reg add "$environment" /v Path /t REG_EXPAND_SZ /d "$start" /f > /dev/null 2>&1
before=$(other_entries)

number=$((RANDOM % 30000 + 1))
msi=$(TARVANEL_BUILD_NUMBER=$number bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2 | head -n 1)
copy="$work/first.msi"
cp "$msi" "$copy"
msiinfo export "$copy" Environment | grep -qP '^ConverterOnPath\t=-\*Path\t\[~\];\[INSTALLDIR\]\tConverterOnPath\r?$' ||
    fail "the installer has not the PATH row: $(msiinfo export "$copy" Environment)"

wine msiexec /i "$(windows_path "$copy")" /qn || fail "msiexec /i exited with $?"
[ "$(times_named)" -eq 0 ] || fail "installed without the feature, PATH names the folder: $(system_path)"
[ "$(system_path)" = "$start" ] || fail "installed without the feature, PATH changed: $(system_path)"
! grep -q '^veskadel-cli ' <<< "$(bare_name)" || fail "without the feature, cmd finds veskadel-cli"
wine msiexec /x "$(windows_path "$copy")" /qn || fail "msiexec /x exited with $?"
echo "without the feature: PATH as it was, cmd finds no veskadel-cli"

check_on_path() {
    [ "$(times_named)" -eq 1 ] || fail "$1: PATH names the folder $(times_named) times: $(system_path)"
    [ "$(other_entries)" = "$before" ] || fail "$1: PATH's other entries changed: $(system_path)"
    [ "${2:-}" != registry ] || return 0
    local said
    said=$(bare_name)
    [[ $said =~ ^veskadel-cli\ [0-9] ]] || fail "$1: a new cmd ran 'veskadel-cli --version' with: $said"
}
wine msiexec /i "$(windows_path "$copy")" /qn ADDLOCAL=Tarvanel,ConverterOnPath || fail "msiexec /i with the feature exited with $?"
check_on_path "installed with the feature"
echo "with the feature: PATH is $(system_path); a new cmd says $(bare_name)"

# Updates, each to a build of its own number (the same version): one with no ADDLOCAL,
# as a user double-clicks it, carries the feature over; one that names it again keeps
# the folder once. "Apps & features" holds one entry after each.
for step in 1 2; do
    next=$(TARVANEL_BUILD_NUMBER=$((number + step)) bash "$TARVANEL_ROOT/scripts/package-windows.sh" "$build" | tail -n 2 | head -n 1)
    cp "$next" "$work/build-$step.msi"
    next="$work/build-$step.msi"
    case $step in
    1) wine msiexec /i "$(windows_path "$next")" /qn || fail "the update without ADDLOCAL exited with $?" ;;
    2) wine msiexec /i "$(windows_path "$next")" /qn ADDLOCAL=Tarvanel,ConverterOnPath || fail "the update exited with $?" ;;
    esac
    how=$([ "$step" -eq 1 ] && echo "without ADDLOCAL" || echo "with the feature")
    [ "$(uninstall_entry | wc -l)" -eq 1 ] || fail "the update $how left $(uninstall_entry | wc -l) entries"
    wine reg query "$(uninstall_entry)" 2> /dev/null | tr -d '\r' |
        grep -q "DisplayVersion *REG_SZ *1\.0\.0\.$((number + step))\$" || fail "the update $how did not install build $((number + step))"
    [ -f "$(wine winepath -u 'C:\Program Files\Tarvanel\veskadel-cli.exe' 2> /dev/null | tr -d '\r')" ] ||
        fail "after the update $how the converter is not installed"
    # Only as the registry holds it: the removal of the old build has left Wine's empty
    # entry before the folder, and Wine's cmd stops looking at an empty entry.
    check_on_path "updated to build $((number + step)) $how" registry
    echo "updated to build $((number + step)) $how: one entry, the folder once on PATH"
done

wine msiexec /x "$(windows_path "$next")" /qn || fail "msiexec /x exited with $?"
[ "$(times_named)" -eq 0 ] || fail "removed, PATH still names the folder: $(system_path)"
[ "$(other_entries)" = "$before" ] || fail "removed, PATH's other entries changed: $(system_path)"
echo "PASS: removed, PATH is $(system_path)"
