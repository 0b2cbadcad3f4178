#!/usr/bin/env python3
"""Kernova's density of five real data sets beside R's density(), each held
to the direct sum.

The data are made on this machine from what any Debian machine has:
- nile.txt: R's datasets::Nile, the Nile's annual flow at Aswan, 1871-1970
  (10^8 m^3);
- airquality.csv: R's datasets::airquality, its columns Month, Day and
  `Temp (°F)`, the daily highest temperature at La Guardia, May to
  September 1973, read with --column;
- usr-sizes.txt: the sizes in bytes of the regular files under /usr
  (`find /usr -type f -printf '%s\\n'`), zeros dropped: heavy-tailed;
- word-lengths.txt: the lengths of the words (runs of letters) of every
  file /usr/share/common-licenses/* names, links followed: whole numbers;
- usr-mtimes.txt: 5 * 10^6 modification times (s): those of /usr's regular
  files (`-printf '%T@\\n'`), the first 5 * 10^6 where there are more; where
  there are fewer, all of them and then as many as are missing, each a
  time chosen at random among them plus a normal offset of one day's
  spread, drawn by numpy's default generator started from the count itself,
  so that every run makes the same file.

For each: `kernova --render --data --bandwidth sj --points 512 FILE` (no
support, so no boundary), H from its line `spread S (sj H)`; R's
density(x, bw = H, n = 512, cut = 3), on the same 512 points from
min - 3H to max + 3H; and the direct sum there (numpy, float64, pairwise
summation over all samples, no cut-off). Deviations are the largest over
the points, relative to the direct sum's largest value.

Usage: compare_r.py path/to/kernova [workdir]
       compare_r.py --no-kernova [workdir]
The data files stay in workdir (a new temporary folder if not given), to be
opened in the program afterwards. With --no-kernova only R runs, at R's
own bw.SJ(x)."""
import argparse
import glob
import os
import re
import tempfile

import numpy as np

from kde_reference import (deviation, direct_density, exact_at_kernova, fail, grid,
                           kernova_density, parse_spread, run, write_values)

POINTS = 512
MTIMES = 5_000_000
TOLERANCE = 1e-10

# The flows and the temperature table, as R's datasets hold them.
R_DATASETS = """
cat(sprintf("%.17g", as.numeric(Nile)), sep = "\\n", file = commandArgs(TRUE)[1])
write.table(airquality[c("Month", "Day", "Temp")], commandArgs(TRUE)[2], sep = ",",
            row.names = FALSE, col.names = FALSE)
"""

# density() at the bandwidth given (or R's own bw.SJ): H on standard output,
# the x and density of each point into a file.
R_DENSITY = """
args <- commandArgs(TRUE)  # file, its column (0: a number a line), bandwidth, out
x <- if (args[2] == "0") scan(args[1], quiet = TRUE) else
  read.csv(args[1])[[as.integer(args[2])]]
h <- if (args[3] == "sj") bw.SJ(x) else as.numeric(args[3])
d <- density(x, bw = h, n = 512, cut = 3)
cat(sprintf("%.17g", h), "\\n")
writeLines(sprintf("%.17g %.17g", d$x, d$y), args[4])
"""


def find_usr(what):
    return np.array(run(["find", "/usr", "-type", "f", "-printf", what + "\\n"]).split(),
                    dtype=float)


