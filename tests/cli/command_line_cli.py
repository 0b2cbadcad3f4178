"""The program as a script calls it, with no display at all: every exit
status with its message, the files written or not, and --help and
--version. Usage: command_line_cli.py path/to/kernova"""
import os
import re
import struct
import subprocess
import sys
import tempfile

PROGRAM = os.path.abspath(sys.argv[1])


def run(*arguments, cwd):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True,
                          text=True, timeout=120)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "short.tsv"), "w") as f:
            f.write("x\ty\n1\t2\n3\n")
        with open(os.path.join(folder, "commas.csv"), "w") as f:
            f.write("1,5\n2,25\n3,75\n")
        with open(os.path.join(folder, "named.csv"), "w") as f:
            f.write("2,a\n1,5\n2,6\n")
        with open(os.path.join(folder, "zero.csv"), "w") as f:
            f.write("size\n12\n0\n5\n")
        os.mkdir(os.path.join(folder, "taken"))
        exams = "score\n61\n74\n88\n52\n"
        with open(os.path.join(folder, "exams.csv"), "w") as f:
            f.write(exams)
        cases = [
            # arguments, status, standard output, standard error, files left
            (["--render", "mc.png", "--data", "mc.csv", "--derived", "density,d2"],
             0, "", "", {"mc.png", "mc.csv"}),
            (["--render", "ihx.png", "--page", "continuous", "--item", "5"],
             0, "Critical Mass Flow = 215.6 kg/s\n", "", set()),
            (["--render", "d.png", "--data", "d.csv", "--page", "discrete", "--item", "3",
              "--count", "0", "--sense", "on"],
             1, "", "kernova: Floating point division by zero\n", set()),
            (["--render", "big.png", "--page", "discrete", "--item", "2", "--count",
              "2147483647"], 1, "", "kernova: Out of memory\n", set()),
            (["--render", "f.png", "short.tsv"],
             1, "", "kernova: short.tsv, line 3: 1 cell where the header has 2\n", set()),
            (["--render", "mc.svg", "--figure", "--derived", "density,mean"],
             0, "", "", {"mc.svg"}),
            (["--render", "own.pdf", "--figure", "--size", "400x300", "exams.csv"],
             0, "", "", {"own.pdf"}),
            (["--render", "own.png", "--figure", "--size", "400x30", "exams.csv"], 2, "",
             "kernova: --size takes WxH, two whole numbers from 100 to 10000 such as 1280x800, "
             "not \"400x30\"\nTry 'kernova --help'.\n", set()),
            (["--render", "missing/a.png"],
             1, "", "kernova: missing/a.png could not be written: No such file or directory\n",
             set()),
            (["--render", "taken"],
             1, "", "kernova: taken could not be written: Filename refers to a directory\n",
             set()),
            (["--render", "a.png", "--page", "fourier"], 2, "",
             "kernova: --page takes discrete, monte-carlo or continuous, not \"fourier\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "a.png", "--page", "discrete", "--item", "0", "--count", "5"], 2, "",
             "kernova: --count does not go with --item 0: the item does not use it\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "c.png", "commas.csv"], 0, "",
             "kernova: commas.csv: every line is two whole numbers separated by a comma, read as "
             "two columns; if the comma is a decimal sign, read it with --decimal-comma\n",
             {"c.png"}),
            (["--render", "c.png", "--decimal-comma", "commas.csv"], 0, "", "", {"c.png"}),
            (["--render", "l.png", "--log", "exams.csv"], 0, "", "", {"l.png"}),
            (["--render", "z.png", "--log", "zero.csv"], 1, "",
             "kernova: zero.csv, line 3: 0 is not positive, so it has no logarithm\n", set()),
            (["--render", "z.png", "--log"], 2, "",
             "kernova: --log goes with a FILE\nTry 'kernova --help'.\n", set()),
            (["--render", "n.png", "--column", "2", "named.csv"], 0, "",
             "kernova: named.csv: took the column named \"2\" (column 1), not column 2 (a)\n",
             {"n.png"}),
            (["--render", "n.png", "--column", "b", "named.csv"], 1, "",
             "kernova: named.csv: no column \"b\"; its columns are \"2\" and \"a\"\n", set()),
            (["--render", "a.png", "--page", "continuous", "--item", "4", "--spread", "7"], 2, "",
             "kernova: --spread does not go with --item 4: the item does not use it\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "own.png", "exams.csv"], 0, "", "", {"own.png"}),
            (["--render", "own.png", "--data", "exams.csv", "exams.csv"], 2, "",
             "kernova: --data \"exams.csv\" and FILE \"exams.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "./exams.csv", "exams.csv"], 2, "",
             "kernova: --render \"./exams.csv\" and FILE \"exams.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", ""], 2, "",
             "kernova: --render takes a file name, not \"\"\nTry 'kernova --help'.\n", set()),
            # A spread value in the file's units: the slider's nearest position,
            # round(5 / 36 * 532) = 74, said back as 74 / 532 * 36.
            (["--render", "own.png", "--bandwidth", "5", "exams.csv"], 0,
             "spread 5.007518796992481\n", "", {"own.png"}),
            (["--render", "own.png", "--bandwidth", "1000", "exams.csv"], 2, "",
             "kernova: --bandwidth 1000 lies outside the spread's range 0.06767 to 6.767 score "
             "units for this file\nTry 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "0.01", "exams.csv"], 2, "",
             "kernova: --bandwidth 0.01 lies outside the spread's range 0.06767 to 6.767 score "
             "units for this file\nTry 'kernova --help'.\n", set()),
            (["--render", "a.png", "--bandwidth", "sj"], 2, "",
             "kernova: --bandwidth goes with a FILE\nTry 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "sj", "--spread", "9", "exams.csv"], 2, "",
             "kernova: --bandwidth and --spread both set the spread: give one\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "-3", "exams.csv"], 2, "",
             "kernova: --bandwidth takes scott, silverman, sj, isj, lscv or a positive number in "
             "FILE's units, not \"-3\"\nTry 'kernova --help'.\n", set()),
        ]
        for arguments, status, out, err, files in cases:
            before = set(os.listdir(folder))
            done = run(*arguments, cwd=folder)
            left = set(os.listdir(folder)) - before
            got = (done.returncode, done.stdout, done.stderr, left)
            if got != (status, out, err, files):
                failures.append(f"{arguments}: expected {(status, out, err, files)}, got {got}")
            if "mc.png" in left and png_size(os.path.join(folder, "mc.png")) != (532, 286):
                failures.append("the picture is not 532 x 286")
            for name in left:
                os.remove(os.path.join(folder, name))
            with open(os.path.join(folder, "exams.csv")) as f:
                if f.read() != exams:
                    failures.append(f"{arguments}: the samples file was overwritten")
                    break

        # Each rule: the slider at the rule's nearest position within 1..100
        # of the picture's 532 pixels, the spread said as that position's
        # value; on a support of 10^5 every rule clamps to position 1.
        line = re.compile(r"spread (\S+) \((\w+) (\S+)\)\n")
        for rule in ["scott", "silverman", "sj", "isj", "lscv"]:
            for support, length in [([], 36.0), (["--support", "0:100000"], 100000.0)]:
                arguments = ["--render", "own.png", "--bandwidth", rule, *support, "exams.csv"]
                done = run(*arguments, cwd=folder)
                said = line.fullmatch(done.stdout)
                # A rule that cannot decide on the file names what it took instead.
                fell_back = re.fullmatch(rf"kernova: {rule} took [^\n]+\n", done.stderr)
                if done.returncode != 0 or (done.stderr and not fell_back) or not said or \
                        said[2] != rule:
                    failures.append(f"{arguments}: {done.returncode} {done.stdout!r} "
                                    f"{done.stderr!r}")
                    continue
                spread, value = float(said[1]), float(said[3])
                position = min(max(round(value / length * 532), 1), 100)
                shortest = all(repr(float(t)) == t for t in (said[1], said[3]))
                if abs(spread - position / 532 * length) > 1e-12 * spread or not shortest or (
                        support and spread == value):
                    failures.append(f"{arguments}: position {position}, said {done.stdout!r}")
                if support and position != 1:
                    failures.append(f"{arguments}: {value} does not lie below the range")
                os.remove(os.path.join(folder, "own.png"))

        helped = run("--help", cwd=folder)
        for option in ["--live", "--column", "--support", "--render", "--data", "--page",
                       "--item", "--spread", "--distance", "--count", "--exact", "--sense",
                       "--derived", "--decimal-comma", "--log", "--figure", "--size", "--bandwidth",
                       "1-300",
                       "100-10000", "0-5"]:
            if option not in helped.stdout:
                failures.append(f"--help does not mention {option}")
        if (helped.returncode, helped.stderr) != (0, ""):
            failures.append(f"--help: {helped.returncode} {helped.stderr!r}")
        version = run("--version", cwd=folder)
        if version.returncode != 0 or not version.stdout.startswith("kernova "):
            failures.append(f"--version: {version.returncode} {version.stdout!r}")

    if failures:
        sys.exit("cli:\n" + "\n".join(failures))
    print("cli: every exit status with its message, no display: ok")


if __name__ == "__main__":
    main()
