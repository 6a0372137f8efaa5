#!/usr/bin/env bash
# The alert on GNOME Shell (Wayland, headless): by default the clock runs through XWayland, and its
# alert stays above the program the user works in while that is clicked and typed into, leaves it
# the keyboard focus, and opens at its stored place; with native Wayland forced, the alert is also
# a critical desktop notification, withdrawn when the alert is dismissed.
# Usage: test_gnome.sh TAVREL_EXECUTABLE      (needs PULSE_SERVER; tests/desktops/run.sh sets it)
source "$(dirname "$0")/lib.sh"
GNOME=("/usr/bin/python3" "$DESKTOP_TESTS/gnome.py")
desktop_windows() { "${GNOME[@]}" windows; }
desktop_click() { "${GNOME[@]}" click "$1" "$2"; }
desktop_type() { "${GNOME[@]}" type "$1"; }
desktop_screenshot() { "${GNOME[@]}" screenshot "$1" > /dev/null; }

# The shell, its session bus and its test extension, in a home of their own.
export XDG_RUNTIME_DIR=$RUN/xdg HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config
export XDG_DATA_HOME=$RUN/home/.local/share GSETTINGS_BACKEND=keyfile
extension=tavrel-test@tavrel.invalid
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CONFIG_HOME/glib-2.0/settings"
cp -r "$DESKTOP_TESTS/gnome-extension" "$XDG_DATA_HOME/gnome-shell/extensions/$extension"
printf "[org/gnome/shell]\nenabled-extensions=['%s']\n" "$extension" \
  > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
start_system_bus
dbus-daemon --session --address="unix:path=$RUN/session-bus" --nofork --nopidfile \
  > "$RUN/session-bus.log" 2>&1 &
desktop_pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/session-bus
wait_for 10 test -S "$RUN/session-bus"
export WAYLAND_DISPLAY=tavrel-gnome-$$
env -u DISPLAY gnome-shell --wayland --headless --virtual-monitor 1280x800 \
  --wayland-display "$WAYLAND_DISPLAY" > "$RUN/gnome-shell.log" 2>&1 &
desktop_pids+=($!)
gnome_ready() { "${GNOME[@]}" ready; }
wait_for 60 gnome_ready || { echo "FAIL: GNOME Shell did not start"; tail -30 "$RUN/gnome-shell.log"; exit 1; }
"${GNOME[@]}" prepare
# The shell's XWayland, as the desktop gives it to the programs it starts.
DISPLAY=$("${GNOME[@]}" env DISPLAY)
XAUTHORITY=$("${GNOME[@]}" env XAUTHORITY)
export DISPLAY XAUTHORITY
echo "GNOME Shell $(gnome-shell --version | awk '{ print $3 }') on $WAYLAND_DISPLAY, XWayland $DISPLAY"

source "$DESKTOP_TESTS/../e2e/lib.sh" "$1"
trap 'e2e_cleanup; desktop_stop' EXIT
SHOTS=$E2E_ARTIFACTS/desktops
mkdir -p "$SHOTS"

start_other_program
click_window_middle "$OTHER"
type_into_other_program "warming up"
pass "the other program has the keyboard"

check_alert_on_xwayland gnome

# shellcheck disable=SC2016 # Python, not shell
critical_shown() {
  "${GNOME[@]}" notifications | /usr/bin/python3 -c '
import json, sys
sys.exit(0 if any(n["title"] == "Time to ID!" and n["urgency"] == 3 for n in json.load(sys.stdin)) else 1)'
}
check_alert_on_native_wayland gnome critical_shown "the shell (as a critical one)"
report_alert_after_click
