#!/usr/bin/env bash
# Peak memory of veskadel-cli for inputs of awkward shape, measured with GNU time:
# one data line of LINE_MB (256) MB, from a file and through a pipe, as many bytes without
# a line break, a header file of HEADER_MB (100) MB, a header of
# 50 million empty lines, FINDINGS (2 million) --check findings, and --check of the long
# line.
# bash bench/memory.sh [CLI]   (CLI: another build to measure; default: a Release build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
ensure_packages cmake g++ make python3 time
root="$TARVANEL_ROOT"
cli=${1:-}
if [ -z "$cli" ]; then
    cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=OFF \
        > /dev/null
    cmake --build "$root/build/bench" -j "$(nproc)" --target veskadel-cli > /dev/null
    cli="$root/build/bench/bin/veskadel-cli"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "${LINE_MB:-256}" "${HEADER_MB:-100}" "${FINDINGS:-2000000}" <<'PY'
import sys
work, line_mb, header_mb, findings = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(f"{work}/line.txt", "wb") as f:
    f.write(b"<ITEM " + b"x" * (line_mb << 20) + b",|a.html|>\n")
with open(f"{work}/no-break.bin", "wb") as f:
    f.write(bytes(range(1, 256)) * ((line_mb << 20) // 255))
with open(f"{work}/header.txt", "wb") as f:
    row = b"<P>" + b"h" * 76 + b"</P>\n"
    f.write(row * ((header_mb << 20) // len(row)))
with open(f"{work}/empty-lines.txt", "wb") as f:
    f.write(b"\n" * 50_000_000)
with open(f"{work}/findings.txt", "wb") as f:
    f.write(b"stray line\n" * findings)
with open(f"{work}/small.txt", "wb") as f:
    f.write(b"<ITEM Home,|index.html|>\n")
PY
printf '</BODY>\n' > "$work/footer.txt"
measure() {
    local what=$1
    shift
    /usr/bin/time -v -o "$work/time" "$cli" "$@" > /dev/null 2>&1 || true
    printf '%-34s %8.1f MB\n' "$what" "$(awk -F': ' '/Maximum resident/ {print $2 / 1024}' "$work/time")"
}
echo "veskadel-cli peak resident memory:"
measure "a data line of ${LINE_MB:-256} MB" --footer "$work/footer.txt" --header "$work/footer.txt" \
    "$work/line.txt" "$work/out.htm"
measure "the same line through a pipe" --footer "$work/footer.txt" --header "$work/footer.txt" \
    - "$work/out.htm" < <(cat "$work/line.txt")
measure "${LINE_MB:-256} MB without a line break" --footer "$work/footer.txt" \
    --header "$work/footer.txt" "$work/no-break.bin" "$work/out.htm"
measure "a header of ${HEADER_MB:-100} MB" --header "$work/header.txt" --footer "$work/footer.txt" \
    "$work/small.txt" "$work/out.htm"
measure "a header of 50 million empty lines" --header "$work/empty-lines.txt" \
    --footer "$work/footer.txt" "$work/small.txt" "$work/out.htm"
measure "--check with ${FINDINGS:-2000000} findings" --check "$work/findings.txt"
measure "--check of a data line of ${LINE_MB:-256} MB" --check "$work/line.txt"
