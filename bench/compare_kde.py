#!/usr/bin/env python3
"""Kernova's kernel sums side by side with other libraries' kernel density
estimates, on the same samples with their reflections at 0 and 1, the same
532 columns and the same bandwidth.

First the kernel sums of a run of 10 000 samples at spread 100 against
scipy.stats.gaussian_kde. Then own samples of 10^4, 10^6 and 10^7 values at
spread 10: Kernova's display of all five curves through its handler against
the density alone from scipy's gaussian_kde, statsmodels' KDEUnivariate with
fft=True and scikit-learn's KernelDensity, each with the largest deviation of
its density sum from the literal windowed sum, relative to the largest sum.
The libraries are timed on all columns, once from 10^6 on; scipy and
scikit-learn, which take many seconds there, are left out at 10^7. At 10^6
and 10^7 the deviations are taken at every seventh column.

Usage: compare_kde.py path/to/kernova_bench"""
import json
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.stats import gaussian_kde
from sklearn.neighbors import KernelDensity
from statsmodels.nonparametric.kde import KDEUnivariate

REPETITIONS = 9
COLUMNS = np.arange(532) / 531
CUTOFF = np.sqrt(2 * np.log(1e9))  # the window's half-width, in spreads


def kernova_median_ms(bench, name, repetitions=REPETITIONS):
    out = subprocess.run(
        [bench, f"--benchmark_filter=^{name}/", f"--benchmark_repetitions={repetitions}",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return statistics.median(b["real_time"] for b in runs)


def median_ms(run, repetitions):
    """The median time of run(), and what it gave; warmed up once where it is
    timed more than once, as the benchmarks warm up too."""
    if repetitions > 1:
        run()
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        result = run()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), result


def reflected(samples):
    return np.concatenate([samples, -samples, 2 - samples])


def run_against_scipy(bench):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as f:
        subprocess.run([bench, f"--dump-samples={f.name}"], check=True)
        samples = np.loadtxt(f.name)
    assert samples.shape == (10000,), samples.shape
    sigma = 100 / 532
    points = reflected(samples)
    kde = gaussian_kde(points, bw_method=sigma / points.std(ddof=1))
    ours = kernova_median_ms(bench, "kernel_sums/10000/100")
    theirs, _ = median_ms(lambda: kde(COLUMNS), REPETITIONS)
    print(f"kernel sums, 10000 samples, spread 100: {ours:8.2f} ms (median of {REPETITIONS})")
    print(f"scipy.stats.gaussian_kde, same data:     {theirs:8.2f} ms (median of {REPETITIONS})")
    print(f"ratio: {theirs / ours:.1f} x faster")


def literal_sums(points, sigma, columns):
    """The window's sum of exp(-u^2 / 2), u = (x - h) / sigma, over |x - h| <= c sigma."""
    points = np.sort(points)
    sums = []
    for h in columns:
        low, high = np.searchsorted(points, [h - CUTOFF * sigma, h + CUTOFF * sigma])
        u = (points[low:high] - h) / sigma
        sums.append(np.exp(-u * u / 2).sum())
    return np.array(sums)


def own_samples(bench, count, spread=10):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as f:
        subprocess.run([bench, f"--dump-own-sums={count},{spread},{f.name}"], check=True)
        numbers = np.loadtxt(f.name)
    n = int(numbers[0])
    samples, ours = numbers[1:n + 1], numbers[n + 1:]
    sigma = spread / 532
    points = reflected(samples)
    checked = slice(None, None, 1 if count <= 10_000 else 7)
    exact = literal_sums(points, sigma, COLUMNS[checked])
    scale = len(points) * sigma * np.sqrt(2 * np.pi)  # a density times this is a sum

    def deviation(sums):
        return np.max(np.abs(sums[checked] - exact)) / np.max(exact)

    rows = [("Kernova, all five curves",
             kernova_median_ms(bench, f"own_samples_display/{count}/{spread}", 5), ours)]
    repetitions = 5 if count <= 10_000 else 1

    def statsmodels_sums():
        kde = KDEUnivariate(points)
        kde.fit(kernel="gau", bw=sigma, fft=True, gridsize=2**16)
        return np.interp(COLUMNS, kde.support, kde.density) * scale

    rows.append(("statsmodels KDEUnivariate, fft", *median_ms(statsmodels_sums, repetitions)))
    if count <= 1_000_000:
        scipy_kde = gaussian_kde(points, bw_method=sigma / points.std(ddof=1))
        rows.append(("scipy gaussian_kde",
                     *median_ms(lambda: scipy_kde(COLUMNS) * scale, repetitions)))
        tree = KernelDensity(kernel="gaussian", bandwidth=sigma).fit(points[:, None])
        rows.append(("scikit-learn KernelDensity",
                     *median_ms(lambda: np.exp(tree.score_samples(COLUMNS[:, None])) * scale,
                                repetitions)))
    print(f"\n{count} own samples, spread {spread}:")
    for name, ms, sums in rows:
        print(f"  {name:32s} {ms:10.2f} ms   largest deviation {deviation(sums):.1e}")


def main():
    bench = sys.argv[1]
    run_against_scipy(bench)
    for count in (10_000, 1_000_000, 10_000_000):
        own_samples(bench, count)


if __name__ == "__main__":
    main()
