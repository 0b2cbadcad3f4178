"""With live redraw on, the picture follows the spread slider without a
press: started with --live, a display of derived functions is pressed once,
then the Monte Carlo page's slider is moved through the accessibility bus and
the picture changes. --live is for one start only; Ctrl+L in a window is
kept for the next start."""
import os
import sys
import time

from kernova_driver import FIRST_TRIAL, Kernova, capture, find, wait_for, xdotool

SETTINGS = os.path.join(os.environ["XDG_CONFIG_HOME"], "kernova", "kernova.conf")


def live_setting():
    try:
        with open(SETTINGS) as f:
            return "live=true" in f.read().split()
    except FileNotFoundError:
        return False


def spread_follows_the_slider(kernova):
    """Presses the run and the display once, then moves the slider."""
    kernova.place(kernova.main_id, 0, 0)
    kernova.place(kernova.graphics_id, 0, 300)
    kernova.click(kernova.control("push button", "Monte Carlo Method"), within=(0, 0, 487, 184))
    kernova.wait_for_picture("the first run", lambda p: p[276][0] == FIRST_TRIAL)
    kernova.click(kernova.control("push button", "Display Derived Functions : "),
                  within=(0, 0, 487, 184))
    displayed = kernova.wait_for_picture("the density", lambda p: p[276][0] != FIRST_TRIAL)

    page = kernova.control("filler", "Monte Carlo")  # the page itself, not its tab
    slider = find(page, "slider", "Fuzzyness (spread) : ")
    assert slider, "no spread slider on the Monte Carlo page"
    slider.queryValue().currentValue = 60
    kernova.wait_for_picture("the density at the new spread", lambda p: p != displayed)


def main():
    with Kernova(sys.argv[1], "--live") as kernova:
        spread_follows_the_slider(kernova)
    assert not live_setting(), "--live is for this start only"

    with Kernova(sys.argv[1]) as kernova:
        kernova.place(kernova.graphics_id, 0, 300)
        xdotool("mousemove", "--sync", "100", "400", "click", "1")  # into the picture's window
        xdotool("key", "--window", kernova.graphics_id, "ctrl+l")
        wait_for("Ctrl+L kept in the settings", live_setting)

    with Kernova(sys.argv[1]) as kernova:
        spread_follows_the_slider(kernova)
    print("e2e: --live, the slider moved, the picture followed; Ctrl+L kept: ok")


if __name__ == "__main__":
    main()
