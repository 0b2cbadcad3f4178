"""Under a window manager, the dialogs and the help opened from the graphics
window stand above the main window, which stays on top of it: the window
manager's stacking order says so. The help's frame lies whole on the screen,
a small one included (run_e2e.sh reads E2E_SCREEN; E2E_WM=1 starts the
window manager)."""
import subprocess
import sys

from kernova_driver import Kernova, wait_for, xdotool


def shown(title):
    """The visible windows of that title (xdotool fails when there are none)."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True, text=True).stdout.split()


def stacking():
    """The windows the window manager frames, as it stacks them, bottom first."""
    words = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=True,
                           capture_output=True, text=True).stdout.split("#")[1]
    return [int(w, 16) for w in words.replace(",", " ").split()]


def frame(window_id):
    """The window with its frame: left, top, right, bottom on the screen.
    xwininfo, since xdotool counts the frame twice in a framed window's place."""
    info = dict(line.strip().split(": ", 1) for line in subprocess.run(
        ["xwininfo", "-id", window_id], check=True, capture_output=True,
        text=True).stdout.splitlines() if ": " in line)
    x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
    w, h = int(info["Width"]), int(info["Height"])
    extents = subprocess.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"], check=True,
                             capture_output=True, text=True).stdout.split("=")[1]
    left, right, top, bottom = (int(n) for n in extents.split(","))
    return x - left, y - top, x + w + right, y + h + bottom


def opened_above_main(kernova, title):
    """The window of that title the program opens, once the window manager
    stacks it; it must lie above the main window."""
    def opened():
        return next((w for w in shown(title) if w != kernova.graphics_id), None)
    window = wait_for(title, opened)
    order = wait_for(f"{title} in the stacking order",
                     lambda: (lambda s: s if int(window) in s else None)(stacking()))
    assert order.index(int(window)) > order.index(int(kernova.main_id)), \
        f"{title} lies beneath the main window: {[hex(w) for w in order]}"
    return window


def press_on_graphics_window(kernova, keys):
    xdotool("windowactivate", "--sync", kernova.graphics_id)
    xdotool("key", keys)


def close_with(window, keys, title):
    xdotool("windowactivate", "--sync", window)
    xdotool("key", keys)
    wait_for(f"{title} to close", lambda: window not in shown(title))


def main():
    screen_w, screen_h = (int(n) for n in xdotool("getdisplaygeometry"))
    # A home folder where no file can be made, not even by root (sysfs): the
    # save proposed there fails, and its message box shows.
    with Kernova(sys.argv[1], HOME="/sys/kernel") as kernova:
        press_on_graphics_window(kernova, "F1")
        help_window = opened_above_main(kernova, "Kernova Help")
        x0, y0, x1, y1 = frame(help_window)
        assert 0 <= x0 and 0 <= y0 and x1 <= screen_w and y1 <= screen_h, \
            f"the help at {(x0, y0, x1, y1)} is not whole on {screen_w} x {screen_h}"
        close_with(help_window, "Escape", "Kernova Help")

        press_on_graphics_window(kernova, "ctrl+o")
        close_with(opened_above_main(kernova, "Open Samples"), "Escape", "Open Samples")

        press_on_graphics_window(kernova, "ctrl+s")
        close_with(opened_above_main(kernova, "Save Picture As"), "Return", "Save Picture As")
        close_with(opened_above_main(kernova, "Graphics Form"), "Return", "Graphics Form")
    print(f"e2e: on {screen_w} x {screen_h}, the help, the Open and Save dialogs and a message "
          "box opened from the graphics window lie above the main window, the help whole on "
          "the screen: ok")


if __name__ == "__main__":
    main()
