"""What compare_kde.py and compare_r.py share: the direct sum every estimate
is held to, Kernova's density read from `kernova --render --data`, and the
largest deviation of a density from the direct sum."""
import csv
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np

CHUNK = 1 << 18  # samples summed at once: a few MB per thread


def fail(message):
    sys.exit(f"{os.path.basename(sys.argv[0])}: {message}")


def run(command):
    """Runs the command and returns its standard output; a failure ends the
    script with the command and its standard error."""
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{' '.join(command)} exited with status {done.returncode}:\n{done.stderr.strip()}")
    return done.stdout


def write_values(path, values):
    """One value a line, each the shortest text that reads back to it."""
    with open(path, "w") as out:
        out.write("\n".join(map(repr, values.tolist())) + "\n")


def direct_density(samples, sigma, points):
    """The Gaussian kernel density at each point, sum of exp(-u^2 / 2) with
    u = (y - x) / sigma over every sample y, no cut-off, over n sigma sqrt(2 pi).
    float64, numpy's pairwise summation within each chunk of samples and over
    the chunks' sums. The points are shared out over threads: numpy lets go
    of the interpreter's lock while it computes."""
    chunks = [samples[i:i + CHUNK] for i in range(0, len(samples), CHUNK)]

    def at(x):
        sums = []
        for chunk in chunks:
            u = (chunk - x) / sigma
            sums.append(np.sum(np.exp(-0.5 * u * u)))
        return np.sum(sums)

    with ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        sums = np.fromiter(pool.map(at, points), float, len(points))
    return sums / (len(samples) * sigma * np.sqrt(2 * np.pi))


def deviation(density, exact):
    """The largest deviation from the direct sum, relative to its largest value."""
    return np.max(np.abs(density - exact)) / np.max(np.abs(exact))


def grid(samples, sigma, points):
    """The default range of the curves: 3 sigma beyond the extreme samples."""
    return np.linspace(samples.min() - 3 * sigma, samples.max() + 3 * sigma, points)


def kernova_density(kernova, file, bandwidth, points, out, extra=(), unit="units"):
    """Runs `kernova --render OUT.png --data OUT.csv` on the file and returns
    its line `spread ...`, and the x and density columns of its data,
    checked for the heading, the number of rows and a value in every cell."""
    png, data = out + ".png", out + ".csv"
    out = run([kernova, "--render", png, "--data", data, "--bandwidth", bandwidth,
               "--points", str(points), *extra, file])
    spread = [line for line in out.splitlines() if line.startswith("spread ")]
    if len(spread) != 1:
        fail(f"kernova printed no one line `spread ...` for {file}; it printed:\n{out}")
    with open(data, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    heading = ["x", f"density (1/{unit})"]
    if not rows or rows[0] != heading:
        fail(f"{data}: the heading is {rows[:1]}, not {heading}")
    if len(rows) != points + 1:
        fail(f"{data}: {len(rows) - 1} rows, not {points}")
    for row in rows[1:]:
        if len(row) != 2 or "" in row:
            fail(f"{data}: no density in the row {row}")
    x, density = np.array(rows[1:], dtype=float).T
    return spread[0], x, density


def parse_spread(line, rule=None):
    """S and H of `spread S (RULE H)`, or S of `spread S` when rule is None."""
    pattern = r"spread (\S+)" + (rf" \({re.escape(rule)}\b.*?(\S+)\)" if rule else "")
    found = re.fullmatch(pattern, line)
    if not found:
        fail(f"kernova's line {line!r} is not `spread S" + (f" ({rule} H)`" if rule else "`"))
    try:
        return tuple(float(g) for g in found.groups())
    except ValueError:
        fail(f"kernova's line {line!r} does not give a number")


def exact_at_kernova(samples, sigma, ours, x, exact):
    """The direct sum at Kernova's own x: the one at ours where they are the
    same points, else summed again there (x a rounding away from ours can
    move a density of a narrow spread by more than 1e-10)."""
    if np.array_equal(x, ours):
        return exact
    span = ours[-1] - ours[0]
    if np.max(np.abs(x - ours)) > 1e-9 * span:
        fail(f"kernova's x runs from {x[0]!r} to {x[-1]!r}, not on the grid from "
             f"{ours[0]!r} to {ours[-1]!r}")
    return direct_density(samples, sigma, x)
