"""examples/dask_sketch.py on a local Dask cluster of 4 worker processes over
16 partition files, against Kernova's own --write-sketch of the same rows
laid end to end and the curves of the rows themselves; the partitions given
in another order give the same sketch.

Usage: dask_sketch_test.py path/to/kernova path/to/examples/dask_sketch.py
Exits 77 (skipped) only where Dask, its distributed scheduler or pandas is
not installed."""
import importlib.util
import math
import os
import random
import subprocess
import sys
import tempfile

from sketches import ROWS, SKIPPED, Sketch, close_curves, kernova, render, rows, same_sketch

SCRIPT = os.path.abspath(sys.argv[2])
PARTITIONS = 16


def dask_sketch(folder, out, inputs, *options):
    done = subprocess.run([sys.executable, SCRIPT, out, "--column", "v", "--workers", "4",
                           *options, *inputs], cwd=folder, capture_output=True, text=True,
                          timeout=600)
    if done.returncode != 0:
        sys.exit(f"dask_sketch.py failed ({done.returncode}): {done.stderr}")
    return os.path.join(folder, out)


def main():
    missing = [m for m in ("dask", "distributed", "pandas") if not importlib.util.find_spec(m)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/deps installs them)")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="kernova-dask-") as folder:
        values = rows(38)
        texts = ["NA" if v is None else repr(v) for v in values]
        with open(os.path.join(folder, "rows.csv"), "w") as f:
            f.write("v\n" + "\n".join(texts) + "\n")
        inputs = []
        share = len(texts) // PARTITIONS
        for p in range(PARTITIONS):
            name = f"part_{p:02}.csv"
            with open(os.path.join(folder, name), "w") as f:
                f.write("v\n" + "\n".join(texts[p * share:(p + 1) * share]) + "\n")
            inputs.append(name)
        assert share * PARTITIONS == ROWS

        kernova("--write-sketch", "own.csv", "rows.csv", cwd=folder)
        own = Sketch(os.path.join(folder, "own.csv"))
        first = dask_sketch(folder, "dask.csv", inputs)
        deviation = same_sketch(Sketch(first), own, "in order")
        print(f"Dask's sums against --write-sketch: within {deviation:.2g} of weight / 2^k")
        shuffled = inputs[:]
        random.Random(5).shuffle(shuffled)
        second = dask_sketch(folder, "dask_shuffled.csv", shuffled)
        same_sketch(Sketch(second), own, "shuffled")

        kernova("--write-sketch", "own_support.csv", "--support", "0:9000", "rows.csv",
                cwd=folder)
        same_sketch(Sketch(dask_sketch(folder, "dask_support.csv", inputs, "--support", "0:9000")),
                    Sketch(os.path.join(folder, "own_support.csv")), "--support 0:9000")

        width = own.width
        for spread, extra in [(repr(4 * width), ["--range", "6.5:8"]),
                              ("1", ["--support", "0:", "--boundary", "renormalize",
                                     "--range", "0:30"])]:
            extra = extra + ["--points", "3000"]
            of_rows, _ = render(folder, os.path.join(folder, "rows.csv"), spread, extra, "r.csv")
            of_dask, _ = render(folder, first, spread, extra, "d.csv")
            worst = close_curves(of_rows, of_dask, float(spread), f"spread {spread}")
            print(f"spread {float(spread):.4g}: "
                  + ", ".join(f"{k} {v:.2g}" for k, v in worst.items()))
            (_, a), _ = render(folder, first, spread, extra, "a.csv")
            (_, b), _ = render(folder, second, spread, extra, "b.csv")
            for x_column, y_column in zip(a, b):
                for x, y in zip(x_column, y_column):
                    assert (math.isnan(x) and math.isnan(y)) or abs(x - y) <= 1e-12 * (
                        abs(x) + 1e-300), ("orders differ", spread, x, y)
    return 0


if __name__ == "__main__":
    sys.exit(main())
