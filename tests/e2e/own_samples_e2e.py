"""kernova FILE opens the file's samples at start: the Monte Carlo page says
which samples are in use, the picture shows their ticks alone, and "Display
Derived Functions : ", pressed with the mouse, draws their density. With
--live, a spread typed into the page's edit and taken with Enter redraws the
density and is said exactly beside the file; one beyond the spreads the file
allows turns the edit pink and keeps the spread; the own spread slider, moved
to its last step, sets ten times the values' range. A file that cannot be
used says why on standard error at once, while the window shows it in a
message box, and the program goes on."""
import math
import select
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from kernova_driver import Kernova, capture, wait_for, xdotool

GRAY, FUCHSIA, PINK = (128, 128, 128), (255, 0, 255), (255, 224, 224)


def spread_line(kernova):
    """The line of the label beside the file that says the spread."""
    label = kernova.find_label("waits.csv")
    return label.name.split("\n")[3] if label else None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def place(window_id, x, y):
    """Moves a window there, also where it stands there already (where the
    program opens it as it was last left), which a synced move would wait on."""
    xdotool("windowmove", window_id, str(x), str(y))

    def placed():
        geometry = xdotool("getwindowgeometry", window_id)
        return geometry[geometry.index("Position:") + 1] == f"{x},{y}"
    wait_for(f"the window at {x},{y}", placed)


def typed_spread(kernova, values):
    """Types spreads into the own spread's edit and moves its slider."""
    place(kernova.main_id, 0, 0)
    place(kernova.graphics_id, 0, 300)
    # Away from the button the last start pressed: a synced move to where the
    # pointer already is waits for an event that never comes.
    xdotool("mousemove", "--sync", "900", "900")
    wait_for("the samples in use", lambda: kernova.find_label("waits.csv"))
    kernova.click(kernova.control("push button", "Display Derived Functions : "),
                  within=(0, 0, 487, 184))
    shown = kernova.wait_for_picture("the density of the samples",
                                     lambda p: sum(row.count(FUCHSIA) for row in p) > 300)
    edit = kernova.control("text", "Spread σ")
    assert showing(edit), "the own spread's edit is hidden"

    # The edit keeps the keyboard's focus once clicked.
    kernova.click(edit, within=(0, 0, 487, 184))

    def type_in(text):
        xdotool("key", "--window", kernova.main_id, "ctrl+a")
        xdotool("type", "--window", kernova.main_id, text)
        xdotool("key", "--window", kernova.main_id, "Return")

    def says(spread):
        line = spread_line(kernova) or ""
        return line == spread or line.startswith(spread + " ")

    type_in("0.05")
    wait_for("the typed spread beside the file", lambda: says("σ = 0.05"))
    narrow = kernova.wait_for_picture("the density at the typed spread", lambda p: p != shown)

    type_in("1e9")
    box = edit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

    def pink():
        pixels = capture(kernova.main_id)
        return any(pixels[y][x] == PINK for y in range(box.y, box.y + box.height)
                   for x in range(box.x, box.x + box.width))
    wait_for("the edit turned pink", pink)
    assert says("σ = 0.05"), spread_line(kernova)
    assert capture(kernova.graphics_id) == narrow, "a refused spread redrew the picture"

    sliders = find_all(kernova.app, "slider")
    own = [s for s in sliders if showing(s) and s.queryValue().maximumValue == 814]
    assert len(own) == 1, [(s.name, s.queryValue().maximumValue, showing(s)) for s in sliders]
    own[0].queryValue().currentValue = 814
    widest = f"σ = {10 * (max(values) - min(values)):.4g}"
    wait_for(f"{widest} beside the file", lambda: says(widest))
    kernova.wait_for_picture("the density at the widest spread", lambda p: p != narrow)


def find_all(node, role):
    """Every node of the role below node."""
    found = []
    try:
        if node.getRoleName() == role:
            found.append(node)
        for index in range(node.childCount):
            found += find_all(node.getChildAtIndex(index), role)
    except GLib.GError:
        pass
    return found


def main():
    # Two bumps of waiting times, written as a table with a text column first.
    values = []
    with open("waits.csv", "w") as f:
        f.write("day,minutes\n")
        for i in range(2000):
            u = (i + 0.5) / 2000
            values.append(float(f"{-math.log(u) + (8 if i % 2 else 0):.6f}"))
            f.write(f"d{i},{values[-1]:.6f}\n")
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
    with Kernova(sys.argv[1], "--live", "waits.csv") as kernova:
        typed_spread(kernova, values)
    refused_file(sys.argv[1])
    print("e2e: a file from the command line, its ticks, its density; its spread typed, "
          "refused and slid; a refused file: ok")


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
