#!/usr/bin/env bash
# Measures veskadel-cli against cat on a generated 100 MB data file, in alternated runs,
# and prints the median wall times, their ratio and the converter's peak memory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=OFF \
    -DTARVANEL_BUILD_BENCH=ON > /dev/null
cmake --build "$root/build/bench" -j "$(nproc)" > /dev/null
cli="$root/build/bench/cli/veskadel-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_data.py" "$work/data.txt" "${SIZE_MB:-100}"
printf '<HTML><BODY>\n' > "$work/h.txt"
printf '</BODY></HTML>\n' > "$work/f.txt"
runs=${RUNS:-7}
: > "$work/cat.times"; : > "$work/cli.times"; : > "$work/cli.rss"
for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e' -o "$work/t" cat "$work/data.txt" > "$work/cat.out"
    cat "$work/t" >> "$work/cat.times"
    /usr/bin/time -f '%e %M' -o "$work/t" "$cli" --header "$work/h.txt" --footer "$work/f.txt" \
        "$work/data.txt" "$work/cli.out"
    cut -d' ' -f1 "$work/t" >> "$work/cli.times"
    cut -d' ' -f2 "$work/t" >> "$work/cli.rss"
done
median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
c=$(median "$work/cat.times"); v=$(median "$work/cli.times"); m=$(median "$work/cli.rss")
echo "data: $(du -m "$work/data.txt" | cut -f1) MB, $runs alternated runs"
echo "cat: ${c}s  veskadel-cli: ${v}s  ratio: $(awk -v a="$v" -v b="$c" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
echo "veskadel-cli peak resident memory: $((m / 1024)) MB"
"$root/build/bench/bench/converter_bench" --benchmark_min_time=0.2
