#!/usr/bin/env python3
"""Times kernel_sums/10000/100 and scipy.stats.gaussian_kde side by side: the
same 10 000 samples with their reflections at 0 and 1, the same 532 columns,
the same bandwidth (spread 100 of 532). Prints both medians and the ratio.

Usage: compare_kde.py path/to/kernova_bench"""
import json
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.stats import gaussian_kde

REPETITIONS = 9


def kernova_median_ms(bench):
    out = subprocess.run(
        [bench, "--benchmark_filter=^kernel_sums/10000/100/",
         f"--benchmark_repetitions={REPETITIONS}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(b["real_time"] for b in runs)


def scipy_median_ms(samples):
    sigma = 100 / 532
    points = np.concatenate([samples, -samples, 2 - samples])
    kde = gaussian_kde(points, bw_method=sigma / points.std(ddof=1))
    columns = np.arange(532) / 531
    kde(columns)  # once untimed, as the benchmark warms up too
    times = []
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        kde(columns)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def main():
    bench = sys.argv[1]
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as f:
        subprocess.run([bench, f"--dump-samples={f.name}"], check=True)
        samples = np.loadtxt(f.name)
    assert samples.shape == (10000,), samples.shape
    ours = kernova_median_ms(bench)
    theirs = scipy_median_ms(samples)
    print(f"kernel sums, 10000 samples, spread 100: {ours:8.2f} ms (median of {REPETITIONS})")
    print(f"scipy.stats.gaussian_kde, same data:     {theirs:8.2f} ms (median of {REPETITIONS})")
    print(f"ratio: {theirs / ours:.1f} x faster")


if __name__ == "__main__":
    main()
