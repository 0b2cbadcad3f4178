#!/usr/bin/env python3
"""The sketch of a column spread over many CSV files, computed on a Dask
cluster partition by partition and merged by adding: the same sketch
`kernova --write-sketch` writes of the files' rows laid end to end.

Usage: dask_sketch.py OUT.csv --column NAME [--support A:B] [--bins N]
                      [--workers N] [--scheduler ADDRESS] INPUT...

Each INPUT is one partition, read by a worker with pandas (empty cells, NA
and NaN are missing). Without --scheduler a local cluster of --workers
worker processes (default 4) runs it. Without --support a first pass finds
the smallest and largest value, which become the centres of the end bins,
as Kernova places them. A value v lies t = (v - A) / w widths above A
(w = (B - A) / N), in bin b = min(N - 1, floor t), at the offset
e = t - (b + 1/2); each bin adds its count and the sums of e^1 .. e^8, the
powers as products, in doubles exactly as Kernova takes them."""
import argparse
import math
import sys

import numpy
import pandas
from dask import delayed
from distributed import Client, LocalCluster

POWERS = 8


def values_of(path, column):
    """A partition's values as doubles, and how many of its cells were missing.
    Read with round_trip: pandas' default parser may miss the nearest double
    by one unit in the last place, which moves a value's offset and the support."""
    cells = pandas.read_csv(path, usecols=[column], dtype={column: "float64"},
                            float_precision="round_trip")[column]
    values = cells.to_numpy()
    present = ~numpy.isnan(values)
    return values[present], int((~present).sum())


def extremes(path, column):
    values, _ = values_of(path, column)
    return (values.min(), values.max()) if values.size else (math.inf, -math.inf)


def support_around(smallest, largest, bins):
    w = (largest - smallest) / (bins - 1)
    return smallest - w / 2, largest + w / 2


def partial_sketch(path, column, a, b, bins):
    """One partition's counts and sums, bin by bin (a dense table)."""
    values, missing = values_of(path, column)
    inside = (values >= a) & (values <= b)
    kept = values[inside]
    t = (kept - a) / ((b - a) / bins)
    index = numpy.minimum(float(bins - 1), numpy.floor(t))
    e = t - (index + 0.5)
    e2 = e * e
    e3, e4 = e2 * e, e2 * e2
    powers = [e, e2, e3, e4, e4 * e, e4 * e2, e4 * e3, e4 * e4]
    bin_of = index.astype(numpy.int64)
    table = numpy.zeros((POWERS + 1, bins))
    table[0] = numpy.bincount(bin_of, minlength=bins)
    for k, p in enumerate(powers, start=1):
        table[k] = numpy.bincount(bin_of, weights=p, minlength=bins)
    return {"table": table, "count": int(kept.size), "missing": missing,
            "outside": int(values.size - kept.size),
            "smallest": kept.min() if kept.size else math.inf,
            "largest": kept.max() if kept.size else -math.inf}


def merged(*parts):
    """Sketches of one support and bins add."""
    total = dict(parts[0])
    for p in parts[1:]:
        total = {"table": total["table"] + p["table"], "count": total["count"] + p["count"],
                 "missing": total["missing"] + p["missing"],
                 "outside": total["outside"] + p["outside"],
                 "smallest": min(total["smallest"], p["smallest"]),
                 "largest": max(total["largest"], p["largest"])}
    return total


def tree(parts, fan_in=4):
    """The partials merged in a tree, fan_in at a time, on the workers."""
    while len(parts) > 1:
        parts = [delayed(merged)(*parts[i:i + fan_in]) for i in range(0, len(parts), fan_in)]
    return parts[0]


def text_of(sketch, a, b, bins, column):
    def quoted(cell):
        return '"' + cell.replace('"', '""') + '"' if any(c in cell for c in ',"\r\n') else cell

    lines = [f"kernova sketch,support={a!r}:{b!r},bins={bins},{quoted('column=' + column)},unit=",
             f"count,{sketch['count']}", f"missing,{sketch['missing']}",
             f"outside,{sketch['outside']}"]
    if sketch["count"]:
        lines += [f"smallest,{float(sketch['smallest'])!r}",
                  f"largest,{float(sketch['largest'])!r}"]
    table = sketch["table"]
    for index in numpy.nonzero(table[0])[0]:
        sums = ",".join(repr(float(table[k][index])) for k in range(1, POWERS + 1))
        lines.append(f"{index},{int(table[0][index])},{sums}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("inputs", nargs="+", metavar="INPUT")
    parser.add_argument("--column", required=True)
    parser.add_argument("--support", help="A:B, both ends")
    parser.add_argument("--bins", type=int, default=65536)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--scheduler", help="a running scheduler's address")
    options = parser.parse_args()
    bins = options.bins
    if bins < 1024 or bins > 1 << 20 or bins & (bins - 1):
        parser.error(f"--bins takes a power of two from 1024 to 1048576, not {bins}")
    if options.scheduler:
        client = Client(options.scheduler)
    else:
        cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    with client:
        if options.support:
            a, b = (float(end) for end in options.support.split(":"))
            if not a < b:
                parser.error(f"--support takes A:B with A < B, not {options.support}")
        else:
            ends = client.compute([delayed(extremes)(p, options.column)
                                   for p in options.inputs], sync=True)
            smallest, largest = min(e[0] for e in ends), max(e[1] for e in ends)
            if not smallest < largest:
                sys.exit("dask_sketch.py: a sketch needs two different values")
            a, b = support_around(float(smallest), float(largest), bins)
        parts = [delayed(partial_sketch)(p, options.column, a, b, bins) for p in options.inputs]
        sketch = client.compute(tree(parts), sync=True)
    with open(options.out, "w") as out:
        out.write(text_of(sketch, a, b, bins, options.column))


if __name__ == "__main__":
    main()
