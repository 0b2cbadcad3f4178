#!/usr/bin/env bash
# Runs a Python script that starts the built program in a real X server
# (Xvfb), on its own session bus, and drives it through the accessibility bus
# the way a screen reader or an automation tool sees it.
# The script imports kernova_driver from this folder.
# Usage: run_e2e.sh script.py path/to/kernova [more arguments for the script]
# The screen is 1280 x 1024 unless E2E_SCREEN gives another (WIDTHxHEIGHTxDEPTH).
# There is no window manager, so the windows stand where the program puts
# them, unless E2E_WM=1 starts one (Openbox): it frames the windows, keeps
# their stacking order and closes a window the way a user does.
set -euo pipefail
script=$(realpath "$1")
program=$(realpath "$2")
shift 2
here=$(dirname "$(realpath "$0")")
tools=(Xvfb xdotool import dbus-run-session)
[ "${E2E_WM:-}" = 1 ] && tools+=(openbox wmctrl xprop xwininfo)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (run scripts/deps)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "e2e: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

export DISPLAY=":$(cat "$work/display")"
if [ "${E2E_WM:-}" = 1 ]; then
    # Openbox's own settings, not the user's; it is up once it has named
    # itself on the root window.
    XDG_CONFIG_HOME="$work/wm-config" openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
    wmctrl -m >/dev/null 2>&1 || { echo "e2e: the window manager did not start"; cat "$work/wm.log"; exit 1; }
fi
# Settings the program keeps go to the test's own folder, never the user's.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work"
export XDG_CONFIG_HOME="$work/config"
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
chmod 700 "$work"
cd "$work"  # the program must start from any folder
dbus-run-session -- /usr/bin/python3 "$script" "$program" "$@" 2> >(grep -v '^dbus-daemon' >&2)
