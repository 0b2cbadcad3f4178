"""kernova FILE opens the file's samples at start: the Monte Carlo page says
which samples are in use, the picture shows their ticks alone, and "Display
Derived Functions : ", pressed with the mouse, draws their density. A file
that cannot be used says why on standard error at once, while the window
shows it in a message box, and the program goes on."""
import math
import select
import subprocess
import sys

import pyatspi

from kernova_driver import Kernova, wait_for

GRAY, FUCHSIA = (128, 128, 128), (255, 0, 255)


def main():
    # Two bumps of waiting times, written as a table with a text column first.
    with open("waits.csv", "w") as f:
        f.write("day,minutes\n")
        for i in range(2000):
            u = (i + 0.5) / 2000
            f.write(f"d{i},{-math.log(u) + (8 if i % 2 else 0):.6f}\n")
    with Kernova(sys.argv[1], "waits.csv") as kernova:
        kernova.place(kernova.main_id, 0, 0)
        kernova.place(kernova.graphics_id, 0, 300)
        label = wait_for("the samples in use on the page", lambda: kernova.find_label("waits.csv"))
        lines = label.name.split("\n")
        assert lines[:3] == ["waits.csv", "column 2, minutes",
                             "2 000 samples, 0 missing"], label.name
        assert lines[3].startswith("σ = ") and "(Silverman" in lines[3], label.name

        picture = kernova.wait_for_picture("the ticks of the samples",
                                           lambda p: p[285].count(GRAY) > 50)
        colours = {colour for row in picture for colour in row}
        assert colours == {GRAY, (255, 255, 255)}, colours

        derived = kernova.control("push button", "Display Derived Functions : ")
        assert derived.getState().contains(pyatspi.STATE_ENABLED)
        kernova.click(derived, within=(0, 0, 487, 184))
        kernova.wait_for_picture("the density of the samples",
                                 lambda p: sum(row.count(FUCHSIA) for row in p) > 300)
    refused_file(sys.argv[1])
    print("e2e: a file from the command line, its ticks, its density; a refused one: ok")


def refused_file(program):
    with open("short.tsv", "w") as f:
        f.write("x\ty\n1\t2\n3\n")
    process = subprocess.Popen([program, "short.tsv"], stderr=subprocess.PIPE, text=True)
    try:
        expected = "kernova: short.tsv, line 3: 1 cell where the header has 2"
        lines = []
        while expected not in lines:
            ready, _, _ = select.select([process.stderr], [], [], 30)
            assert ready, f"no refusal on standard error, only {lines}"
            lines.append(process.stderr.readline().rstrip("\n"))
        assert process.poll() is None, "the program went on with its window"
    finally:
        process.kill()
        process.wait()


if __name__ == "__main__":
    main()
