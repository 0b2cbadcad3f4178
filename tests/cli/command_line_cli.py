"""The program as a script calls it, with no display at all: every exit
status with its message, the files written or not, and --help and
--version. Usage: command_line_cli.py path/to/kernova"""
import csv
import fractions
import math
import os
import random
import re
import stat
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ElementTree

PROGRAM = os.path.abspath(sys.argv[1])


def run(*arguments, cwd, text=True):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, env=environment, capture_output=True,
                          text=text, timeout=120)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def figure_faults(path, arguments):
    """What is wrong with a figure written as SVG or PDF: an SVG any XML
    parser refuses, a text holding a control character or set as several
    runs (the title, as the document names it, is one text, or its head
    with an ellipsis where it does not fit); a PDF page of another size
    than --size (480 x 320 points without it)."""
    if path.endswith(".svg"):
        try:
            root = ElementTree.parse(path).getroot()
        except ElementTree.ParseError as error:
            return [f"{path} is not XML: {error}"]
        svg = "{http://www.w3.org/2000/svg}"
        texts = ["".join(t.itertext()) for t in root.iter(svg + "text")]
        title = root.find(svg + "title").text
        faults = [f"{path}: text {t!r} holds a control character" for t in texts
                  if re.search(r"[\x00-\x1f\x7f-\x9f]", t)]
        if title and not any(t == title or t.endswith("…") and title.startswith(t[:-1])
                             for t in texts):
            faults.append(f"{path}: no text is the title {title!r}; the texts are {texts}")
        return faults
    if path.endswith(".pdf"):
        size = arguments[arguments.index("--size") + 1] if "--size" in arguments else "480x320"
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
        page = re.search(r"Page size:\s+(\S+) x (\S+) pts", info)
        if not page or f"{page[1]}x{page[2]}" != size:
            return [f"{path}: {info!r}, not a page of {size} points"]
    return []
def figure_words(path):
    """The texts of a figure as a reader's tool sees them: an SVG's text
    elements through an XML parser, a PDF's lines through pdftotext."""
    if path.endswith(".svg"):
        root = ElementTree.parse(path).getroot()
        return ["".join(t.itertext()) for t in root.iter("{http://www.w3.org/2000/svg}text")]
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                          text=True).stdout
    return [re.sub(r"\s+", " ", line).strip() for line in text.splitlines()]


def smallest_text(path):
    """The em of the smallest word a PDF sets, in points: pdftotext's box
    of a word is DejaVu Sans's ascent and descent, 1.164 em, tall."""
    boxes = subprocess.run(["pdftotext", "-bbox-layout", path, "-"], capture_output=True,
                           text=True).stdout
    heights = [float(b) - float(a) for a, b in
               re.findall(r'<word xMin="[^"]+" yMin="([^"]+)" xMax="[^"]+" yMax="([^"]+)"', boxes)]
    return min(heights) / 1.164 if heights else 0.0


def written_as(path):
    """What a file holds, read back by its content whatever its name: "PNG
    WxH", "PDF WxH" (the page in points, as pdfinfo reads it), "SVG" (an XML
    document whose root is svg), else "other"."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        return "PNG %dx%d" % struct.unpack(">II", head[16:24])
    if head.startswith(b"%PDF-"):
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
        return f"PDF {size[1]}x{size[2]}" if size else "PDF unread"
    try:
        if ElementTree.parse(path).getroot().tag == "{http://www.w3.org/2000/svg}svg":
            return "SVG"
    except ElementTree.ParseError:
        pass
    return "other"


def files_under(folder):
    """Every file and link under the folder, by its path from it."""
    found = set()
    for place, folders, files in os.walk(folder):
        for name in files + [f for f in folders if os.path.islink(os.path.join(place, f))]:
            found.add(os.path.relpath(os.path.join(place, name), folder))
    return found


def into(path, arguments, folder):
    """Runs the program writing into a FIFO or device at path (a reader on a
    FIFO meanwhile); what reached the reader, and what the node is after."""
    got = bytearray()

    def read():
        with open(path, "rb") as fifo:
            got.extend(fifo.read())

    # A daemon: a program that never opens the FIFO leaves it waiting.
    reader = threading.Thread(target=read, daemon=True)
    fifo = stat.S_ISFIFO(os.stat(path).st_mode)
    if fifo:
        reader.start()
    done = run(*arguments, cwd=folder)
    if fifo:
        reader.join(timeout=60)
    return done, bytes(got), os.stat(path)


def density(values, spread, x, lower=None, method=None):
    """The Gaussian kernel estimate at x from its definition; renormalized
    above a lower bound by the kernel's mass inside the support."""
    total = sum(math.exp(-((v - x) / spread) ** 2 / 2) for v in values)
    f = total / (len(values) * spread * math.sqrt(2 * math.pi))
    if method == "renormalize":
        f /= 1 - (1 + math.erf((lower - x) / spread / math.sqrt(2))) / 2
    return f


