#!/usr/bin/env python3
"""Opening a file of 10^7 values, Kernova against data.table's fread and pandas.read_csv, in one run.

Kernova's figures come from kernova_bench: own_samples_load/10000000 (the file
loaded on an offscreen window, the median of five repetitions, with the bench
process's peak resident memory) and load_process/10000000 (the whole
`kernova --render OUT --derived density FILE` process, the median of five,
with that process's own peak resident memory). pandas.read_csv reads the same
file, written by the bench itself, in a fresh Python process each time: the
best of three, and the largest peak resident memory of those processes (the
interpreter and pandas included, as Kernova's include the program's).
R's data.table::fread reads it in R's own process, three times, on every
core this process may use (setDTthreads(0) within its affinity): the best of
the three, timed inside R, as own_samples_load is timed inside the bench.

Each figure is printed with its target and whether it is met, then the ratio
of pandas' time to each of Kernova's.

Usage: compare_load.py [path/to/kernova_bench] [--file FILE]
FILE, if given, is the file of 10^7 values: made there if missing, else reused."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

COUNT = 10_000_000
LOAD = f"own_samples_load/{COUNT}"
PROCESS = f"load_process/{COUNT}"
PANDAS_RUNS = 3

# A fresh interpreter reads the file once and says how long that took and
# how much memory its process held at most (ru_maxrss, in KiB on Linux).
PANDAS_READ = """
import resource, sys, time
import pandas
start = time.perf_counter()
frame = pandas.read_csv(sys.argv[1])
seconds = time.perf_counter() - start
assert frame.shape == ({count}, 1), frame.shape
print(seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)
""".format(count=COUNT)


def kernova(bench):
    """Median real time (ms) and peak resident memory (MB) of each benchmark."""
    out = subprocess.run(
        # Five repetitions, as load_process has: one alone would be the first
        # load of the process, on memory the system has yet to give it.
        [bench, f"--benchmark_filter=^({LOAD}|{PROCESS})(/|$)", "--benchmark_repetitions=5",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            sys.exit(f"{b['run_name']}: {b.get('error_message')}")
        runs.setdefault(b["run_name"], []).append(b)
    figures = {}
    for name in (LOAD, PROCESS):
        found = [runs[r] for r in runs if r == name or r.startswith(name + "/")]
        if not found:
            sys.exit(f"kernova_bench did not run {name}")
        found = found[0]
        figures[name] = (statistics.median(b["real_time"] for b in found),
                         max(b["peak_resident_MB"] for b in found))
    return figures


# fread's figure is timed in R, on the cores taskset leaves this process.
FREAD_READ = """
suppressMessages(library(data.table))
setDTthreads(0)
path <- commandArgs(trailingOnly = TRUE)[1]
best <- Inf
for (i in 1:{runs}) {{
    start <- proc.time()[["elapsed"]]
    frame <- fread(path, showProgress = FALSE)
    best <- min(best, proc.time()[["elapsed"]] - start)
}}
stopifnot(nrow(frame) == {count}, ncol(frame) == 1)
cat(best, getDTthreads(), "\\n")
""".format(runs=PANDAS_RUNS, count=COUNT)


def fread_read(path):
    """Best time (ms) of fread's reads in one R process, and the threads it took."""
    out = subprocess.run(["Rscript", "-e", FREAD_READ, path],
                         check=True, capture_output=True, text=True).stdout
    seconds, threads = out.split()
    return float(seconds) * 1000, int(threads)


def pandas_read(path):
    """Best time (ms) of PANDAS_RUNS reads, and the largest peak memory (MB)."""
    times, peaks = [], []
    for _ in range(PANDAS_RUNS):
        out = subprocess.run([sys.executable, "-c", PANDAS_READ, path],
                             check=True, capture_output=True, text=True).stdout
        seconds, peak = map(float, out.split())
        times.append(seconds * 1000)
        peaks.append(peak)
    return min(times), max(peaks)


def load_average():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench", nargs="?", default="build/release/bench/kernova_bench")
    parser.add_argument("--file", help="the file of 10^7 values: made if missing, else reused")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        path = args.file or os.path.join(folder, f"samples-{COUNT}.csv")
        if not os.path.exists(path):
            subprocess.run([args.bench, f"--write-samples={COUNT},{path}"], check=True)
        print(f"load average before: {load_average()}")
        ours = kernova(args.bench)
        pandas_ms, pandas_mb = pandas_read(path)
        fread_ms, fread_threads = fread_read(path)
        print(f"load average after:  {load_average()}")

    load_ms, load_mb = ours[LOAD]
    process_ms, process_mb = ours[PROCESS]
    rows = [
        (f"{LOAD} time", load_ms, "ms", "<=", 300),
        (f"{LOAD} peak memory", load_mb, "MB", "<=", 200),
        (f"{PROCESS} time", process_ms, "ms", "<=", 500),
        (f"{PROCESS} peak memory", process_mb, "MB", "<=", 200),
        (f"pandas.read_csv / {LOAD}", pandas_ms / load_ms, "x", ">=", 4),
        (f"pandas.read_csv / {PROCESS}", pandas_ms / process_ms, "x", ">=", 4),
        (f"data.table::fread / {LOAD}", fread_ms / load_ms, "x", ">=", 1),
    ]
    print(f"\npandas.read_csv, same file: {pandas_ms:.0f} ms (best of {PANDAS_RUNS}), "
          f"peak memory {pandas_mb:.0f} MB")
    print(f"data.table::fread, same file, in R: {fread_ms:.0f} ms (best of {PANDAS_RUNS}), "
          f"{fread_threads} threads")
    print(f"\n{'figure':48s} {'value':>10s}  {'target':>10s}")
    for name, value, unit, sense, target in rows:
        met = value <= target if sense == "<=" else value >= target
        print(f"{name:48s} {value:8.1f} {unit:2s} {sense} {target:4d} {unit:2s}  "
              f"{'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
