#!/usr/bin/env python3
"""Times `cat DATA > OUT`, the floor program and one or more converters on the same data
file in alternated runs (each in a new order), and reports each converter against cat and
against the floor as the median of the ratios taken run by run, so that a drift of the
machine's speed cancels out.

python3 measure.py DATA HEADER FOOTER WORKDIR RUNS FLOOR NAME=CLI [NAME=CLI ...]

Every command runs through sh -c and GNU time, so all pay for the shell and for
replacing the output left by the previous run; with FRESH=1 in the environment the
outputs are removed before each run, outside the timing, and with NULL=1 every command
writes to /dev/null. CPUS=LIST (as taskset takes it, such as 0) runs the commands on those
processors only. Prints each run, then the medians with the data's bytes per second, the
median processor times, the paired ratios and each converter's peak resident memory.
"""
import os
import random
import statistics
import subprocess
import sys
import time


def timed(argv, rss_file, output):
    if os.environ.get("FRESH") == "1" and output != os.devnull and os.path.exists(output):
        os.remove(output)
        os.sync()
    start = time.perf_counter()
    if subprocess.run(argv).returncode != 0:
        sys.exit(f"failed: {argv}")
    elapsed = time.perf_counter() - start
    with open(rss_file) as f:
        user, system, peak = f.read().split()[-3:]
        return elapsed, float(user) + float(system), int(peak)  # s, s, KiB


def main():
    data, header, footer, work, runs, floor = sys.argv[1:7]
    converters = [arg.split("=", 1) for arg in sys.argv[7:]]
    rss_file = os.path.join(work, "rss")
    # GNU time reports the peak memory of the command alone; every command runs under it.
    measure = ["/usr/bin/time", "-f", "%U %S %M", "-o", rss_file]
    if os.environ.get("CPUS"):
        measure = ["taskset", "-c", os.environ["CPUS"], *measure]
    to_null = os.environ.get("NULL") == "1"

    def output(name):
        return os.devnull if to_null else os.path.join(work, name + ".out")

    commands = {
        "cat": (["sh", "-c", 'exec "$@" > "$0"', output("cat"), *measure, "cat", data],
                output("cat")),
        "floor": (["sh", "-c", 'exec "$@"', "sh", *measure, floor, data, output("floor")],
                  output("floor")),
    }
    for name, cli in converters:
        out = output(name)
        commands[name] = (["sh", "-c", 'exec "$@"', "sh", *measure, cli, "--header", header,
                           "--footer", footer, data, out], out)
    for argv, out in commands.values():
        timed(argv, rss_file, out)  # warm the page cache and leave an output to replace
    times = {name: [] for name in commands}
    cpus = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    # Each run takes the commands in a new order, the same on every measurement: after a
    # large output is written, whatever comes next pays for part of the system's work on
    # it, so no command may always follow the same other.
    order = random.Random(1)
    for i in range(int(runs)):
        names = list(commands)
        order.shuffle(names)
        for name in names:
            argv, out = commands[name]
            elapsed, cpu, peak = timed(argv, rss_file, out)
            times[name].append(elapsed)
            cpus[name].append(cpu)
            peaks[name].append(peak)
        print(f"run {i + 1}: " + ", ".join(f"{n} {t[-1]:.3f} s" for n, t in times.items()))
    size = os.path.getsize(data) / 1e6
    print(f"data: {size:.0f} MB, {runs} alternated runs")
    print("medians: " + ", ".join(f"{n} {statistics.median(t):.3f} s "
                                  f"({size / 1000 / statistics.median(t):.2f} GB/s)"
                                  for n, t in times.items()))
    # Processor time (user and system, all threads) depends less on what else the
    # machine runs than wall time does.
    print("processor time medians: " + ", ".join(f"{n} {statistics.median(t):.3f} s"
                                                 for n, t in cpus.items()))
    print("spread (min-max): " + ", ".join(f"{n} {min(t):.3f}-{max(t):.3f} s"
                                           for n, t in times.items()))
    for name, _ in converters:
        to_cat = statistics.median(v / c for v, c in zip(times[name], times["cat"]))
        to_floor = statistics.median(v / f for v, f in zip(times[name], times["floor"]))
        print(f"{name}: {to_floor:.2f}x the floor, {to_cat:.2f}x cat (paired medians), "
              f"peak memory {max(peaks[name]) / 1024:.1f} MB")


main()