def data_rows(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def kernel_terms(values, spread, x):
    """Each sample's kernel at x, phi(u) / s, and its slope, with u = (x - X) / s;
    the samples in reach weighed at their peak."""
    g = [math.exp(-((x - v) / spread) ** 2 / 2) / (spread * math.sqrt(2 * math.pi))
         for v in values]
    slopes = [-(x - v) / spread ** 2 * gi for v, gi in zip(values, g)]
    ess = sum(math.exp(-((x - v) / spread) ** 2 / 2) for v in values)
    return g, slopes, ess


def mean_and_error(terms):
    """The mean of the terms and its standard error, the sample variance of the terms over n."""
    n = len(terms)
    mean = sum(terms) / n
    return mean, math.sqrt(max(0.0, (sum(t * t for t in terms) / n - mean * mean) / n))


def oracle_modes(values, spread, lo, hi):
    """Where the slope of the estimate turns from + to -, found on a fine grid and bisected."""
    def slope(x):
        return sum(kernel_terms(values, spread, x)[1])
    xs = [lo + (hi - lo) * i / 4000 for i in range(4001)]
    modes = []
    for a, b in zip(xs, xs[1:]):
        if slope(a) > 0 >= slope(b):
            for _ in range(60):
                m = (a + b) / 2
                a, b = (m, b) if slope(m) > 0 else (a, m)
            modes.append((a + b) / 2)
    return modes


def svg_fills(path):
    """The fill colour and opacity of each polygon of an SVG."""
    root = ElementTree.parse(path).getroot()
    return [(p.get("fill"), float(p.get("fill-opacity", "1")))
            for p in root.iter("{http://www.w3.org/2000/svg}polygon")]


def weighing_faults(folder):
    """Values with counts against the same values repeated as many times:
    every curve within 1e-12 of its largest magnitude and every rule within
    1e-10; a missing count counts as missing and a zero count leaves its
    value out, so neither row stands in the repeated file."""
    failures = []
    draws = random.Random(11)
    cases = {
        "rounded": ([round(draws.gauss(10, 2) * 2) / 2 for _ in range(60)], []),
        "point masses": ([0.0, 1.0, 2.5] + [draws.uniform(0, 3) for _ in range(20)], []),
        "long tail": ([math.exp(draws.gauss(0, 1.5)) for _ in range(80)], []),
        "reflected at 0": ([abs(draws.gauss(0, 1)) for _ in range(50)],
                           ["--support", "0:", "--boundary", "reflect"]),
    }
    for name, (values, options) in cases.items():
        counts = [draws.choice([1, 1, 2, 3, 7]) for _ in values]
        if name == "point masses":
            counts[:3] = [400, 250, 120]
        distinct = sorted(set(values))
        with open(os.path.join(folder, "counted.csv"), "w") as f:
            f.write("v,n\n" + "".join(f"{v!r},{c}\n" for v, c in zip(values, counts)))
            f.write(f"{distinct[0]!r},NA\n{distinct[-1] + 1!r},0\n")
        with open(os.path.join(folder, "repeated.csv"), "w") as f:
            f.write("v\n" + "".join(f"{v!r}\n" for v, c in zip(values, counts) for _ in range(c)))
        for rule in ["scott", "silverman", "sj", "isj", "lscv"]:
            drawn = {}
            for file, more in [("counted.csv", ["--counts", "n", "--column", "v"]),
                               ("repeated.csv", [])]:
                arguments = ["--render", "w.png", "--data", "w.csv", "--derived",
                             "density,mean,spread,d1,d2", "--bandwidth", rule, *options, *more,
                             file]
                done = run(*arguments, cwd=folder)
                if done.returncode != 0:
                    failures.append(f"{name}: {arguments}: {done.returncode} {done.stderr!r}")
                    break
                spread = float(re.match(r"spread (\S+) ", done.stdout).group(1))
                drawn[file] = spread, data_rows(os.path.join(folder, "w.csv"))[1]
            if len(drawn) < 2:
                continue
            (h, rows), (h_repeated, repeated_rows) = drawn["counted.csv"], drawn["repeated.csv"]
            if abs(h - h_repeated) > 1e-10 * h_repeated:
                failures.append(f"{name}, {rule}: spread {h!r} with counts, {h_repeated!r} "
                                "repeated")
            if len(rows) != len(repeated_rows):
                failures.append(f"{name}, {rule}: {len(rows)} rows, {len(repeated_rows)} repeated")
                continue
            for j in range(len(rows[0])):
                got = [float(r[j]) for r in rows if r[j] != ""]
                want = [float(r[j]) for r in repeated_rows if r[j] != ""]
                largest = max((abs(w) for w in want), default=0.0)
                if len(got) != len(want) or any(abs(g - w) > 1e-12 * largest
                                                for g, w in zip(got, want)):
                    failures.append(f"{name}, {rule}: column {j + 1} differs from the repeated "
                                    "file's")
        done = run("--render", "w.svg", "--figure", *options, "--counts", "n", "--column", "v",
                   "counted.csv", cwd=folder)
        title = f"counts from n, n = {sum(counts)}: n = {sum(counts)}, missing 1"
        if done.returncode != 0 or not any(title in w for w in
                                           figure_words(os.path.join(folder, "w.svg"))):
            failures.append(f"{name}: the figure's title does not say {title!r}: "
                            f"{done.returncode} {done.stderr!r}")
    return failures


def study_faults(folder):
    """Bands, the SiZer map and the modes as the command line gives them: the
    data's columns beside each curve against the kernels' own variance, the
    map's file and its colours, the lines of the modes against the slope's sign
    changes, the test's line, each also in the figure."""
    faults = []
    draws = random.Random(5)
    twin = sorted([round(draws.gauss(0, 1), 3) for _ in range(40)] +
                  [round(draws.gauss(6, 1), 3) for _ in range(40)])
    with open(os.path.join(folder, "twin.csv"), "w") as f:
        f.write("v\n" + "".join(f"{v}\n" for v in twin))
    unit = "(1/(v units))"
    heading = ("x,density {0},density_lower {0},density_upper {0},first_derivative {1},"
               "first_derivative_lower {1},first_derivative_upper {1}").format(
                   unit, "(1/(v units)²)")
    for level in ["0.95", "0.8"]:
        arguments = ["--render", "b.svg", "--data", "b.csv", "--points", "7", "--range", "-3:9",
                     "--bandwidth", "0.8", "--bands", "--level", level, "--derived", "density,d1",
                     "twin.csv"]
        done = run(*arguments, cwd=folder)
        if done.returncode != 0:
            faults.append(f"{arguments}: {done.returncode} {done.stderr!r}")
            continue
        head, rows = data_rows(os.path.join(folder, "b.csv"))
        if ",".join(head) != heading:
            faults.append(f"{arguments}: heading {head}")
        z = statistics.NormalDist().inv_cdf((1 + float(level)) / 2)
        for row in rows:
            x = float(row[0])
            g, slopes, ess = kernel_terms(twin, 0.8, x)
            for column, terms in [(1, g), (4, slopes)]:
                f, se = mean_and_error(terms)
                got = row[column:column + 3]
                if abs(ess - 5) < 0.01:
                    continue
                expected = [f, f - z * se, f + z * se] if ess >= 5 else [f, None, None]
                for cell, value in zip(got, expected):
                    if (value is None) != (cell == "") or \
                            (value is not None and abs(float(cell) - value) > 1e-9):
                        faults.append(f"{arguments}: at x = {x} column {column}: {got}, "
                                      f"expected {expected}")
                        break
        banded = [f for f in svg_fills(os.path.join(folder, "b.svg")) if f[1] == 0.2]
        if len(banded) < 2:
            faults.append(f"{arguments}: the figure's bands are {banded}")
        words = " ".join(figure_words(os.path.join(folder, "b.svg")))
        if "not of the density itself" not in words or "E f at this spread" not in words:
            faults.append(f"{arguments}: the note does not say what a band is of: {words!r}")

    # The modes at the spread, and the critical spreads: the Gaussian kernel's
    # modes only merge as the spread grows, so two at 0.8 put h2 at or below
    # it and h1 above.
    arguments = ["--render", "m.svg", "--bandwidth", "0.8", "--modes", "twin.csv"]
    done = run(*arguments, cwd=folder)
    lines = done.stdout.splitlines()
    said = re.fullmatch(r"modes at (\S+), (\S+) \(2\)", lines[1]) if len(lines) > 1 else None
    if done.returncode != 0 or lines[0] != "spread 0.8" or not said or len(lines) != 7:
        faults.append(f"{arguments}: {done.returncode} {done.stdout!r} {done.stderr!r}")
    else:
        expected = oracle_modes(twin, 0.8, twin[0] - 2.4, twin[-1] + 2.4)
        if len(expected) != 2 or any(abs(float(a) - b) > 1e-6 for a, b in
                                     zip(said.groups(), expected)):
            faults.append(f"{arguments}: {lines[1]!r}, the slope turns at {expected}")
        critical = []
        for k, line in enumerate(lines[2:], start=1):
            got = re.fullmatch(rf"critical spread for {k} mode{'s' if k > 1 else ''}: (\S+)", line)
            if not got:
                faults.append(f"{arguments}: line {line!r}")
                continue
            critical.append(float(got[1]))
        if len(critical) == 5 and not critical[1] <= 0.8 < critical[0]:
            faults.append(f"{arguments}: h1 {critical[0]} and h2 {critical[1]} about 0.8")
        if lines[1] + "." not in " ".join(figure_words(os.path.join(folder, "m.svg"))):
            faults.append(f"{arguments}: the note does not give {lines[1]!r}")

    tested = []
    for attempt in range(2):
        arguments = ["--render", "t.svg", "--bandwidth", "0.8", "--mode-test", "1",
                     "--resamples", "100", "--random-start", "4", "twin.csv"]
        done = run(*arguments, cwd=folder)
        lines = done.stdout.splitlines()
        said = re.fullmatch(r"modes test: at most 1 mode, p = (\S+) \(100 resamples\)",
                            lines[-1]) if lines else None
        if done.returncode != 0 or not said or not 0 <= float(said[1]) <= 1:
            faults.append(f"{arguments}: {done.returncode} {done.stdout!r} {done.stderr!r}")
            break
        tested.append(lines[-1])
        if lines[-1] + "." not in " ".join(figure_words(os.path.join(folder, "t.svg"))):
            faults.append(f"{arguments}: the note does not give {lines[-1]!r}")
    if len(tested) == 2 and tested[0] != tested[1]:
        faults.append(f"--mode-test with --random-start 4 twice: {tested}")

    # The map: a row per cell, row-major by spread, the slope at each as the
    # kernels give it; its cells in the figure in the four colours, with a legend.
    for of, colours, names in [("slope", {"#2297e6", "#df536b", "#9e9e9e"},
                                ["increasing", "decreasing", "flat", "sparse"]),
                               ("curvature", {"#2297e6", "#df536b", "#9e9e9e"},
                                ["convex", "concave", "flat", "sparse"])]:
        arguments = ["--render", "z.svg", "--bandwidth", "0.8", "--sizer", of, "--sizer-spreads",
                     "4", "--sizer-data", "z.csv", "twin.csv"]
        done = run(*arguments, cwd=folder)
        if done.returncode != 0:
            faults.append(f"{arguments}: {done.returncode} {done.stderr!r}")
            continue
        head, rows = data_rows(os.path.join(folder, "z.csv"))
        if head != ["spread", "value", of, of + "_se", "ess", "class"]:
            faults.append(f"{arguments}: heading {head}")
        spreads = [float(r[0]) for r in rows]
        if sorted(set(spreads)) != sorted(set(spreads), key=spreads.index) or \
                len(set(spreads)) != 4 or len(rows) % 4 or \
                any(r[5] not in names for r in rows):
            faults.append(f"{arguments}: rows {rows[:3]} … ({len(rows)})")
        if of == "slope":
            for r in rows[::97]:
                s, x = float(r[0]), float(r[1])
                expected = sum(kernel_terms(twin, s, x)[1]) / len(twin)
                largest = 0.6 / s ** 2
                if abs(float(r[2]) - expected) > 1e-9 * largest:
                    faults.append(f"{arguments}: slope at {s}, {x} is {r[2]}, not {expected}")
        fills = {colour for colour, opacity in svg_fills(os.path.join(folder, "z.svg"))
                 if opacity == 1}
        words = figure_words(os.path.join(folder, "z.svg"))
        if not colours <= fills or any(n not in words for n in names) or \
                not any(w.startswith(f"SiZer map of the {of}") for w in words):
            faults.append(f"{arguments}: cells {fills}, words {words}")

    arguments = ["--render", "h.svg", "--overlay", "histogram", "twin.csv"]
    done = run(*arguments, cwd=folder)
    if done.returncode != 0 or ("#969696", 0.25) not in svg_fills(os.path.join(folder, "h.svg")):
        faults.append(f"{arguments}: {done.returncode} {done.stderr!r}: the bars are not filled")
    for name in ["twin.csv", "b.svg", "b.csv", "m.svg", "t.svg", "z.svg", "z.csv", "h.svg"]:
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    return faults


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
        os.mkdir(os.path.join(folder, "taken.png"))
        exams = "score\n61\n74\n88\n52\n"
        with open(os.path.join(folder, "exams.csv"), "w") as f:
            f.write(exams)
        # s leads to elsewhere/inner, so s/.. is elsewhere: out.png leads to
        # elsewhere/exams.csv (not made), kept.png to elsewhere/kept.csv.
        os.makedirs(os.path.join(folder, "elsewhere", "inner"))
        with open(os.path.join(folder, "elsewhere", "kept.csv"), "w") as f:
            f.write(exams)
        os.symlink("elsewhere/inner", os.path.join(folder, "s"))
        os.symlink("s/../exams.csv", os.path.join(folder, "out.png"))
        os.symlink("s/../kept.csv", os.path.join(folder, "kept.png"))
        os.symlink("gone/x.png", os.path.join(folder, "gone.png"))
        # What each row's new files hold, where a row says.
        holds = {"fig.pdf": "PDF 400x300", "fig.svg": "SVG", "elsewhere/exams.csv": "PNG 532x286"}
        with open(os.path.join(folder, "rain.csv"), "w") as f:
            f.write("year,rain\n2001,1.5\n2002,2.25\n2003,0.75\n")
        # What XML escapes, and a control character, which it forbids even escaped.
        markup = "R&D <\"x\">\x01.csv"
        with open(os.path.join(folder, markup), "w") as f:
            f.write("a&b <\"c\">\x01 (°F)\n61\n74\n88\n52\n")
        # A spreadsheet's export on Windows: its header in Windows-1252.
        with open(os.path.join(folder, "fahrenheit.csv"), "wb") as f:
            f.write("temperature °F\n61.5\n74\n88.25\n52\n".encode("cp1252"))
        with open(os.path.join(folder, "nan.csv"), "w") as f:
            f.write("x\n1\n-nan\n2.5\nnan\n3\n")
        # Values up to the largest doubles: their range, and the curves' range
        # three spreads beyond them, pass the doubles.
        huge = [-1.7e308, -1e308, -5e307, 0.0, 3e307, 1e308, 1.7e308]
        largest = sys.float_info.max
        for name, values in [("huge.csv", huge), ("limits.csv", [-largest, largest]),
                             ("many.csv", [1.7e308 * (2 * k / 2999 - 1) for k in range(3000)])]:
            with open(os.path.join(folder, name), "w") as f:
                f.write("x\n" + "".join(f"{v!r}\n" for v in values))
        # Values of 1e-200, whose derivatives pass the largest double at
        # their spreads, and whole multiples 1 to 6 of the smallest double,
        # too close together for any spread the sums take.
        draws = random.Random(3)
        small = [draws.gauss(0, 1) * 1e-200 for _ in range(1000)]
        with open(os.path.join(folder, "small.csv"), "w") as f:
            f.write("v\n" + "".join(f"{v!r}\n" for v in small))
        draws = random.Random(3)
        subnormal = [draws.randint(1, 6) * 5e-324 for _ in range(1000)]
        with open(os.path.join(folder, "sub.csv"), "w") as f:
            f.write("v\n" + "".join(f"{v!r}\n" for v in subnormal))
        with open(os.path.join(folder, "two.csv"), "w") as f:
            f.write("v\n0\n9.87654321e-99\n")
        too_close = (f"kernova: values within {max(subnormal) - min(subnormal)!r} of each other "
                     "are too close together to estimate: 10 times their range is narrower than "
                     "2.2250738585072014e-308, the smallest normal double, which the sums "
                     "need\n")
        with open(os.path.join(folder, "many.csv"), "w") as f:
            f.write("v\n" + "".join(f"{i % 17}\n" for i in range(301)))
        # The exams' sketch written by hand, as its header documents it: over [0, 1024) in
        # bins 1 wide every whole value lies on its bin's lower edge, half a bin below its
        # centre, and a repeated first line is allowed.
        header = "kernova sketch,support=0:1024,bins=1024,column=score,unit=\n"
        with open(os.path.join(folder, "exams.sketch.csv"), "w") as f:
            f.write(header + "count,2\nmissing,1\nsmallest,61\nlargest,74\n")
            f.write("61,1," + ",".join(repr((-0.5) ** k) for k in range(1, 9)) + "\n")
            f.write(header + "count,2\nsmallest,52\nlargest,88\n")
            for value in (74, 88, 52):
                f.write(f"{value},1," + ",".join(repr((-0.5) ** k) for k in range(1, 9)) + "\n")
        with open(os.path.join(folder, "other.sketch.csv"), "w") as f:
            f.write(header + "count,1\nsmallest,61\nlargest,61\n61,1,-0.5,0.25,-0.125,0.0625,"
                    "-0.03125,0.015625,-0.0078125,0.00390625\n")
            f.write(header.replace("1024,col", "2048,col"))
        with open(os.path.join(folder, "visits.csv"), "w") as f:
            f.write("stay,people\n2.5,3\n4,1.5\n6,-2\n")
        with open(os.path.join(folder, "zeros.csv"), "w") as f:
            f.write("stay,people\n2.5,0\n4,0\n")
        cases = [
            # arguments, status, standard output, standard error, files left
            (["--render", "v.png", "--counts", "people", "visits.csv"], 1, "",
             "kernova: visits.csv, line 3: 1.5 is not a whole number, so it is no count\n",
             set()),
            (["--render", "v.png", "--weights", "2", "visits.csv"], 1, "",
             "kernova: visits.csv, line 4: -2 is negative, so it is no weight\n", set()),
            (["--render", "v.png", "--counts", "people", "zeros.csv"], 1, "",
             "kernova: zeros.csv: every count in people is zero\n", set()),
            (["--render", "v.png", "--weights", "people", "zeros.csv"], 1, "",
             "kernova: zeros.csv: every weight in people is zero\n", set()),
            (["--render", "v.png", "--counts", "visits", "zeros.csv"], 1, "",
             "kernova: zeros.csv: no column \"visits\"; its columns are \"stay\" and "
             "\"people\"\n", set()),
            (["--render", "v.png", "--counts", "stay", "--column", "stay", "zeros.csv"], 1, "",
             "kernova: zeros.csv: the weights cannot be the values' own column (stay)\n", set()),
            (["--render", "v.png", "--weights", "people", "--counts", "people", "visits.csv"], 2,
             "", "kernova: --weights and --counts are two ways to weigh the values: give one\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "v.png", "--counts", "", "visits.csv"], 2, "",
             "kernova: --counts takes a column's name or number, not \"\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "v.png", "--weights", "people"], 2, "",
             "kernova: --weights goes with a FILE\nTry 'kernova --help'.\n", set()),
            (["--write-sketch", "e.csv", "--counts", "people", "visits.csv"], 2, "",
             "kernova: --counts does not go with --write-sketch\nTry 'kernova --help'.\n",
             set()),
            (["--write-sketch", "e.csv", "exams.csv"], 0, "", "", {"e.csv"}),
            (["--write-sketch", "e.csv", "--support", "0:100", "--bins", "2048", "--column",
              "score", "exams.csv"], 0, "", "", {"e.csv"}),
            (["--write-sketch", "e.csv", "--support", "60:70", "exams.csv"], 1, "",
             "kernova: exams.csv: the support [60, 70] does not hold 52\n", set()),
            (["--write-sketch", "e.csv", "--bins", "1000", "exams.csv"], 2, "",
             "kernova: --bins of a sketch takes a power of two from 1024 to 1048576, not "
             "\"1000\"\nTry 'kernova --help'.\n", set()),
            (["--write-sketch", "e.csv", "--support", "0:", "exams.csv"], 2, "",
             "kernova: --support of a sketch takes A:B, two numbers with A < B, not \"0:\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--write-sketch", "e.csv"], 2, "",
             "kernova: --write-sketch OUT needs the FILE it sketches\nTry 'kernova --help'.\n",
             set()),
            (["--write-sketch", "exams.csv", "exams.csv"], 2, "",
             "kernova: --write-sketch \"exams.csv\" and FILE \"exams.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--write-sketch", "e.csv", "--bandwidth", "sj", "exams.csv"], 2, "",
             "kernova: --bandwidth does not go with --write-sketch\nTry 'kernova --help'.\n",
             set()),
            (["--write-sketch", "missing/e.csv", "exams.csv"], 1, "",
             "kernova: missing/e.csv could not be written: No such file or directory\n", set()),
            (["--sketch-sql", "oracle", "--table", "t", "--column", "v"], 2, "",
             "kernova: --sketch-sql takes postgresql, duckdb, spark or bigquery, not "
             "\"oracle\"\nTry 'kernova --help'.\n", set()),
            (["--sketch-sql", "duckdb", "--table", "t"], 2, "",
             "kernova: --sketch-sql needs --table T and --column C\nTry 'kernova --help'.\n",
             set()),
            (["--sketch-sql", "spark", "--table", "t", "--column", "v", "exams.csv"], 2, "",
             "kernova: --sketch-sql reads no FILE: the table lies in the engine\n"
             "Try 'kernova --help'.\n", set()),
            (["--table", "t", "exams.csv"], 2, "",
             "kernova: --table goes with --sketch-sql\nTry 'kernova --help'.\n", set()),
            (["--render", "s.png", "--bandwidth", "3.99", "exams.sketch.csv"], 1, "",
             "kernova: this sketch's bins are 1 wide: spreads from 4\n", set()),
            (["--render", "s.png", "--bandwidth", "sj", "exams.sketch.csv"], 1, "",
             "kernova: Sheather–Jones needs the values themselves, which a sketch does not hold: "
             "its spread is set by Scott's or Silverman's rule or given as a value\n", set()),
            (["--render", "s.png", "--bandwidth", "8", "--log", "exams.sketch.csv"], 1, "",
             "kernova: exams.sketch.csv: a sketch is binned in its values' own units: --log "
             "takes the values themselves\n", set()),
            (["--render", "s.png", "--bandwidth", "8", "other.sketch.csv"], 1, "",
             "kernova: other.sketch.csv, line 6: a sketch of support=0:1024,bins=2048, column "
             "score added to one of support=0:1024,bins=1024, column score\n", set()),
            (["--render", "s.svg", "--bandwidth", "8", "exams.sketch.csv"], 0, "spread 8\n", "",
             {"s.svg"}),
            (["--render", "s.svg", "--overlay", "histogram", "--bandwidth", "8",
              "exams.sketch.csv"], 2, "",
             "kernova: --overlay draws from the values themselves, which a sketch does not hold\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "s.svg", "--derived", "density,cdf", "--bandwidth", "8",
              "exams.sketch.csv"], 2, "",
             "kernova: --derived cdf draws from the values themselves, which a sketch does not "
             "hold\nTry 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--overlay", "kernels", "--derived", "density,cdf",
              "exams.csv"], 0, "", "", {"o.svg"}),
            (["--render", "o.pdf", "--overlay", "histogram", "--bins", "3", "exams.csv"],
             0, "", "", {"o.pdf"}),
            (["--render", "o.svg", "--overlay", "kernels", "many.csv"], 2, "",
             "kernova: --overlay kernels is drawn for up to 300 samples; FILE has 301\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--title", "linear", "--derived", "cdf", "--support",
              "0:100", "--boundary", "linear", "exams.csv"], 0, "", "", {"o.svg"}),
            (["--render", "o.svg", "--title", "renormalized", "--overlay", "kernels",
              "--derived", "density,cdf", "--support", "0:100", "--boundary", "renormalize",
              "exams.csv"], 0, "", "", {"o.svg"}),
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
            (["--render", "own.svg", "--figure", markup], 0, "", "", {"own.svg"}),
            (["--render", "own.png", "--figure", "--size", "400x30", "exams.csv"], 2, "",
             "kernova: --size takes WxH, two whole numbers from 100 to 10000 such as 1280x800, "
             "not \"400x30\"\nTry 'kernova --help'.\n", set()),
            (["--render", "missing/a.png"],
             1, "", "kernova: missing/a.png could not be written: No such file or directory\n",
             set()),
            (["--render", "taken.png"],
             1, "", "kernova: taken.png could not be written: Filename refers to a directory\n",
             set()),
            # The format follows OUT's name, with or without --figure.
            (["--render", "fig.pdf", "--size", "400x300"], 0, "", "", {"fig.pdf"}),
            (["--render", "fig.svg", "exams.csv"], 0, "", "", {"fig.svg"}),
            (["--render", "t.png", "--title", "Exams", "exams.csv"], 2, "",
             "kernova: --title goes with --render --figure\nTry 'kernova --help'.\n", set()),
            (["--x-label", "score", "exams.csv"], 2, "",
             "kernova: --x-label goes with --render\nTry 'kernova --help'.\n", set()),
            (["--render", "t.png", "--figure", "--title", "Exams", "--x-label", "score (points)",
              "exams.csv"], 0, "", "", {"t.png"}),
            (["--render", "results.csv"], 2, "",
             "kernova: --render takes OUT.png for the picture, OUT.svg or OUT.pdf for its figure, "
             "not \"results.csv\"\nTry 'kernova --help'.\n", set()),
            # Written where the link really leads, beside s's target, never
            # over exams.csv, which its text names; refused where that is FILE.
            (["--render", "out.png", "exams.csv"], 0, "", "", {"elsewhere/exams.csv"}),
            (["--render", "kept.png", "elsewhere/kept.csv"], 2, "",
             "kernova: --render \"kept.png\" and FILE \"elsewhere/kept.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "a.png", "--data", "kept.png", "s/../kept.csv"], 2, "",
             "kernova: --data \"kept.png\" and FILE \"s/../kept.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "gone.png"], 1, "",
             "kernova: gone.png could not be written: the symbolic link's target \"gone/x.png\" "
             "cannot be resolved: No such file or directory\n", set()),
            (["--render", "-", "--data", "-"], 2, "",
             "kernova: --render \"-\" and --data \"-\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "a.png", "--page", "fourier"], 2, "",
             "kernova: --page takes discrete, monte-carlo or continuous, not \"fourier\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "a.png", "--page", "discrete", "--item", "0", "--count", "5"], 2, "",
             "kernova: --count does not go with --item 0: the item does not use it\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "c.png", "commas.csv"], 0, "",
             "kernova: commas.csv: every line is two whole numbers separated by a comma, read as "
             "two columns; if the comma is a decimal sign, read it with --decimal-comma\n"
             "kernova: took column 1 (column 1 of 2 with numbers; --column names another)\n",
             {"c.png"}),
            (["--render", "c.png", "--decimal-comma", "commas.csv"], 0, "", "", {"c.png"}),
            (["--render", "l.png", "--log", "exams.csv"], 0, "", "", {"l.png"}),
            (["--render", "z.png", "--log", "zero.csv"], 1, "",
             "kernova: zero.csv, line 3: 0 is not positive, so it has no logarithm\n", set()),
            (["--render", "z.png", "--log"], 2, "",
             "kernova: --log goes with a FILE\nTry 'kernova --help'.\n", set()),
            (["--render", "n.png", "--column", "2", "named.csv"], 0, "",
             "kernova: named.csv: took the column named \"2\" (column 1), not column 2 (a)\n"
             "kernova: values rounded to 1: a spread below 0.5 shows the rounding, not the "
             "distribution\n",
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
            # A spread value in the file's units is used exactly, from 1e-6 of
            # the values' range (36) to 10 times it; below half the step the
            # values are rounded to, standard error says so.
            (["--render", "own.png", "--bandwidth", "5", "exams.csv"], 0,
             "spread 5\n", "", {"own.png"}),
            (["--render", "own.png", "--bandwidth", "360", "exams.csv"], 0,
             "spread 360\n", "", {"own.png"}),
            (["--render", "own.png", "--bandwidth", "3.6e-5", "exams.csv"], 0,
             "spread 3.6e-05\n",
             "kernova: values rounded to 1: a spread below 0.5 shows the rounding, not the "
             "distribution\n", {"own.png"}),
            (["--render", "own.png", "--bandwidth", "0.5", "exams.csv"], 0,
             "spread 0.5\n", "", {"own.png"}),
            (["--render", "own.png", "--bandwidth", "360.001", "exams.csv"], 2, "",
             "kernova: --bandwidth 360.001 lies outside the spread's range 3.6e-05 to 360 score "
             "units for this file\nTry 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "3.5e-5", "exams.csv"], 2, "",
             "kernova: --bandwidth 3.5e-05 lies outside the spread's range 3.6e-05 to 360 score "
             "units for this file\nTry 'kernova --help'.\n", set()),
            # The own spread slider's steps, 0 to 814.
            (["--render", "own.png", "--spread", "814", "exams.csv"], 0, "", "", {"own.png"}),
            (["--render", "own.png", "--spread", "815", "exams.csv"], 2, "",
             "kernova: --spread takes a whole number from 0 to 814 with FILE, not \"815\"\n"
             "Try 'kernova --help'.\n", set()),
            # Where several columns hold numbers and none was named.
            (["--render", "r.png", "rain.csv"], 0, "",
             "kernova: took \"year\" (column 1 of 2 with numbers; --column names another)\n",
             {"r.png"}),
            (["--render", "r.png", "--column", "rain", "rain.csv"], 0, "", "", {"r.png"}),
            # Text that is not UTF-8 is read as Windows-1252, and said so; a
            # signed NaN, as C's printf writes one, is a missing value.
            (["--render", "w.png", "fahrenheit.csv"], 0, "",
             "kernova: read as Windows-1252, not UTF-8\n", {"w.png"}),
            (["--render", "n.png", "nan.csv"], 0, "", "", {"n.png"}),
            # A boundary only where a bound is declared; a range and points.
            (["--render", "b.png", "--boundary", "linear", "exams.csv"], 2, "",
             "kernova: --boundary goes with --support: without a bound there is no boundary\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "b.png", "--support", "0:", "--boundary", "linear", "exams.csv"], 0, "",
             "", {"b.png"}),
            (["--render", "b.png", "--support", "60:", "exams.csv"], 1, "",
             "kernova: exams.csv: the support [60, inf) does not hold 52\n", set()),
            (["--render", "b.png", "--range", "90:50", "exams.csv"], 2, "",
             "kernova: --range takes A:B, two numbers with A < B such as 0:10, not \"90:50\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "p.png", "--points", "5", "exams.csv"], 2, "",
             "kernova: --points goes with --render --data and a FILE\nTry 'kernova --help'.\n",
             set()),
            (["--render", "p.png", "--data", "p.csv", "--points", "1", "exams.csv"], 2, "",
             "kernova: --points takes a whole number from 2 to 1000000, not \"1\"\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "h.png", "--derived", "density,mean,d1,d2", "huge.csv"], 0, "", "",
             {"h.png"}),
            (["--render", "h.svg", "--figure", "--derived", "density,mean,d1,d2", "limits.csv"], 0,
             "", "", {"h.svg"}),
            # The running spread of values that far apart, a variance, passes the doubles.
            (["--render", "h.png", "--derived", "density,mean,spread", "huge.csv"], 1, "",
             "kernova: Running Spread s^2(x) passes the largest double at spread "
             "6.371565305109e+307: its values grow as s²\n", set()),
            (["--render", "h.png", "--figure", "many.csv"], 0, "", "", {"h.png"}),
            (["--render", "h.png", "--range", "-1.6e308:1.6e308", "many.csv"], 0, "", "",
             {"h.png"}),
            (["--render", "h.png", "--bandwidth", "1", "huge.csv"], 2, "",
             "kernova: --bandwidth 1 lies outside the spread's range 3.4e+302 to 1.798e+308 x "
             "units for this file\nTry 'kernova --help'.\n", set()),
            (["--render", "a.png", "--bandwidth", "sj"], 2, "",
             "kernova: --bandwidth goes with a FILE\nTry 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "sj", "--spread", "9", "exams.csv"], 2, "",
             "kernova: --bandwidth and --spread both set the spread: give one\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "own.png", "--bandwidth", "-3", "exams.csv"], 2, "",
             "kernova: --bandwidth takes scott, silverman, sj, isj, lscv or a positive number in "
             "FILE's units, not \"-3\"\nTry 'kernova --help'.\n", set()),
            # A curve past the doubles is refused, in the picture and in its figure.
            *[(["--render", out, "--derived", "density,d1,d2", "--bandwidth", "2e-201",
                "small.csv"], 1, "",
               "kernova: First Derivative D'(x) and Second Derivative D''(x) pass the largest "
               "double at spread 2e-201: their values grow as 1/s² and 1/s³\n", set())
              for out in ("s.png", "s.svg")],
            (["--render", "s.png", "--derived", "spread", "--bandwidth", "2e-201", "small.csv"],
             1, "", "kernova: Running Spread s^2(x) falls below the normal doubles at spread "
             "2e-201: its values scale as s², below 2.2250738585072014e-308\n", set()),
            (["--render", "s.png", "--derived", "density,mean", "--bandwidth", "2e-201",
              "small.csv"], 0, "spread 2e-201\n", "", {"s.png"}),
            # D'' of two values 1e-98 apart, 1/s^3 at each, passes the largest
            # double only near them: the picture's columns lie farther away,
            # the figure's points take in the values.
            (["--render", "t.png", "--derived", "d2", "--bandwidth", "8e-104", "two.csv"], 0,
             "spread 8e-104\n", "", {"t.png"}),
            (["--render", "t.svg", "--derived", "d2", "--bandwidth", "8e-104", "two.csv"], 1, "",
             "kernova: Second Derivative D''(x) passes the largest double at spread 8e-104: its "
             "values grow as 1/s³\n", set()),
            (["--render", "t.png", "--data", "t.csv", "--points", "1000000", "--derived", "d2",
              "--bandwidth", "8e-104", "two.csv"], 1, "",
             "kernova: t.csv could not be written: Second Derivative D''(x) passes the largest "
             "double at spread 8e-104: its values grow as 1/s³\n", {"t.png"}),
            *[(["--render", "u.png", "--bandwidth", rule, "sub.csv"], 1, "", too_close, set())
              for rule in ["scott", "silverman", "sj", "isj", "lscv"]],
            (["--render", "u.png", "--bandwidth", "1e-300", "sub.csv"], 1, "", too_close, set()),
            # Bands, the SiZer map and the modes: worked out from own samples, each
            # setting within its range, written where they are drawn or given.
            (["--render", "o.svg", "--bands", "exams.csv"], 0, "", "", {"o.svg"}),
            (["--render", "o.svg", "--bands", "simultaneous", "--resamples", "100", "--random-start", "7",
              "--derived", "density,d1", "exams.csv"], 0, "", "", {"o.svg"}),
            (["--render", "o.svg", "--sizer", "curvature", "--sizer-spreads", "3",
              "--sizer-data", "m.csv", "exams.csv"], 0, "", "", {"o.svg", "m.csv"}),
            *[(["--render", "o.svg", option], 2, "",
               f"kernova: {option} goes with a FILE: it is worked out from own samples\n"
               "Try 'kernova --help'.\n", set())
              for option in ["--bands", "--sizer", "--modes"]],
            (["--render", "o.svg", "--mode-test", "1"], 2, "",
             "kernova: --mode-test goes with a FILE: it is worked out from own samples\n"
             "Try 'kernova --help'.\n", set()),
            *[(["--render", "o.svg", "--bands", "--level", level, "exams.csv"], 2, "",
               "kernova: --level takes a number between 0 and 1, both left out, such as 0.95, "
               f"not \"{level}\"\nTry 'kernova --help'.\n", set())
              for level in ["0", "1", "1.5", "-0.2", "ninety"]],
            (["--render", "o.svg", "--level", "0.9", "exams.csv"], 2, "",
             "kernova: --level goes with --bands or --sizer\nTry 'kernova --help'.\n", set()),
            *[(["--render", "o.svg", "--bands", "simultaneous", "--resamples", count,
                "exams.csv"], 2, "",
               f"kernova: --resamples takes a whole number from 100 to 1000000, not \"{count}\"\n"
               "Try 'kernova --help'.\n", set())
              for count in ["99", "1000001", "0", "1e3"]],
            *[(["--render", "o.svg", option, value, "exams.csv"], 2, "",
               f"kernova: {option} goes with --bands simultaneous or --mode-test\n"
               "Try 'kernova --help'.\n", set())
              for option, value in [("--resamples", "500"), ("--random-start", "3")]],
            (["--render", "o.svg", "--bands", "--resamples", "500", "exams.csv"], 2, "",
             "kernova: --resamples goes with --bands simultaneous or --mode-test\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--mode-test", "1", "--random-start", "-1", "exams.csv"], 2, "",
             "kernova: --random-start takes a whole number from 0 to 18446744073709551615, not \"-1\"\n"
             "Try 'kernova --help'.\n", set()),
            *[(["--render", "o.svg", "--sizer", "--sizer-spreads", k, "exams.csv"], 2, "",
               f"kernova: --sizer-spreads takes a whole number from 1 to 1000, not \"{k}\"\n"
               "Try 'kernova --help'.\n", set())
              for k in ["0", "-3", "1001"]],
            (["--render", "o.svg", "--sizer-spreads", "10", "exams.csv"], 2, "",
             "kernova: --sizer-spreads goes with --sizer\nTry 'kernova --help'.\n", set()),
            *[(["--render", "o.svg", "--mode-test", k, "exams.csv"], 2, "",
               f"kernova: --mode-test takes a whole number from 1 to 5, not \"{k}\"\n"
               "Try 'kernova --help'.\n", set())
              for k in ["0", "6"]],
            (["--render", "o.png", "--sizer", "exams.csv"], 2, "",
             "kernova: --sizer is drawn in the figure or written by --sizer-data: it goes with "
             "--figure, OUT.svg, OUT.pdf or --sizer-data\nTry 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--sizer", "--derived", "d1", "exams.csv"], 2, "",
             "kernova: --sizer is drawn under the density: --derived needs density with it\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--sizer-data", "m.csv", "exams.csv"], 2, "",
             "kernova: --sizer-data goes with --sizer\nTry 'kernova --help'.\n", set()),
            (["--sizer", "--sizer-data", "m.csv", "exams.csv"], 2, "",
             "kernova: --sizer-data goes with --render\nTry 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--sizer", "--sizer-data", "exams.csv", "exams.csv"], 2, "",
             "kernova: --sizer-data \"exams.csv\" and FILE \"exams.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--data", "d.csv", "--sizer", "--sizer-data", "d.csv",
              "exams.csv"], 2, "",
             "kernova: --sizer-data \"d.csv\" and --data \"d.csv\" are the same file\n"
             "Try 'kernova --help'.\n", set()),
            (["--render", "o.png", "--bands", "exams.csv"], 2, "",
             "kernova: --bands is drawn in the figure and given in the data: it goes with "
             "--figure, OUT.svg, OUT.pdf or --data\nTry 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--bands", "--derived", "mean,spread", "exams.csv"], 2, "",
             "kernova: --bands is of the density and its derivatives: --derived needs density, "
             "d1 or d2 with it\nTry 'kernova --help'.\n", set()),
            (["--render", "o.svg", "--bands", "simultaneous", "--derived", "d1", "exams.csv"], 2,
             "", "kernova: --bands simultaneous is the density's: --derived needs density with "
             "it\nTry 'kernova --help'.\n", set()),
        ]
        for arguments, status, out, err, files in cases:
            before = files_under(folder)
            done = run(*arguments, cwd=folder)
            left = files_under(folder) - before
            got = (done.returncode, done.stdout, done.stderr, left)
            if got != (status, out, err, files):
                failures.append(f"{arguments}: expected {(status, out, err, files)}, got {got}")
            if "mc.png" in left and png_size(os.path.join(folder, "mc.png")) != (532, 286):
                failures.append("the picture is not 532 x 286")
            for name in left & holds.keys():
                if written_as(os.path.join(folder, name)) != holds[name]:
                    failures.append(f"{arguments}: {name} holds "
                                    f"{written_as(os.path.join(folder, name))}, not {holds[name]}")
            for name in left:
                failures += figure_faults(os.path.join(folder, name), arguments)
            for name in left:
                os.remove(os.path.join(folder, name))
            if any(open(os.path.join(folder, samples), "rb").read() != exams.encode()
                   for samples in ("exams.csv", "elsewhere/kept.csv")):
                failures.append(f"{arguments}: a samples file was overwritten")
                break

        # A FIFO (with a reader) and a device are written into and stay what
        # they are; a FIFO's name need not say PNG. Devices are made as root only.
        os.mkfifo(os.path.join(folder, "pipe"))
        streams = [("pipe", ["--render", "pipe"], b"\x89PNG\r\n\x1a\n"),
                   ("pipe", ["--render", "a.png", "--data", "pipe"], b"column,x,test_function\r\n")]
        if os.geteuid() == 0:
            os.mknod(os.path.join(folder, "null"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
            streams.append(("null", ["--render", "a.png", "--data", "null"], b""))
        for node, arguments, start in streams:
            path = os.path.join(folder, node)
            kind = stat.S_IFMT(os.stat(path).st_mode)
            done, got, after = into(path, arguments, folder)
            if (done.returncode, done.stderr) != (0, "") or not got.startswith(start) or \
                    (start and len(got) < 1000) or stat.S_IFMT(after.st_mode) != kind or \
                    (node == "null" and after.st_rdev != os.makedev(1, 3)):
                failures.append(f"{arguments} into {node}: {done.returncode} {done.stderr!r} "
                                f"{got[:32]!r}, left mode {after.st_mode:o}")
            if os.path.exists(os.path.join(folder, "a.png")):
                os.remove(os.path.join(folder, "a.png"))

        # The hand-written sketch draws the exams' own density, from the narrowest
        # spread it takes (4 bins) up, and says how many were missing.
        for spread in (4, 9.5):
            done = run("--render", "s.png", "--data", "s.csv", "--bandwidth", str(spread),
                       "--points", "500", "exams.sketch.csv", cwd=folder)
            head, rows = data_rows(os.path.join(folder, "s.csv")) if done.returncode == 0 \
                else ([], [])
            want = [density([61, 74, 88, 52], spread, float(r[0])) for r in rows]
            peak = max(want, default=0)
            off = max((abs(float(r[1]) - w) for r, w in zip(rows, want)), default=math.inf)
            if done.returncode != 0 or len(rows) != 500 or not off <= 1e-9 * peak:
                failures.append(f"the exams' sketch at spread {spread}: {done.stderr!r}, "
                                f"{len(rows)} rows, density off by {off / max(peak, 1e-300)}")
            for name in ("s.png", "s.csv"):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))

        # "-" is standard output: the picture as PNG, or the figure.
        for arguments, size in [(["--render", "-"], (532, 286)),
                                (["--render", "-", "--figure", "--size", "400x300"], (400, 300))]:
            done = run(*arguments, cwd=folder, text=False)
            head = done.stdout[:24]
            if done.returncode != 0 or head[:8] != b"\x89PNG\r\n\x1a\n" or \
                    struct.unpack(">II", head[16:24]) != size or done.stderr:
                failures.append(f"{arguments}: {done.returncode} {head!r} {done.stderr!r}")

        # Each rule sets the spread to its bandwidth exactly, said back as the
        # shortest text that reads back; a declared support changes neither.
        line = re.compile(r"spread (\S+) \((\w+) (\S+)\)\n")
        for rule in ["scott", "silverman", "sj", "isj", "lscv"]:
            said_by_support = []
            for support in [[], ["--support", "0:100000"], ["--support", "50:"]]:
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
                shortest = all(repr(float(t)) == t for t in (said[1], said[3]))
                if said[1] != said[3] or not shortest or not 3.6e-5 <= float(said[1]) <= 360:
                    failures.append(f"{arguments}: said {done.stdout!r}")
                said_by_support.append(said[1])
                os.remove(os.path.join(folder, "own.png"))
            if len(set(said_by_support)) > 1:
                failures.append(f"--bandwidth {rule}: the support changed the spread: "
                                f"{said_by_support}")

        # The data of own samples: x and each curve in the file's units, at
        # --points evenly over --range, held to the estimate's definition;
        # to a file or to standard output, which then holds nothing else (the
        # spread's line goes to standard error).
        scores = [61, 74, 88, 52]
        exams_data = ("exams.csv", scores)
        cases = [
            (["--points", "5", "--range", "50:90", "--bandwidth", "5"],
             "x,density (1/(score units))", [50, 60, 70, 80, 90], None, "d.csv", exams_data),
            (["--points", "4", "--range", "40:100", "--support", "40:", "--boundary",
              "renormalize", "--bandwidth", "7.5"],
             "x,density (1/(score units))", [40, 60, 80, 100], "renormalize", "d.csv",
             exams_data),
            (["--points", "5", "--range", "50:90", "--bandwidth", "5"],
             "x,density (1/(score units))", [50, 60, 70, 80, 90], None, "-", exams_data),
            # A density of some 1e200 per unit, which the doubles hold.
            (["--points", "5", "--range", "-2e-200:2e-200", "--bandwidth", "2e-201"],
             "x,density (1/(v units))", [-2e-200, -1e-200, 0, 1e-200, 2e-200], None, "d.csv",
             ("small.csv", small)),
        ]
        for options, heading, xs, method, to, (values_file, values) in cases:
            arguments = ["--render", "d.png", "--data", to, *options, values_file]
            done = run(*arguments, cwd=folder)
            said = (done.stdout, done.stderr) if to == "-" else (done.stderr, done.stdout)
            if done.returncode != 0 or said[1] != f"spread {options[-1]}\n":
                failures.append(f"{arguments}: {done.returncode} {done.stderr!r}")
                continue
            if to == "-":
                with open(os.path.join(folder, "d.csv"), "w", newline="") as f:
                    f.write(done.stdout)
            head, rows = data_rows(os.path.join(folder, "d.csv"))
            spread = float(options[options.index("--bandwidth") + 1])
            got = [(float(r[0]), float(r[1])) for r in rows]
            want = [(x, density(values, spread, x, 40, method)) for x in xs]
            if ",".join(head) != heading or len(got) != len(want) or any(
                    abs(gx - wx) > 1e-12 * max(1, abs(wx)) or abs(gy - wy) > 1e-10 * wy
                    for (gx, gy), (wx, wy) in zip(got, want)):
                failures.append(f"{arguments}: {head} {got}, expected {want}")
            for name in ("d.png", "d.csv"):
                os.remove(os.path.join(folder, name))

        # At the largest doubles: the curves' range stops at them, the density
        # and the running mean are the definition's (their distances taken
        # exactly, as no double holds them); the figure's rug has every sample
        # where the axis puts it.
        arguments = ["--render", "h.png", "--data", "h.csv", "--points", "5", "--bandwidth",
                     "1e308", "--derived", "density,mean", "huge.csv"]
        done = run(*arguments, cwd=folder)
        head, rows = data_rows(os.path.join(folder, "h.csv")) if done.returncode == 0 else ([], [])
        ok = len(rows) == 5
        for k, row in enumerate(rows):
            x = fractions.Fraction(-largest) + 2 * fractions.Fraction(largest) * k / 4
            us = [float((fractions.Fraction(v) - x) / fractions.Fraction(1e308)) for v in huge]
            weights = [math.exp(-u * u / 2) for u in us]
            f = sum(weights) / (len(huge) * math.sqrt(2 * math.pi)) / 1e308
            mean = sum(u * w for u, w in zip(us, weights)) / sum(weights) * 1e308
            got_x, got_f, got_mean = (float(c) for c in row[:3])
            ok = ok and got_x == float(x) and abs(got_f - f) <= 1e-10 * f \
                and abs(got_mean - mean) <= 1e-8 * 1e308 and len(row) == 3
        if not ok:
            failures.append(f"{arguments}: {done.returncode} {done.stderr!r} {head} {rows}")
        arguments = ["--render", "h.svg", "--figure", "huge.csv"]
        done = run(*arguments, cwd=folder)
        rug = []
        if done.returncode == 0:
            for line in ElementTree.parse(os.path.join(folder, "h.svg")).getroot().iter(
                    "{http://www.w3.org/2000/svg}polyline"):
                if line.get("stroke") == "#505050":  # the rug's gray
                    rug.append(float(line.get("points").split(",")[0]))
        # Where the rug's first and last ticks put the ends of the values.
        ok = len(rug) == len(huge) and all(
            abs((x - rug[0]) / (rug[-1] - rug[0]) - (v / 2 - huge[0] / 2) / 1.7e308) <= 1e-3
            for x, v in zip(rug, huge))
        if not ok:
            failures.append(f"{arguments}: {done.returncode} {done.stderr!r}, rug at {rug}")
        for name in ("h.png", "h.csv", "h.svg"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))

        # On a log scale x stays in the file's units, with ln_x beside it, and
        # the density is per file unit: g(ln v) / v.
        arguments = ["--render", "l.png", "--data", "l.csv", "--log", "--points", "3", "--range",
                     "50:100", "--bandwidth", "0.1", "exams.csv"]
        done = run(*arguments, cwd=folder)
        if done.returncode != 0:
            failures.append(f"{arguments}: {done.returncode} {done.stderr!r}")
        else:
            head, rows = data_rows(os.path.join(folder, "l.csv"))
            logs = [math.log(v) for v in scores]
            ln_xs = [math.log(50) + k * (math.log(100) - math.log(50)) / 2 for k in range(3)]
            expected = ["x", "ln_x", "density per score unit (1/(score units))"]
            ok = head == expected and len(rows) == 3
            for row, ln_x in zip(rows, ln_xs):
                x, lx, f = (float(c) for c in row)
                want = density(logs, 0.1, ln_x) / math.exp(ln_x)
                ok = ok and abs(lx - ln_x) <= 1e-14 and abs(x - math.exp(ln_x)) <= 1e-12 * x \
                    and abs(f - want) <= 1e-10 * want
            if not ok:
                failures.append(f"{arguments}: {head} {rows}")
            for name in ("l.png", "l.csv"):
                os.remove(os.path.join(folder, name))

        # The header of a Windows-1252 file comes out as UTF-8 in the data's
        # heading and in the figure.
        arguments = ["--render", "w.svg", "--figure", "--data", "w.csv", "fahrenheit.csv"]
        done = run(*arguments, cwd=folder)
        if done.returncode != 0:
            failures.append(f"{arguments}: {done.returncode} {done.stderr!r}")
        else:
            with open(os.path.join(folder, "w.csv"), encoding="utf-8", errors="replace") as f:
                heading = f.readline()
            drawn = "".join(ElementTree.parse(os.path.join(folder, "w.svg"))
                            .getroot().itertext())
            if heading != "x,density (1/(temperature °F units))\n" or \
                    "temperature °F" not in drawn or "\ufffd" in drawn:
                failures.append(f"{arguments}: heading {heading!r}, figure {drawn[:200]!r}")
            for name in ("w.svg", "w.csv"):
                os.remove(os.path.join(folder, name))

        # The words given in place of the figure's own, read back as a reader
        # reads them; a title of "" leaves none.
        default = "exams.csv, score: n = 4"
        for out in ("w.svg", "w.pdf"):
            for options, title, x_label in [
                    ([], default, "score"),
                    (["--title", "Exams, Class 3B", "--x-label", "score (points)"],
                     "Exams, Class 3B", "score (points)"),
                    (["--title", ""], None, "score"),
                    (["--title", "", "--x-label", ""], None, None)]:
                arguments = ["--render", out, *options, "exams.csv"]
                done = run(*arguments, cwd=folder)
                words = figure_words(os.path.join(folder, out)) if done.returncode == 0 else []
                titled = [w for w in words if w.startswith(title or default)]
                # (the x-axis title stands alone on its line, under the x labels)
                x_titled = [w for w in words if w == x_label or w.endswith(" score")]
                if done.returncode != 0 or done.stderr or len(titled) != (1 if title else 0) \
                        or "exams.csv" in " ".join(words) and title != default \
                        or x_titled != ([x_label] if x_label else []):
                    failures.append(f"{arguments}: {done.returncode} {done.stderr!r}, "
                                    f"the texts {words}")
                else:
                    failures += figure_faults(os.path.join(folder, out), arguments)
                os.remove(os.path.join(folder, out))

        # Each text of the default figure readable at its size, with the
        # density alone and with all five curves: growing with the figure
        # from the default size up, as large as there below it where the
        # panels leave the room.
        draws = random.Random(7)
        with open(os.path.join(folder, "waits.csv"), "w") as f:
            f.write("waiting (min)\n" + "".join(f"{draws.gauss(70, 12):.1f}\n"
                                                for _ in range(200)))
        for derived in [[], ["--derived", "density,mean,spread,d1,d2"]]:
            smallest = []
            for size in ["240x160", "480x320", "720x480", "960x640"]:
                arguments = ["--render", "r.pdf", "--size", size, *derived, "waits.csv"]
                done = run(*arguments, cwd=folder)
                smallest.append(smallest_text(os.path.join(folder, "r.pdf"))
                                if done.returncode == 0 else 0.0)
                if size == "480x320" and derived and smallest[-1] < 7:
                    failures.append(f"{arguments}: the smallest text is {smallest[-1]:.2f} pt")
            if not smallest[0] <= smallest[1] < smallest[2] < smallest[3]:
                failures.append(f"{derived}: the smallest texts at 240x160, 480x320, 720x480 "
                                f"and 960x640 are {smallest} pt")
            os.remove(os.path.join(folder, "r.pdf"))

        failures += study_faults(folder)
        failures += weighing_faults(folder)

        helped = run("--help", cwd=folder)
        for option in ["--live", "--column", "--weights", "--counts", "--support", "--render", "--data", "--page",
                       "--item", "--spread", "--distance", "--count", "--exact", "--sense",
                       "--derived", "--decimal-comma", "--log", "--figure", "--size", "--bandwidth",
                       "--boundary", "--range", "--points", "--overlay", "--bins", "cdf", "--title",
                       "--x-label", "1-300", "100-10000", "0-5", "0-814", "--bands",
                       "pointwise|simultaneous", "--level", "--resamples", "--random-start", "--sizer",
                       "slope|curvature", "--sizer-spreads", "--sizer-data", "--modes",
                       "--mode-test", "smoothed density",
                       "from 100 to 1000000", "from 1 to 1000"]:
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
