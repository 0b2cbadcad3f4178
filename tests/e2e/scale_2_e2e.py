"""At QT_SCALE_FACTOR=2 both windows are twice as large, the controls keep the
layout they have at 96 dpi, and the picture of the first Monte Carlo run shows
every one of its pixels as a sharp 2 x 2 block of the colour it has at scale 1."""
import sys

import pyatspi

from kernova_driver import FIRST_TRIAL, Kernova, capture, wait_for, xdotool

MAIN, GRAPHICS = (487, 184), (532, 286)
# Roles whose place and size the window fixes; labels size themselves to their text.
PLACED = {"push button", "check box", "radio button", "slider", "spin button", "panel", "page tab"}


def size(window_id):
    geometry = xdotool("getwindowgeometry", window_id)
    return tuple(int(n) for n in geometry[geometry.index("Geometry:") + 1].split("x"))


def layout(kernova):
    """Every placed control on view, by role and name, with its box in the
    window's own device-independent pixels (as the accessibility bus gives it)."""
    boxes = []

    def walk(node, origin):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if node.getRoleName() in PLACED and node.getState().contains(pyatspi.STATE_SHOWING):
            boxes.append((node.getRoleName(), node.name,
                          box.x - origin[0], box.y - origin[1], box.width, box.height))
        for child in node:
            walk(child, origin)

    for window in kernova.app:
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        walk(window, (box.x, box.y))
    return sorted(boxes)


def first_run(kernova, scale):
    """Places the windows one below the other, presses "Monte Carlo Method"
    with the mouse and captures the picture once the run has ended."""
    kernova.place(kernova.main_id, 0, 0)
    kernova.place(kernova.graphics_id, 0, 200 * scale)
    button = kernova.control("push button", "Monte Carlo Method")
    derived = kernova.control("push button", "Display Derived Functions : ")
    kernova.click(button, within=(0, 0, scale * MAIN[0], scale * MAIN[1]), scale=scale)
    wait_for("the end of the run", lambda: derived.getState().contains(pyatspi.STATE_ENABLED))
    return capture(kernova.graphics_id)


def main():
    with Kernova(sys.argv[1]) as kernova:
        layout_at_1 = layout(kernova)
        picture = first_run(kernova, 1)
    assert (len(picture[0]), len(picture)) == GRAPHICS, (len(picture[0]), len(picture))
    assert picture[276][0] == FIRST_TRIAL, picture[276][0]

    with Kernova(sys.argv[1], QT_SCALE_FACTOR="2") as kernova:
        assert size(kernova.main_id) == (2 * MAIN[0], 2 * MAIN[1]), size(kernova.main_id)
        assert size(kernova.graphics_id) == (2 * GRAPHICS[0], 2 * GRAPHICS[1])
        layout_at_2 = layout(kernova)
        scaled = first_run(kernova, 2)

    moved = [(a, b) for a, b in zip(layout_at_1, layout_at_2) if a != b]
    assert len(layout_at_1) == len(layout_at_2) > 15 and not moved, moved[:5]
    assert (len(scaled[0]), len(scaled)) == (2 * GRAPHICS[0], 2 * GRAPHICS[1])
    for y, row in enumerate(picture):
        for x, colour in enumerate(row):
            block = {scaled[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)}
            assert block == {colour}, f"pixel ({x}, {y}) is {colour}, its block {block}"
    print(f"e2e: at scale 2 both windows doubled, {len(layout_at_1)} controls in place, "
          f"{GRAPHICS[0]} x {GRAPHICS[1]} picture pixels each a sharp 2 x 2 block: ok")


if __name__ == "__main__":
    main()
