"""Writes one PNG of both windows as they open, one above the other, after
the first Monte Carlo run and a display of three of its derived functions.
Run through scripts/screenshot, which provides the X server."""
import struct
import sys
import zlib

import pyatspi

from kernova_driver import FIRST_TRIAL, Kernova, capture, wait_for

MARGIN = 16
BACKGROUND = (58, 66, 78)
FUCHSIA, TEAL, MAROON = (255, 0, 255), (0, 128, 128), (128, 0, 0)


def png(rows):
    """The rows of (r, g, b) as PNG bytes, with no time stamp, so that the
    same pixels always give the same file."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    program, output = sys.argv[1], sys.argv[2]
    with Kernova(program) as kernova:
        # Pressed and ticked through the accessibility bus rather than the
        # mouse, so that no pointer leaves a control highlighted.
        kernova.control("push button", "Monte Carlo Method").queryAction().doAction(0)
        derived = kernova.control("push button", "Display Derived Functions : ")
        wait_for("the end of the run", lambda: derived.getState().contains(pyatspi.STATE_ENABLED))
        kernova.wait_for_picture("the first run on the picture", lambda p: p[276][0] == FIRST_TRIAL)
        for box in ["Running Mean [mu(x) - x]", "First Derivative D'(x)"]:
            kernova.control("check box", box).queryAction().doAction(0)
        derived.queryAction().doAction(0)
        picture = kernova.wait_for_picture(
            "the derived functions", lambda p: sum(row.count(FUCHSIA) for row in p) > 300
            and sum(row.count(TEAL) for row in p) > 300 and sum(row.count(MAROON) for row in p) > 300)
        main_window = capture(kernova.main_id)

    # As the windows open: the main window above the picture, on one axis.
    windows = [main_window, picture]
    width = 2 * MARGIN + max(len(w[0]) for w in windows)
    height = MARGIN + sum(len(w) + MARGIN for w in windows)
    sheet = [[BACKGROUND] * width for _ in range(height)]
    top = MARGIN
    for window in windows:
        left = (width - len(window[0])) // 2
        for y, row in enumerate(window):
            sheet[top + y][left:left + len(row)] = row
        top += len(window) + MARGIN
    with open(output, "wb") as file:
        file.write(png(sheet))
    print(f"screenshot: {output}, {width} x {height}")


if __name__ == "__main__":
    main()
