"""A sketch computed inside a real PostgreSQL 15, started as a throw-away
cluster in a temporary folder, against Kernova's own --write-sketch of the
same rows and the curves of the rows themselves.

Usage: postgresql_sketch.py path/to/kernova
Exits 77 (skipped) only where PostgreSQL 15's server is not installed."""
import math
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from sketches import ROWS, SKIPPED, Sketch, close_curves, kernova, render, rows, same_sketch

SERVER = "/usr/lib/postgresql/15/bin"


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
