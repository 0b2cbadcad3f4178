"""Under a window manager, a close request is what a click on a window's close
button sends: the window manager asks the program (WM_DELETE_WINDOW). The
graphics window refuses it and the program goes on; closing "Kernova" ends
the program with status 0, at once also while a file loads that never
ends: a FIFO nothing writes to, or one whose writer stays silent. run_e2e.sh
starts the window manager (E2E_WM=1)."""
import os
import subprocess
import sys
import threading
import time

import pyatspi

from kernova_driver import Kernova, find, wait_for


def ask_to_close(window_id):
    subprocess.run(["wmctrl", "-i", "-c", hex(int(window_id))], check=True)


def viewable(window_id):
    return "IsViewable" in subprocess.run(["xwininfo", "-id", window_id], check=True,
                                          capture_output=True, text=True).stdout


def silent_writer(path, stop):
    """Opens the FIFO for writing once the program reads it, and writes nothing."""
    while not stop.is_set():
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:  # no reader yet
            time.sleep(0.01)
            continue
        stop.wait()
        os.close(fd)


def close_main(kernova, within, what):
    ask_to_close(kernova.main_id)
    try:
        status = kernova.process.wait(timeout=within)
    except subprocess.TimeoutExpired:
        sys.exit(f"e2e: the program still runs {within} s after its main window was closed "
                 f"({what})")
    assert status == 0, f"the program ended with status {status} ({what})"


def main():
    with Kernova(sys.argv[1]) as kernova:
        ask_to_close(kernova.graphics_id)
        time.sleep(1)  # room for a close that would wrongly be accepted
        assert kernova.process.poll() is None, "the program ended on the graphics window's close"
        assert viewable(kernova.graphics_id), "the graphics window closed"
        close_main(kernova, 15, "nothing loading")

    for what, writer in [("a FIFO nothing writes to", False), ("a silent writer", True)]:
        path = os.path.abspath("never.csv")
        os.mkfifo(path)
        stop = threading.Event()
        thread = threading.Thread(target=silent_writer, args=(path, stop), daemon=True)
        if writer:
            thread.start()
        try:
            with Kernova(sys.argv[1], path) as kernova:
                bar = wait_for("the load's progress bar",
                               lambda: find(kernova.app, "progress bar", "Loading samples"))
                assert bar.getState().contains(pyatspi.STATE_SHOWING), "the bar is hidden"
                close_main(kernova, 1, what)
        finally:
            stop.set()
            if writer:
                thread.join()
            os.remove(path)
    print("e2e: the graphics window's close refused, the main window's close ends the program "
          "with status 0, within a second while a FIFO loads: ok")


if __name__ == "__main__":
    main()