def make_datasets(folder):
    """Writes the five files; (name, file, its values, R's column, kernova's options, unit)."""
    nile, air = os.path.join(folder, "nile.txt"), os.path.join(folder, "airquality.csv")
    table = os.path.join(folder, "airquality-rows.csv")
    run(["Rscript", "-e", R_DATASETS, nile, table])
    with open(table) as f:
        rows = f.read()
    os.remove(table)
    with open(air, "w", encoding="utf-8") as f:
        f.write("Month,Day,Temp (°F)\n" + rows)
    temperatures = np.array([line.split(",")[2] for line in rows.split()], dtype=float)
    sets = [("Nile flows", nile, np.loadtxt(nile), "0", (), "units"),
            ("airquality Temp", air, temperatures, "3", ("--column", "Temp (°F)"), "°F")]

    sizes = find_usr("%s")
    sizes = sizes[sizes > 0]
    words = []
    for name in sorted(glob.glob("/usr/share/common-licenses/*")):
        if os.path.isfile(name):
            with open(name, encoding="utf-8", errors="replace") as f:
                words += re.findall(r"[^\W\d_]+", f.read())
    lengths = np.array([len(w) for w in words], dtype=float)
    times = find_usr("%T@")
    if len(times) >= MTIMES:
        times, how = times[:MTIMES], "the first 5e6 of /usr's"
    else:
        rng = np.random.default_rng(MTIMES)
        missing = MTIMES - len(times)
        drawn = times[rng.integers(len(times), size=missing)] + rng.normal(0, 86400, missing)
        how = f"/usr's {len(times)} and {missing} drawn about them"
        times = np.concatenate([times, drawn])
    for name, file, values in (("/usr file sizes", "usr-sizes.txt", sizes.astype(int)),
                               ("licence word lengths", "word-lengths.txt",
                                lengths.astype(int)),
                               (f"mtimes ({how})", "usr-mtimes.txt", times)):
        path = os.path.join(folder, file)
        write_values(path, values)
        sets.append((name, path, values.astype(float), "0", (), "units"))
    return sets


def r_density(file, column, bandwidth, out):
    text = run(["Rscript", "-e", R_DENSITY, file, column, bandwidth, out])
    x, density = np.loadtxt(out, unpack=True)
    return float(text), x, density


def verdict(value, limit, target):
    return f"{value:9.2e}  target <= {target}  {'met' if value <= limit else 'NOT met'}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kernova", nargs="?", help="path/to/kernova")
    parser.add_argument("workdir", nargs="?", help="where the data files are kept")
    parser.add_argument("--no-kernova", action="store_true", help="run only R")
    args = parser.parse_args()
    if args.no_kernova and args.kernova and not args.workdir:
        args.kernova, args.workdir = None, args.kernova  # `--no-kernova WORKDIR`
    if not args.no_kernova and not args.kernova:
        parser.error("give path/to/kernova, or --no-kernova")
    folder = args.workdir or tempfile.mkdtemp(prefix="kernova-compare-r-")
    os.makedirs(folder, exist_ok=True)

    for name, file, values, column, extra, unit in make_datasets(folder):
        stem = os.path.splitext(file)[0]
        if args.no_kernova:
            h, _, _ = r_density(file, column, "sj", stem + "-r.txt")
        else:
            line, x, ours = kernova_density(args.kernova, file, "sj", POINTS,
                                            stem + "-kernova", extra, unit)
            s, h = parse_spread(line, "sj")
            if s != h:
                fail(f"{file}: kernova used the spread {s!r}, not Sheather-Jones' {h!r}")
        h_r, x_r, theirs = r_density(file, column, repr(h), stem + "-r.txt")
        points = grid(values, h, POINTS)
        if h_r != h or np.max(np.abs(x_r - points)) > 1e-9 * (points[-1] - points[0]):
            fail(f"{file}: R's density() is not on the grid of the spread {h!r}")
        exact = direct_density(values, h, points)
        r_off = deviation(theirs, exact)
        print(f"\n{name}, {file}: n = {len(values)}, H = {h!r}"
              + (" (R's bw.SJ)" if args.no_kernova else " (Kernova's sj)"))
        print(f"  R from the direct sum        {r_off:9.2e}")
        if args.no_kernova:
            continue
        ours_off = deviation(ours, exact_at_kernova(values, h, points, x, exact))
        print(f"  Kernova from the direct sum  {verdict(ours_off, TOLERANCE, '1e-10')}")
        apart = np.max(np.abs(ours - theirs)) / np.max(exact)
        print(f"  Kernova from R               "
              f"{verdict(apart, r_off + TOLERANCE, 'R from the direct sum + 1e-10')}")
    print(f"\nThe data files are in {folder}")


if __name__ == "__main__":
    main()
