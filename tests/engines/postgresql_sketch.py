"""A sketch computed inside a real PostgreSQL 15, started as a throw-away
cluster in a temporary folder, against Kernova's own --write-sketch of the
same rows and the curves of the rows themselves.

Usage: postgresql_sketch.py path/to/kernova
Exits 77 (skipped) only where PostgreSQL 15's server is not installed."""
import csv
import math
import os
import pwd
import random
import shutil
import subprocess
import sys
import tempfile

PROGRAM = os.path.abspath(sys.argv[1])
SERVER = "/usr/lib/postgresql/15/bin"
ROWS = 1_000_000
SKIPPED = 77


def as_user(user, command):
    """The command as `user` (the server refuses to run as root)."""
    if not user:
        return command
    ids = pwd.getpwnam(user)
    return ["setpriv", f"--reuid={ids.pw_uid}", f"--regid={ids.pw_gid}", "--clear-groups",
            "--reset-env"] + command


def run(*arguments, user=None, cwd=None):
    command = as_user(user, list(arguments))
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        sys.exit(f"{' '.join(arguments[:3])} ... failed ({done.returncode}): {done.stderr}")
    return done.stdout


def kernova(*arguments, cwd):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True,
                          text=True, timeout=600)
    if done.returncode != 0:
        sys.exit(f"kernova {' '.join(arguments)} failed ({done.returncode}): {done.stderr}")
    return done


def rows(seed):
    """Positive values: a broad cluster, a narrow one, point masses (values
    rounded to 0.5, and one repeated value) and a long tail; some missing."""
    generator = random.Random(seed)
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


def main():
    if not os.path.exists(os.path.join(SERVER, "postgres")):
        print(f"skipped: no PostgreSQL 15 server in {SERVER} (scripts/deps installs it)")
        return SKIPPED
    folder = tempfile.mkdtemp(prefix="kernova-pg-")
    user = "nobody" if os.getuid() == 0 else None
    if user:
        os.chmod(folder, 0o755)
        shutil.chown(folder, user="nobody")
    data, socket = os.path.join(folder, "cluster"), folder
    values = rows(38)
    rows_file = os.path.join(folder, "rows.csv")
    with open(rows_file, "w") as f:
        f.write("v\n")
        f.writelines(("NA" if v is None else repr(v)) + "\n" for v in values)
    os.chmod(rows_file, 0o644)
    started = False
    try:
        run(f"{SERVER}/initdb", "-D", data, "-A", "trust", "-U", "kernova", "--no-sync",
            user=user)
        run(f"{SERVER}/pg_ctl", "-D", data, "-l", os.path.join(folder, "server.log"), "-w",
            "-o", f"-k {socket} -c listen_addresses='' -c fsync=off", "start", user=user)
        started = True

        def psql(command):
            return run("psql", "-h", socket, "-U", "kernova", "-d", "postgres", "-X", "-q",
                       "-v", "ON_ERROR_STOP=1", "-c", command, cwd=folder)

        psql("CREATE TABLE measured (id bigserial, v float8)")
        psql(f"\\copy measured (v) from '{rows_file}' csv header null 'NA'")

        def engine_sketch(name, *options, table="measured"):
            statement = kernova("--sketch-sql", "postgresql", "--table", table, "--column", "v",
                                *options, cwd=folder).stdout.strip()
            path = os.path.join(folder, name)
            psql(f"\\copy ({statement}) to '{path}' csv")
            return path

        whole = engine_sketch("engine.csv")
        kernova("--write-sketch", "own.csv", rows_file, cwd=folder)
        deviation = same_sketch(Sketch(whole), Sketch(os.path.join(folder, "own.csv")),
                                "whole table")
        print(f"engine's sums against --write-sketch: within {deviation:.2g} of weight / 2^k")

        # Partial sketches of the same support, merged by laying them end to end.
        sketch = Sketch(whole)
        support = f"{sketch.header[0]!r}:{sketch.header[1]!r}"
        parts = []
        for k in range(4):
            psql(f"CREATE VIEW part_{k} AS SELECT v FROM measured WHERE id % 4 = {k}")
            parts.append(engine_sketch(f"part_{k}.csv", "--support", support,
                                       table=f"part_{k}"))
        merged = {}
        for order in ([0, 1, 2, 3], [3, 1, 0, 2]):
            name = "merged_" + "".join(map(str, order)) + ".csv"
            with open(os.path.join(folder, name), "w") as out:
                for k in order:
                    with open(parts[k]) as part:
                        out.write(part.read())
            merged[name] = os.path.join(folder, name)
            same_sketch(Sketch(merged[name]), Sketch(whole), name)

        width = sketch.width
        # From the narrowest spread a sketch takes, four bins, to one of the tail.
        cases = [(repr(4 * width), ["--range", "6.5:8"]),
                 (repr(16 * width), ["--range", "14:18"]),
                 ("1", []),
                 ("1", ["--support", "0:", "--boundary", "reflect", "--range", "0:12"]),
                 ("1", ["--support", "0:", "--boundary", "renormalize", "--range", "0:12"]),
                 ("1", ["--support", "0:", "--boundary", "linear", "--range", "0:12"]),
                 ("40", ["--support", "0:9000", "--range", "0:9000"])]
        for spread, extra in cases:
            extra = extra + ["--points", "4000"]
            of_rows, _ = render(folder, rows_file, spread, extra, "rows_curves.csv")
            of_engine, _ = render(folder, whole, spread, extra, "engine_curves.csv")
            worst = close_curves(of_rows, of_engine, float(spread), f"spread {spread} {extra}")
            print(f"spread {float(spread):.4g} {' '.join(extra)}: "
                  + ", ".join(f"{k} {v:.2g}" for k, v in worst.items()))
            orders = [render(folder, merged[name], spread, extra, "merged_curves.csv")[0][1]
                      for name in sorted(merged)]
            for a, b in zip(*orders):
                for x, y in zip(a, b):
                    assert (math.isnan(x) and math.isnan(y)) or abs(x - y) <= 1e-12 * (
                        abs(x) + 1e-300), ("orders differ", spread, x, y)

        # Silverman's rule: the quartiles from the bins, so within a bin's width of the
        # rows'; the long tail takes the finest bins for spreads so narrow.
        fine = engine_sketch("fine.csv", "--bins", "1048576")
        kernova("--write-sketch", "own_fine.csv", "--bins", "1048576", rows_file, cwd=folder)
        same_sketch(Sketch(fine), Sketch(os.path.join(folder, "own_fine.csv")), "2^20 bins")
        spread_rows = float(render(folder, rows_file, "silverman", [], "r.csv")[1].split()[1])
        spread_sketch = float(render(folder, fine, "silverman", [], "s.csv")[1].split()[1])
        n = ROWS - values.count(None)
        allowed = 0.9 * n ** -0.2 * 2 * Sketch(fine).width / 1.34
        assert abs(spread_rows - spread_sketch) <= allowed, (spread_rows, spread_sketch, allowed)
        print(f"silverman: rows {spread_rows!r}, sketch of 2^20 bins {spread_sketch!r}")
    finally:
        if started:
            subprocess.run(as_user(user, [f"{SERVER}/pg_ctl", "-D", data, "-m", "immediate",
                                          "stop"]), capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
