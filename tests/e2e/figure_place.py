"""The Figure opens clear of the main window, which stays on top, and whole
on the screen: from the start (--figure) and when the Picture turns into it
(Ctrl+G). Run under a window manager (E2E_WM=1), whose frames count, on
screens of several sizes and scales (E2E_SCREEN, QT_SCALE_FACTOR). With a
folder as its second argument it leaves a screenshot of each there."""
import os
import subprocess
import sys
import time

from kernova_driver import Kernova, xdotool


def frame(window_id):
    """The window's frame on the screen, as the window manager drew it."""
    words = subprocess.run(["xwininfo", "-id", window_id, "-frame"], check=True,
                           capture_output=True, text=True).stdout
    client = {k.strip(): v.strip() for k, v in
              (line.split(":", 1) for line in words.splitlines() if ":" in line)}
    extents = subprocess.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"], check=True,
                             capture_output=True, text=True).stdout
    left, right, top, bottom = (int(n) for n in extents.split("=")[1].split(","))
    x, y = int(client["Absolute upper-left X"]), int(client["Absolute upper-left Y"])
    w, h = int(client["Width"]), int(client["Height"])
    return x - left, y - top, x + w + right, y + h + bottom


def settled(window_id):
    """The frame once it has stood still for a moment."""
    last = None
    for _ in range(50):
        now = frame(window_id)
        if now == last:
            return now
        last = now
        time.sleep(0.2)
    return last


def check(name, screen, main_box, figure_box):
    screen_w, screen_h = screen
    for title, (x0, y0, x1, y1) in [("Kernova", main_box), ("the Figure", figure_box)]:
        assert 0 <= x0 and 0 <= y0 and x1 <= screen_w and y1 <= screen_h, \
            f"{name}: {title} at {(x0, y0, x1, y1)} is not whole on {screen_w} x {screen_h}"
    overlap_w = min(main_box[2], figure_box[2]) - max(main_box[0], figure_box[0])
    overlap_h = min(main_box[3], figure_box[3]) - max(main_box[1], figure_box[1])
    assert overlap_w <= 0 or overlap_h <= 0, \
        f"{name}: the main window covers the Figure: {main_box} {figure_box}"
    print(f"e2e: {name} on {screen_w} x {screen_h}: the Figure {figure_box} whole and clear "
          f"of the main window {main_box}: ok")


def shoot(folder, name):
    if folder:
        path = os.path.join(folder, f"figure-place-{name}.png")
        subprocess.run(["import", "-window", "root", path], check=True)
        print(f"e2e: screenshot {path}")


def main():
    program = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else None
    screen = tuple(int(n) for n in xdotool("getdisplaygeometry"))
    tag = f"{screen[0]}x{screen[1]}-scale{os.environ.get('QT_SCALE_FACTOR', '1')}"
    with Kernova(program, "--figure") as kernova:
        check("from the start", screen, settled(kernova.main_id), settled(kernova.graphics_id))
        shoot(folder, f"{tag}-start")
    with Kernova(program) as kernova:
        picture = settled(kernova.graphics_id)
        xdotool("windowactivate", "--sync", kernova.graphics_id)
        xdotool("key", "--clearmodifiers", "ctrl+g")
        for _ in range(50):
            if settled(kernova.graphics_id) != picture:
                break
            time.sleep(0.1)
        check("after the Picture", screen, settled(kernova.main_id), settled(kernova.graphics_id))
        shoot(folder, f"{tag}-toggled")


if __name__ == "__main__":
    main()
