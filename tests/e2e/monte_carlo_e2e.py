"""Both windows appear; "Monte Carlo Method" is found by its accessible name
and pressed with the mouse; the graphics window then shows the first run."""
import sys

import pyatspi

from kernova_driver import FIRST_TRIAL, Kernova, wait_for


def main():
    with Kernova(sys.argv[1]) as kernova:
        titles = sorted(window.name for window in kernova.app)
        assert titles == ["Graphics Form", "Kernova"], titles
        # Side by side, so that a capture of the picture shows no other window.
        kernova.place(kernova.main_id, 0, 0)
        kernova.place(kernova.graphics_id, 0, 300)

        button = kernova.control("push button", "Monte Carlo Method")
        derived = kernova.control("push button", "Display Derived Functions : ")
        assert not derived.getState().contains(pyatspi.STATE_ENABLED)
        kernova.click(button, within=(0, 0, 487, 184))

        picture = kernova.wait_for_picture("the first run on the picture",
                                           lambda p: p[276][0] == FIRST_TRIAL)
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
    print("e2e: both windows, the run through the mouse, the picture: ok")


if __name__ == "__main__":
    main()
