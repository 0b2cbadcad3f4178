"""What the engines' tests share: the rows they load, a sketch's text read as
Kernova documents it (independently of Kernova's reader), the comparison of
two sketches and of two sets of curves to the bounds Kernova states, and
Kernova run on the command line (its path the tests' first argument)."""
import csv
import math
import os
import random
import subprocess
import sys

PROGRAM = os.path.abspath(sys.argv[1])
ROWS = 1_000_000
SKIPPED = 77


def kernova(*arguments, cwd):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True,
                          text=True, timeout=600)
    if done.returncode != 0:
        sys.exit(f"kernova {' '.join(arguments)} failed ({done.returncode}): {done.stderr}")
    return done


def rows(start):
    """Positive values: a broad cluster, a narrow one, point masses (values
    rounded to 0.5, and one repeated value) and a long tail; some missing."""
    generator = random.Random(start)
    out = []
    for _ in range(ROWS):
        kind = generator.random()
        if kind < 0.01:
            out.append(None)
        elif kind < 0.45:
            out.append(abs(generator.gauss(10, 2)))
        elif kind < 0.6:
            out.append(abs(generator.gauss(16, 0.05)))
        elif kind < 0.7:
            out.append(round(generator.uniform(1, 20) * 2) / 2)
        elif kind < 0.75:
            out.append(7.25)
        else:
            out.append(3 + generator.paretovariate(1.5))
    return out


class Sketch:
    """A sketch's text read as Kernova documents it: the first line, the
    figures, and each bin's weight and sums, rows of one bin added."""

    def __init__(self, path):
        self.header, self.figures, self.bins = None, {}, {}
        with open(path, newline="") as f:
            for cells in csv.reader(f):
                while cells and cells[-1] == "":
                    cells.pop()
                if not cells:
                    continue
                if cells[0] == "kernova sketch":
                    fields = dict(c.split("=", 1) for c in cells[1:])
                    a, b = fields["support"].split(":")
                    header = (float(a), float(b), int(fields["bins"]), fields["column"])
                    assert self.header in (None, header), (self.header, header)
                    self.header = header
                elif cells[0].isdigit():
                    numbers = [float(c) for c in cells[1:]]
                    old = self.bins.get(int(cells[0]), [0.0] * 9)
                    self.bins[int(cells[0])] = [x + y for x, y in zip(old, numbers)]
                else:
                    value = float(cells[1])
                    name = cells[0]
                    if name in ("smallest", "largest"):
                        pick = min if name == "smallest" else max
                        self.figures[name] = pick(self.figures.get(name, value), value)
                    else:
                        self.figures[name] = self.figures.get(name, 0) + value

    @property
    def width(self):
        return (self.header[1] - self.header[0]) / self.header[2]


def same_sketch(engine, own, what):
    """Each sum within 1e-12 of the most it can be, weight / 2^k."""
    assert engine.header == own.header, (what, engine.header, own.header)
    assert engine.figures == own.figures, (what, engine.figures, own.figures)
    assert engine.bins.keys() == own.bins.keys(), what
    worst = 0.0
    for b, sums in own.bins.items():
        other = engine.bins[b]
        assert other[0] == sums[0], (what, b, other[0], sums[0])
        for k in range(1, 9):
            worst = max(worst, abs(other[k] - sums[k]) / (sums[0] * 2.0 ** -k))
    assert worst <= 1e-12, (what, worst)
    return worst


def curves(path):
    with open(path, newline="") as f:
        table = list(csv.reader(f))
    columns = list(zip(*[[float(c) if c else math.nan for c in row] for row in table[1:]]))
    return table[0], columns


def render(folder, source, spread, extra, name):
    out = os.path.join(folder, name)
    done = kernova("--render", os.path.join(folder, name + ".png"), "--data", out,
                   "--derived", "density,mean,spread,d1,d2", "--bandwidth", spread, *extra,
                   source, cwd=folder)
    return curves(out), done.stdout


def close_curves(rows_curves, sketch_curves, spread, what):
    """The density and derivatives within 1e-9 of their largest magnitude,
    the running mean within 1e-7 s and the running spread within 1e-7 s^2,
    defined at the same points."""
    (names, expected), (_, got) = rows_curves, sketch_curves
    worst = {}
    for j in range(1, len(names)):
        defined = [x for x in expected[j] if not math.isnan(x)]
        largest = max(abs(x) for x in defined)
        scale = {2: spread, 3: spread * spread}.get(j, largest)
        bound = 1e-7 if j in (2, 3) else 1e-9
        deviation = 0.0
        for e, g in zip(expected[j], got[j]):
            assert math.isnan(e) == math.isnan(g), (what, names[j], e, g)
            if not math.isnan(e):
                deviation = max(deviation, abs(e - g))
        assert deviation <= bound * scale, (what, names[j], deviation / scale)
        worst[names[j].split(" ")[0]] = deviation / scale
    return worst
