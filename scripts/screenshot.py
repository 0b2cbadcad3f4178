"""Writes one PNG of both windows side by side after the first Monte Carlo
run. Run through scripts/screenshot, which provides the X server."""
import struct
import sys
import zlib

import pyatspi

from kernova_driver import FIRST_TRIAL, Kernova, capture, wait_for

MARGIN = 16
BACKGROUND = (58, 66, 78)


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
        # Apart, as a capture shows only what no other window covers.
        kernova.place(kernova.main_id, 0, 0)
        kernova.place(kernova.graphics_id, 0, 300)
        # Pressed through the accessibility bus rather than the mouse, so that
        # no pointer leaves the button highlighted.
        kernova.control("push button", "Monte Carlo Method").queryAction().doAction(0)
        derived = kernova.control("push button", "Display Derived Functions : ")
        wait_for("the end of the run", lambda: derived.getState().contains(pyatspi.STATE_ENABLED))
        picture = kernova.wait_for_picture("the first run on the picture",
                                           lambda p: p[276][0] == FIRST_TRIAL)
        main_window = capture(kernova.main_id)

    windows = [main_window, picture]
    width = MARGIN + sum(len(w[0]) + MARGIN for w in windows)
    height = 2 * MARGIN + max(len(w) for w in windows)
    sheet = [[BACKGROUND] * width for _ in range(height)]
    left = MARGIN
    for window in windows:
        for y, row in enumerate(window):
            sheet[MARGIN + y][left:left + len(row)] = row
        left += len(window[0]) + MARGIN
    with open(output, "wb") as file:
        file.write(png(sheet))
    print(f"screenshot: {output}, {width} x {height}")


if __name__ == "__main__":
    main()
