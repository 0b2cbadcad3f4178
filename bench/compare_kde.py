#!/usr/bin/env python3
"""Kernova's kernel sums and estimates side by side with other programs'
kernel density estimates, timed, and each density held to the direct sum.

First the kernel sums of a run of 10 000 samples at spread 100 against
scipy.stats.gaussian_kde, on the samples with their reflections at 0 and 1.

Then the estimate of a user's samples, N = 10^4, 10^6 and 10^7 of them, at
three spreads sigma: 1e-5 of the samples' range (tiny), Sheather-Jones'
bandwidth (sj) and a tenth of the range (tenth), all on the same 2000 points
from min - 3 sigma to max + 3 sigma, no boundary:
- Kernova: the median time of kernova_bench's estimate/N/SPREAD (all five
  curves), its density from `kernova --render --data --bandwidth SIGMA
  --points 2000 --derived density`;
- scipy.stats.gaussian_kde, an exact direct sum, at 10^4 only (its time
  grows as samples times points: 20 s a call at 10^6 here);
- statsmodels' KDEUnivariate with fft=True, gridsize 2000 (it takes 2048)
  and cut 3, so its grid spans ours, linearly interpolated to our points,
  which it cannot evaluate at directly with the FFT;
- R's density(x, bw = sigma, n = 2000, from =, to =) through Rscript, timed
  inside R around density() alone with the data loaded (each repetition
  calls it as often as takes a tenth of a second, system.time's resolution
  being a millisecond).
The peers' times are medians of five, after one call to warm up. Each
density's largest deviation from the direct sum (numpy, float64, pairwise
summation over all samples, no cut-off) is relative to the direct sum's
largest value, at every point, and at 10^7 samples at every 20th point
(100 of them), for the direct sum to take well under a minute.

Usage: compare_kde.py path/to/kernova_bench path/to/kernova
       compare_kde.py --no-kernova
With --no-kernova only the peers run, on stand-in samples drawn as the
bench's files are (every other value uniform on [3, 21], the rest normal
about 12 with spread 2, clamped to [3, 21]) and R's bw.SJ for sj."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.stats import gaussian_kde
from statsmodels.nonparametric.kde import KDEUnivariate

from kde_reference import (deviation, direct_density, exact_at_kernova, fail, grid,
                           kernova_density, parse_spread, run, write_values)

REPETITIONS = 9
COLUMNS = np.arange(532) / 531

COUNTS = (10_000, 1_000_000, 10_000_000)
SPREADS = ("tiny", "sj", "tenth")
POINTS = 2000
PEER_REPETITIONS = 5
EXACT_LIMIT = 100_000  # scipy's direct sum beyond this takes minutes
STEP_ABOVE = {10_000_000: 20}  # the direct sum at every 20th point there
CLOSER = 1e4  # how much closer than the binned FFT estimates Kernova is to be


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


def estimate_times(bench):
    """The median real time (ms) of every estimate/N/SPREAD benchmark."""
    out = run([bench, "--benchmark_filter=^estimate/", "--benchmark_repetitions=5",
               "--benchmark_format=json"])
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}
    if not out.strip():  # what it prints when no benchmark matches
        fail(f"{bench} has no estimate/ benchmarks")
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            fail(f"{b['run_name']}: {b.get('error_message')}")
        runs.setdefault(b["run_name"], []).append(b["real_time"] * scale[b["time_unit"]])
    times = {}
    for n in COUNTS:
        for spread in SPREADS:
            name = f"estimate/{n}/{spread}"
            found = [t for r, t in runs.items() if r == name or r.startswith(name + "/")]
            if not found:
                fail(f"kernova_bench ran no {name} (it ran: {', '.join(runs) or 'nothing'})")
            times[n, spread] = statistics.median(found[0])
    return times


def kernova_samples(bench, n, path):
    """The bench's N samples, written to path, and its three spreads."""
    run([bench, f"--dump-estimate-samples={n}:{path}"])
    samples = np.loadtxt(path, ndmin=1)
    if samples.shape != (n,):
        fail(f"kernova_bench wrote {samples.size} samples to {path}, not {n}")
    spreads = {}
    for line in run([bench, f"--print-estimate-spreads={n}"]).splitlines():
        name, _, value = line.partition(" ")
        if name in SPREADS:
            spreads[name] = float(value)
    if sorted(spreads) != sorted(SPREADS):
        fail(f"kernova_bench --print-estimate-spreads={n} gave {spreads}, not {SPREADS}")
    return samples, {name: spreads[name] for name in SPREADS}


