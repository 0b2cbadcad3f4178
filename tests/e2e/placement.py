"""At start both windows are whole on the screen and neither lies over the
other (the main window stays on top, so it would hide the picture). Run on
screens of several sizes (run_e2e.sh reads E2E_SCREEN), without a window
manager: the windows' own places are what the program chose."""
import sys

from kernova_driver import Kernova, xdotool


def box(window_id):
    words = xdotool("getwindowgeometry", window_id)
    x, y = (int(n) for n in words[words.index("Position:") + 1].split(","))
    w, h = (int(n) for n in words[words.index("Geometry:") + 1].split("x"))
    return x, y, x + w, y + h


def main():
    screen_w, screen_h = (int(n) for n in xdotool("getdisplaygeometry"))
    with Kernova(sys.argv[1]) as kernova:
        main_box, graphics_box = box(kernova.main_id), box(kernova.graphics_id)
    for name, (x0, y0, x1, y1) in [("Kernova", main_box), ("Graphics Form", graphics_box)]:
        assert 0 <= x0 and 0 <= y0 and x1 <= screen_w and y1 <= screen_h, \
            f"{name} at {(x0, y0, x1, y1)} is not whole on {screen_w} x {screen_h}"
    overlap_w = min(main_box[2], graphics_box[2]) - max(main_box[0], graphics_box[0])
    overlap_h = min(main_box[3], graphics_box[3]) - max(main_box[1], graphics_box[1])
    assert overlap_w <= 0 or overlap_h <= 0, f"the windows overlap: {main_box} {graphics_box}"
    print(f"e2e: on {screen_w} x {screen_h} both windows whole and apart: ok "
          f"({main_box}, {graphics_box})")


if __name__ == "__main__":
    main()
