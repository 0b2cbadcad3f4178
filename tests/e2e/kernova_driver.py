"""What the end-to-end scripts share: the program started on the accessibility
bus, its windows found by title and placed, a button found by its accessible
name and pressed with the mouse, and a window's pixels captured from the X
server. run_e2e.sh provides the X server and the session bus."""
import os
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The first Monte Carlo run after start, as the picture shows it.
FIRST_TRIAL = (0, 128, 0)


def wait_for(what, probe, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    sys.exit(f"e2e: gave up waiting for {what}")


def find(node, role, name):
    """The first node of the role whose name is name, or passes name(text).
    A node that goes while it is looked at (a dialog closing) holds none."""
    if node is None:
        return None
    try:
        if node.getRoleName() == role and (name(node.name) if callable(name) else node.name == name):
            return node
        count = node.childCount
    except GLib.GError:
        return None
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except GLib.GError:
            continue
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


class Kernova:
    """The program, from start until the end of a with block.

    app is its node on the accessibility bus; main_id and graphics_id are the
    X windows "Kernova" and "Graphics Form"."""

    def __init__(self, program, *arguments, **environment):
        self.desktop = pyatspi.Registry.getDesktop(0)  # starts the accessibility bus first
        self.process = subprocess.Popen([program, *arguments], env={**os.environ, **environment})

    def __enter__(self):
        try:
            self.app = wait_for("the program on the accessibility bus",
                                lambda: next((a for a in self.desktop if a is not None
                                              and a.name == "Kernova" and a.childCount == 2), None))
            self.main_id = xdotool("search", "--sync", "--onlyvisible", "--name", "^Kernova$")[0]
            self.graphics_id = xdotool("search", "--sync", "--onlyvisible", "--name",
                                       "^Graphics Form$")[0]
        except BaseException:
            self.process.kill()
            raise
        return self

    def __exit__(self, *exc):
        # The program ends on SIGTERM, as a session's end asks it to.
        try:
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
                self.process.wait(timeout=10)
        finally:
            if self.process.poll() is None:
                self.process.kill()
        return False

    def place(self, window_id, x, y):
        xdotool("windowmove", "--sync", window_id, str(x), str(y))

    def find_label(self, first_line):
        """The label whose text begins with first_line, or None."""
        return find(self.app, "label", lambda text: text.split("\n")[0] == first_line)

    def control(self, role, name):
        node = find(self.app, role, name)
        assert node, f"no {role} named {name!r}"
        return node

    def click(self, node, within, scale=1):
        """Clicks the middle of a control once it lies within (x0, y0, x1, y1)
        of the screen, as it does after its window was placed there. The bus
        gives device-independent pixels; the mouse moves in the screen's."""
        def centre():
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            x, y = scale * box.x + scale * box.width // 2, scale * box.y + scale * box.height // 2
            return (x, y) if within[0] <= x < within[2] and within[1] <= y < within[3] else None
        x, y = wait_for("the control's place on the screen", centre)
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def wait_for_picture(self, what, test):
        """The graphics window's pixels once test(pixels) holds."""
        return wait_for(what, lambda: (lambda p: p if test(p) else None)(capture(self.graphics_id)))
