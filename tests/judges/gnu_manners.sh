#!/usr/bin/env bash
# The programs beside GNU tools: the options and sections of each --help, read as
# help2man reads them, are those of its manual page; bash completion, found through
# `complete -p` as bash finds it, offers only files after "--"; and veskadel answers
# --help, --help-all and --version with exit status 0, nothing on standard error and its
# name without its folder, whatever the platform variables say and whether or not a
# display can be reached.
# Usage: gnu_manners.sh SOURCE-FOLDER VESKADEL-CLI [VESKADEL]
set -euo pipefail
root=$1
cli=$(realpath "$2")
window=${3:+$(realpath "$3")}
command -v man > /dev/null || { echo "SKIP: man is not installed (Debian package man-db)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The options as help2man finds them in --help: lines that start with blanks and an
# option, each spelling on its own line with its value's name; and as the manual's
# OPTIONS section names them (.TP items, rendered).
help_options() {
    grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | tr ',' '\n' | sed -E 's/^ +//; s/ +$//' |
        grep -E '^-' | sed -E 's/[= ].*$//' | sort -u
}
manual_options() {
    MANWIDTH=200 man -l "$1" 2> /dev/null | sed -n '/^OPTIONS/,/^[A-Z]/p' | grep -E '^ {7}-' |
        sed -E 's/^ +//' | tr ',' '\n' | sed -E 's/^ +//; s/[= ].*$//' | grep -E '^-' | grep -vx -- '--' |
        sort -u
}
compare_options() { # name help-text manual
    local from_help from_manual
    from_help=$(help_options <<< "$2")
    from_manual=$(manual_options "$3")
    [ -n "$from_help" ] || fail "$1 --help lists no options"
    if [ "$from_help" != "$from_manual" ]; then
        fail "$1: --help and the manual list other options"
        diff <(echo "$from_help") <(echo "$from_manual") | sed 's/^/    /' || true
    else
        echo "$1: --help and the manual list the same $(wc -l <<< "$from_help") options"
    fi
}

help=$(LC_ALL=C "$cli" --help)
compare_options veskadel-cli "$help" "$root/data/veskadel-cli.1"
# Both say where settings come from, the exit statuses of both modes, and the manual.
manual=$(MANWIDTH=200 man -l "$root/data/veskadel-cli.1" 2> /dev/null)
grep -q '^Exit status:$' <<< "$help" || fail "veskadel-cli --help has no 'Exit status:' section"
for code in 0 1 2; do
    grep -qE "^ +$code +.*--check" <<< "$help" || fail "veskadel-cli --help: exit status $code lacks --check's meaning"
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<< "$manual" | grep -qE "^ +$code +" ||
        fail "the manual lacks exit status $code"
done
grep -q 'man veskadel-cli' <<< "$help" || fail "veskadel-cli --help names no manual"
for source in '-H and -F' '-s' '-n' 'veskadel.ini'; do
    grep -qF -- "$source" <<< "$(sed -n '/in this order/,/never written/p' <<< "$help")" ||
        fail "veskadel-cli --help does not say where '$source' comes in the order"
done
grep -q 'in this order' <<< "$manual" || fail "the manual does not give the order of the sources"

# Completion as bash finds it once the file is loaded.
completion=$root/data/veskadel-cli.bash
(cd "$work" && touch -- -odd.txt plain.txt && bash -c '
    source "$1"
    read -r -a registered < <(complete -p veskadel-cli)
    [ "${registered[1]}" = -F ] || { echo "FAIL: complete -p: ${registered[*]}"; exit 1; }
    function=${registered[2]}
    offered() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); "$function"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; }
    bad=0
    check() { local want=$1; shift; local got; got=$(offered "$@")
        [ "$got" = "$want" ] || { echo "FAIL: completing \"$*\": \"$got\", not \"$want\""; bad=1; }; }
    check "-odd.txt " veskadel-cli -- -
    check "-odd.txt " veskadel-cli nav.txt -- -o
    check "-odd.txt plain.txt " veskadel-cli -n -- ""
    check "--verbose --version " veskadel-cli --ver
    check "--verbose --version " veskadel-cli -t -- --ver
    check "--verbose --version " veskadel-cli --target = -- --ver
    [ "$(compgen -W "$(offered veskadel-cli -)" -- --no)" = --no-settings ] ||
        { echo "FAIL: compgen finds no --no-settings among the options offered"; bad=1; }
    exit $bad' _ "$completion") || status=1
echo "completion: options before '--', files after it"

if [ -n "$window" ]; then
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LC_ALL=C "$window" --help)
    compare_options veskadel "$help" "$root/data/veskadel.1"
    mkdir "$work/bin"
    ln -s "$window" "$work/bin/veskadel"
    # Every combination of what the platform variables can say, with a display that is
    # gone and none at all.
    for platform in '' xcb wayland offscreen minimal bogus; do
        for display in '' ':987' "$work/gone"; do
            for runtime in '' "$work"; do
                for ask in --help --help-all -V; do
                    vars=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM)
                    [ -z "$platform" ] || vars+=("QT_QPA_PLATFORM=$platform")
                    [ -z "$display" ] || vars+=("DISPLAY=$display" "WAYLAND_DISPLAY=$display")
                    [ -z "$runtime" ] || vars+=("XDG_RUNTIME_DIR=$runtime")
                    code=0
                    (cd "$work" && timeout 20 env "${vars[@]}" LC_ALL=C bin/veskadel "$ask" \
                        > "$work/out" 2> "$work/err") || code=$?
                    said="$ask with QT_QPA_PLATFORM='$platform' DISPLAY='$display' XDG_RUNTIME_DIR='$runtime'"
                    [ "$code" -eq 0 ] || fail "$said: exit status $code"
                    [ -s "$work/out" ] || fail "$said printed nothing"
                    [ ! -s "$work/err" ] || fail "$said wrote on standard error: $(head -c 200 "$work/err")"
                    case $ask in
                    --help*) head -n 1 "$work/out" | grep -q '^Usage: veskadel ' ||
                        fail "$said: usage line '$(head -n 1 "$work/out")'" ;;
                    *) grep -qx 'veskadel [0-9.]*' "$work/out" || fail "$said: '$(cat "$work/out")'" ;;
                    esac
                done
            done
        done
    done
    echo "veskadel: --help, --help-all and --version answer under 108 set-ups of the platform variables"
fi
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
