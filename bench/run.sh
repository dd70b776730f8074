#!/usr/bin/env bash
# Measures veskadel-cli against `cat DATA > OUT` and against the floor (bench/floor.cpp:
# the converter's own file handling through the library, with no conversion) on a
# generated data file (100 MB unless SIZE_MB says otherwise, 1000 for 1 GB) in RUNS
# alternated runs (default 9), prints the median wall times, the ratios paired run by run
# and the peak memory, then runs the Google Benchmark of the converter and the splitter.
# FRESH=1 removes the outputs before each run, NULL=1 writes them all to /dev/null, and
# CPUS=0 keeps the commands on one processor (see measure.py).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
ensure_packages cmake g++ make libbenchmark-dev python3 time
root="$TARVANEL_ROOT"
cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=OFF \
    -DTARVANEL_BUILD_BENCH=ON > /dev/null
cmake --build "$root/build/bench" -j "$(nproc)" > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_data.py" "$work/data.txt" "${SIZE_MB:-100}"
printf '<HTML><BODY>\n' > "$work/h.txt"
printf '</BODY></HTML>\n' > "$work/f.txt"
python3 "$root/bench/measure.py" "$work/data.txt" "$work/h.txt" "$work/f.txt" "$work" \
    "${RUNS:-9}" "$root/build/bench/bin/floor" veskadel-cli="$root/build/bench/bin/veskadel-cli"
"$root/build/bench/bin/converter_bench" --benchmark_min_time=0.2
