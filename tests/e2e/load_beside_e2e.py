"""A file named on the command line is read beside the window: while it
loads, the main window answers on the accessibility bus, says that the run
waits, and the load shows its progress bar; its Cancel then stops the load
and leaves the samples as they were. The file is a FIFO that this script
writes to, so the load lasts until the script has seen what it needs,
whatever the machine's speed."""
import os
import sys
import threading

import pyatspi

from kernova_driver import Kernova, find, wait_for


def feed(path, stop):
    """Writes numbers to the FIFO until stop is set or the reader has gone."""
    try:
        with open(path, "w") as fifo:  # waits for the program to open it
            fifo.write("value\n")
            i = 0
            while not stop.wait(0.01):
                fifo.write("".join(f"{(i + k) % 997 * 0.5}\n" for k in range(1000)))
                fifo.flush()
                i += 1000
    except BrokenPipeError:
        pass  # the load was stopped


def main():
    path = os.path.abspath("large.csv")
    os.mkfifo(path)
    stop = threading.Event()
    writer = threading.Thread(target=feed, args=(path, stop), daemon=True)
    writer.start()
    with Kernova(sys.argv[1], path) as kernova:
        kernova.place(kernova.main_id, 0, 0)
        kernova.place(kernova.graphics_id, 0, 300)
        bar = wait_for("the load's progress bar",
                       lambda: find(kernova.app, "progress bar", "Loading samples"))
        assert bar.getState().contains(pyatspi.STATE_SHOWING), "the progress bar is hidden"
        run = kernova.control("push button", "Monte Carlo Method")
        assert not run.getState().contains(pyatspi.STATE_ENABLED), "the run does not wait"
        tabs = [child.name for child in kernova.control("page tab list", lambda _: True)]
        assert "Monte Carlo" in tabs, tabs
        assert writer.is_alive(), "the load ended before the window was asked"

        # Its Cancel stops the load: the bar goes, the run no longer waits,
        # and the file is not taken.
        cancel = wait_for("the load's Cancel", lambda: find(kernova.app, "push button", "Cancel"))
        kernova.click(cancel, within=(0, 0, 1280, 1024))
        wait_for("the progress bar gone",
                 lambda: not find(kernova.app, "progress bar", "Loading samples")
                 or not bar.getState().contains(pyatspi.STATE_SHOWING))
        wait_for("the run enabled again",
                 lambda: run.getState().contains(pyatspi.STATE_ENABLED))
        assert kernova.find_label("large.csv") is None, "the cancelled file was taken"
        stop.set()
        writer.join()
    print("e2e: the window answers while a file loads beside it, and Cancel stops the load: ok")

if __name__ == "__main__":
    main()
