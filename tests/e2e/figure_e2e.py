"""Ctrl+G shows the Figure of the drawing in the graphics window, which can
then be resized: the Figure fills the new size, is not blank and differs from
the Picture. Ctrl+G again brings back the Picture at its size, pixel for
pixel. The view is kept for the next start; --figure shows the Figure for one
start only. FIGURE_SHOT, if set, names a PNG to keep the Figure in."""
import os
import subprocess
import sys

from kernova_driver import Kernova, capture, wait_for, xdotool

PICTURE = (532, 286)
FIGURE = (1100, 700)
WHITE, FUCHSIA = (255, 255, 255), (255, 0, 255)
SETTINGS = os.path.join(os.environ["XDG_CONFIG_HOME"], "kernova", "kernova.conf")


def size(window_id):
    geometry = xdotool("getwindowgeometry", window_id)
    return tuple(int(n) for n in geometry[geometry.index("Geometry:") + 1].split("x"))


def figure_setting():
    try:
        with open(SETTINGS) as f:
            return "figure=true" in f.read().split()
    except FileNotFoundError:
        return False


def place(kernova):
    kernova.place(kernova.main_id, 0, 0)
    kernova.place(kernova.graphics_id, 0, 300)


def toggle(kernova, expected_size):
    # Not synced: a synced move to where the pointer or a window already is
    # waits for an event that never comes.
    xdotool("mousemove", "100", "400", "click", "1")  # into the graphics window
    xdotool("key", "--window", kernova.graphics_id, "ctrl+g")
    wait_for(f"the graphics window at {expected_size}",
             lambda: size(kernova.graphics_id) == expected_size)


def main():
    with open("waits.csv", "w") as f:
        f.write("minutes\n")
        for i in range(400):
            f.write(f"{(i % 20) * 0.1 + (6 if i % 2 else 1):.3f}\n")
    with Kernova(sys.argv[1], "waits.csv") as kernova:
        place(kernova)
        wait_for("the samples in use", lambda: kernova.find_label("waits.csv"))
        kernova.click(kernova.control("push button", "Display Derived Functions : "),
                      within=(0, 0, 487, 184))
        picture = kernova.wait_for_picture(
            "the density", lambda p: sum(row.count(FUCHSIA) for row in p) > 300)
        assert size(kernova.graphics_id) == PICTURE

        xdotool("mousemove", "--sync", "100", "400", "click", "1")
        xdotool("key", "--window", kernova.graphics_id, "ctrl+g")
        wait_for("the Figure kept in the settings", figure_setting)
        xdotool("windowsize", "--sync", kernova.graphics_id, str(FIGURE[0]), str(FIGURE[1]))
        wait_for(f"the graphics window at {FIGURE}", lambda: size(kernova.graphics_id) == FIGURE)

        def figure_drawn(p):
            if (len(p[0]), len(p)) != FIGURE:
                return None
            colours = {colour for row in p for colour in row}
            inked = sum(1 for row in p for colour in row if colour != WHITE)
            return p if len(colours) > 20 and inked > 2000 else None

        figure = wait_for("the Figure at the new size", lambda: figure_drawn(capture(
            kernova.graphics_id)))
        # The density's line in the figure's print colour, black, never in
        # the picture's fuchsia.
        assert sum(1 for row in figure for (r, g, b) in row if r > 215 and g < 80 and b > 215) == 0, \
            "the density in the picture's colour"
        assert sum(1 for row in figure for colour in row if colour == (0, 0, 0)) > 500, \
            "no density in black"
        assert figure[:PICTURE[1]] != picture, "the Figure shows the Picture"
        if os.environ.get("FIGURE_SHOT"):
            subprocess.run(["import", "-window", kernova.graphics_id, os.environ["FIGURE_SHOT"]],
                           check=True)

        toggle(kernova, PICTURE)
        assert capture(kernova.graphics_id) == picture, "the Picture came back changed"
        wait_for("the Picture kept in the settings", lambda: not figure_setting())

        toggle(kernova, FIGURE)  # the Figure comes back at the size it was left at
    assert figure_setting()

    with Kernova(sys.argv[1]) as kernova:
        wait_for("the Figure at start, as kept", lambda: size(kernova.graphics_id) != PICTURE)
        place(kernova)
        toggle(kernova, PICTURE)
    assert not figure_setting()

    with Kernova(sys.argv[1], "--figure") as kernova:
        wait_for("the Figure with --figure", lambda: size(kernova.graphics_id) != PICTURE)
    assert not figure_setting(), "--figure is for this start only"
    print("e2e: Ctrl+G, the Figure resized and drawn, the Picture back exactly; kept; --figure: ok")


if __name__ == "__main__":
    main()
