#!/usr/bin/env python3
"""Times `cat DATA > OUT` and veskadel-cli on the same data file in alternated runs.

python3 measure.py CLI DATA HEADER FOOTER WORKDIR RUNS

Both commands run through sh -c and GNU time, so both pay for the shell and for
replacing the output file left by the previous run; with FRESH=1 in the environment the
outputs are removed before each run, outside the timing, so neither replaces a file.
CPUS=LIST (as taskset takes it, such as 0) runs both commands on those processors only. Prints each run, then the medians, their ratio and the
converter's peak resident memory.
"""
import os
import statistics
import subprocess
import sys
import time


def timed(argv, rss_file, output):
    if os.environ.get("FRESH") == "1" and os.path.exists(output):
        os.remove(output)
        os.sync()
    start = time.perf_counter()
    if subprocess.run(argv).returncode != 0:
        sys.exit(f"failed: {argv}")
    elapsed = time.perf_counter() - start
    with open(rss_file) as f:
        return elapsed, int(f.read().split()[-1])  # KiB


def main():
    cli, data, header, footer, work, runs = sys.argv[1:7]
    cat_out = os.path.join(work, "cat.out")
    cli_out = os.path.join(work, "cli.out")
    rss_file = os.path.join(work, "rss")
    # GNU time reports the peak memory of the command alone; both commands run under it.
    measure = ["/usr/bin/time", "-f", "%M", "-o", rss_file]
    if os.environ.get("CPUS"):
        measure = ["taskset", "-c", os.environ["CPUS"], *measure]
    cat = ["sh", "-c", 'exec "$@" > "$0"', cat_out, *measure, "cat", data]
    convert = ["sh", "-c", 'exec "$@"', "sh", *measure, cli, "--header", header,
               "--footer", footer, data, cli_out]
    timed(cat, rss_file, cat_out)  # warm the page cache and leave an output to replace
    timed(convert, rss_file, cli_out)
    cat_times, cli_times, rss = [], [], []
    for i in range(int(runs)):
        cat_times.append(timed(cat, rss_file, cat_out)[0])
        elapsed, peak = timed(convert, rss_file, cli_out)
        cli_times.append(elapsed)
        rss.append(peak)
        print(f"run {i + 1}: cat {cat_times[-1]:.3f} s, veskadel-cli {elapsed:.3f} s")
    c, v = statistics.median(cat_times), statistics.median(cli_times)
    size = os.path.getsize(data) / 1e6
    print(f"data: {size:.0f} MB, {runs} alternated runs")
    print(f"median cat: {c:.3f} s  median veskadel-cli: {v:.3f} s  ratio: {v / c:.2f}")
    print(f"veskadel-cli peak resident memory: {statistics.median(rss) / 1024:.1f} MB")


main()