def stand_in_samples(n, path):
    rng = np.random.default_rng(n)
    samples = rng.uniform(3, 21, n)
    samples[1::2] = np.clip(rng.normal(12, 2, n // 2), 3, 21)
    write_values(path, samples)
    width = samples.max() - samples.min()
    sj = float(run(["Rscript", "-e", 'cat(sprintf("%.17g", bw.SJ(scan(commandArgs(TRUE), '
                    'quiet = TRUE))))', path]))
    return samples, {"tiny": 1e-5 * width, "sj": sj, "tenth": width / 10}


# R's density() at each spread, its time in R alone (a median over
# repetitions of as many calls as last a tenth of a second) on standard
# output, its x and density into a file per spread.
R_DENSITY = """
args <- commandArgs(TRUE)
x <- scan(args[1], quiet = TRUE)
repetitions <- as.integer(args[2])
for (a in strsplit(args[-(1:2)], ",")) {
  sigma <- as.numeric(a[2]); from <- as.numeric(a[3]); to <- as.numeric(a[4])
  estimate <- function() density(x, bw = sigma, n = 2000, from = from, to = to)
  d <- estimate()
  calls <- 1
  while (system.time(for (i in seq_len(calls)) estimate())[["elapsed"]] < 0.1)
    calls <- 2 * calls
  elapsed <- replicate(repetitions,
                       system.time(for (i in seq_len(calls)) estimate())[["elapsed"]])
  writeLines(sprintf("%.17g %.17g", d$x, d$y), a[5])
  cat(a[1], sprintf("%.17g", median(elapsed) / calls * 1000), "\\n")
}
"""


def r_densities(path, samples, spreads, folder):
    """R's time (ms) and density on our grid at each spread."""
    jobs = {}
    for name, sigma in spreads.items():
        ours = grid(samples, sigma, POINTS)
        jobs[name] = (ours, os.path.join(folder, f"r-{name}.txt"))
    out = run(["Rscript", "-e", R_DENSITY, path, str(PEER_REPETITIONS),
               *(f"{name},{spreads[name]!r},{ours[0]!r},{ours[-1]!r},{file}"
                 for name, (ours, file) in jobs.items())])
    times = dict((name, float(ms)) for name, ms in (line.split() for line in out.splitlines()))
    results = {}
    for name, (ours, file) in jobs.items():
        x, density = np.loadtxt(file, unpack=True)
        if np.max(np.abs(x - ours)) > 1e-9 * (ours[-1] - ours[0]):
            fail(f"R's density() at {name} is not on our grid")
        results[name] = times[name], density
    return results


def statsmodels_density(samples, sigma, ours):
    kde = KDEUnivariate(samples)
    kde.fit(kernel="gau", bw=sigma, fft=True, gridsize=POINTS, cut=3)
    return np.interp(ours, kde.support, kde.density)


def scipy_density(samples, sigma, ours):
    return gaussian_kde(samples, bw_method=sigma / samples.std(ddof=1))(ours)


def compare_estimates(bench, kernova, folder):
    """One row per method, count and spread: (method, n, spread, sigma, ms, deviation)."""
    times = estimate_times(bench) if kernova else {}
    rows = []
    for n in COUNTS:
        path = os.path.join(folder, f"samples-{n}.txt")
        samples, spreads = (kernova_samples(bench, n, path) if kernova
                            else stand_in_samples(n, path))
        r = r_densities(path, samples, spreads, folder)
        checked = slice(None, None, STEP_ABOVE.get(n, 1))
        print(f"{n} samples, spreads {spreads}", flush=True)
        for spread, sigma in spreads.items():
            ours = grid(samples, sigma, POINTS)
            exact = direct_density(samples, sigma, ours[checked])
            found = []
            if kernova:
                line, x, density = kernova_density(
                    kernova, path, repr(sigma), POINTS,
                    os.path.join(folder, f"kernova-{n}-{spread}"), ("--derived", "density"))
                if parse_spread(line) != (sigma,):
                    fail(f"kernova says {line!r} for --bandwidth {sigma!r}")
                at_x = exact_at_kernova(samples, sigma, ours[checked], x[checked], exact)
                found.append(("Kernova", times[n, spread], deviation(density[checked], at_x)))
            if n <= EXACT_LIMIT:
                ms, density = median_ms(lambda: scipy_density(samples, sigma, ours),
                                        PEER_REPETITIONS)
                found.append(("scipy gaussian_kde", ms, deviation(density[checked], exact)))
            ms, density = median_ms(lambda: statsmodels_density(samples, sigma, ours),
                                    PEER_REPETITIONS)
            found.append(("statsmodels fft", ms, deviation(density[checked], exact)))
            ms, density = r[spread]
            found.append(("R density", ms, deviation(density[checked], exact)))
            rows += [(method, n, spread, sigma, ms, dev) for method, ms, dev in found]
    return rows


def ratio(a, b):
    return a / b if b else float("inf")


def report(rows, kernova):
    ours = {(n, spread): (ms, dev) for method, n, spread, _, ms, dev in rows
            if method == "Kernova"}
    print(f"\n{'method':20s} {'N':>9s} {'spread':6s} {'sigma':>10s} {'time':>12s} "
          f"{'/Kernova':>9s} {'deviation':>10s} {'/Kernova':>9s}")
    faster, closer = [], []
    for method, n, spread, sigma, ms, dev in rows:
        line = f"{method:20s} {n:>9d} {spread:6s} {sigma:10.3g} {ms:9.2f} ms"
        if (n, spread) in ours and method != "Kernova":
            our_ms, our_dev = ours[n, spread]
            faster.append((ratio(ms, our_ms), method, n, spread))
            if method in ("statsmodels fft", "R density"):
                closer.append((ratio(dev, our_dev), method, n, spread))
            line += f" {ratio(ms, our_ms):8.1f}x {dev:10.1e} {ratio(dev, our_dev):8.1e}x"
        else:
            line += f" {'':9s} {dev:10.1e}"
        print(line)
    if not kernova:
        print("\n(--no-kernova: stand-in samples, no Kernova, so no claims judged)")
        return
    print()
    least, *where = min(faster)
    print(f"Kernova faster than each: least {least:.3g}x ({', '.join(map(str, where))}), "
          f"target > 1x  {'met' if least > 1 else 'NOT met'}")
    least, *where = min(closer)
    print(f"at least 10^4 times closer than the FFT and binned ones (statsmodels, R): least "
          f"{least:.3g}x ({', '.join(map(str, where))}), target >= {CLOSER:g}x  "
          f"{'met' if least >= CLOSER else 'NOT met'}")

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench", nargs="?", help="path/to/kernova_bench")
    parser.add_argument("kernova", nargs="?", help="path/to/kernova")
    parser.add_argument("--no-kernova", action="store_true",
                        help="run only the peers, on stand-in samples")
    args = parser.parse_args()
    if not args.no_kernova and not (args.bench and args.kernova):
        parser.error("give path/to/kernova_bench and path/to/kernova, or --no-kernova")
    if not args.no_kernova:
        run_against_scipy(args.bench)
    with tempfile.TemporaryDirectory() as folder:
        rows = compare_estimates(args.bench, None if args.no_kernova else args.kernova, folder)
    report(rows, not args.no_kernova)


if __name__ == "__main__":
    main()
