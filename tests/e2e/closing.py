"""Under a window manager, a close request is what a click on a window's close
button sends: the window manager asks the program (WM_DELETE_WINDOW). The
graphics window refuses it and the program goes on; closing "Kernova" ends
the program with status 0. run_e2e.sh starts the window manager (E2E_WM=1)."""
import subprocess
import sys
import time

from kernova_driver import Kernova


def ask_to_close(window_id):
    subprocess.run(["wmctrl", "-i", "-c", hex(int(window_id))], check=True)


def viewable(window_id):
    return "IsViewable" in subprocess.run(["xwininfo", "-id", window_id], check=True,
                                          capture_output=True, text=True).stdout


def main():
    with Kernova(sys.argv[1]) as kernova:
        ask_to_close(kernova.graphics_id)
        time.sleep(1)  # room for a close that would wrongly be accepted
        assert kernova.process.poll() is None, "the program ended on the graphics window's close"
        assert viewable(kernova.graphics_id), "the graphics window closed"
        ask_to_close(kernova.main_id)
        try:
            status = kernova.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            sys.exit("e2e: the program still runs 15 s after its main window was closed")
        assert status == 0, f"the program ended with status {status}"
    print("e2e: the graphics window's close refused, the main window's close ends the program "
          "with status 0: ok")


if __name__ == "__main__":
    main()
