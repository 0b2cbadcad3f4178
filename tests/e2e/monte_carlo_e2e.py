"""Both windows appear; "Monte Carlo Method" is found by its accessible name
and pressed with the mouse; the graphics window then shows the first run."""
import signal
import subprocess
import sys
import time

import pyatspi


def wait_for(what, probe, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"e2e: gave up waiting for {what}")


def find(node, role, name):
    if node is None:
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        hit = find(child, role, name)
        if hit:
            return hit
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.split()


def capture(window_id):
    """The window's pixels as rows of (r, g, b), read from a binary PPM."""
    ppm = subprocess.run(["import", "-window", window_id, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    data = ppm[pos + 1:]
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def main():
    desktop = pyatspi.Registry.getDesktop(0)  # starts the accessibility bus first
    program = subprocess.Popen([sys.argv[1]])
    try:
        app = wait_for("the program on the accessibility bus",
                       lambda: next((a for a in desktop if a is not None and a.name == "Kernova"
                                     and a.childCount == 2), None))
        titles = sorted(window.name for window in app)
        assert titles == ["Graphics Form", "Kernova"], titles

        main_id = xdotool("search", "--sync", "--onlyvisible", "--name", "^Kernova$")[0]
        graphics_id = xdotool("search", "--sync", "--onlyvisible", "--name", "^Graphics Form$")[0]
        # Side by side, so that a capture of the picture shows no other window.
        xdotool("windowmove", "--sync", main_id, "0", "0")
        xdotool("windowmove", "--sync", graphics_id, "0", "300")

        button = find(app, "push button", "Monte Carlo Method")
        derived = find(app, "push button", "Display Derived Functions : ")
        assert button and derived, "buttons not found by their accessible names"
        assert not derived.getState().contains(pyatspi.STATE_ENABLED)

        def button_centre():
            box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return (box.x + box.width // 2, box.y + box.height // 2) if box.y < 100 else None
        x, y = wait_for("the moved window's coordinates", button_centre)
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

        first_trial = (0, 128, 0)
        picture = wait_for("the first run on the picture",
                           lambda: (lambda p: p if p[276][0] == first_trial else None)(capture(graphics_id)))
        assert len(picture) == 286 and len(picture[0]) == 532, (len(picture[0]), len(picture))
        assert picture[150][44] == (255, 0, 0), picture[150][44]  # the sixth trial, rejected
        assert picture[246][0] == (0, 0, 0), picture[246][0]  # the curve starts at column 0
        counts = {}
        for row in picture:
            for colour in row:
                counts[colour] = counts.get(colour, 0) + 1
        for colour, least in [((0, 128, 0), 500), ((255, 0, 0), 300), ((0, 0, 0), 531),
                              ((128, 128, 128), 100)]:
            assert counts.get(colour, 0) >= least, (colour, counts.get(colour, 0))
        wait_for("Display Derived Functions to become enabled",
                 lambda: derived.getState().contains(pyatspi.STATE_ENABLED))

        program.send_signal(signal.SIGTERM)
        program.wait(timeout=10)
        print("e2e: both windows, the run through the mouse, the picture: ok")
    finally:
        if program.poll() is None:
            program.kill()


if __name__ == "__main__":
    main()
