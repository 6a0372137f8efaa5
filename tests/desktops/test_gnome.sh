#!/usr/bin/env bash
# The alert on GNOME Shell (Wayland, headless): by default the clock runs through XWayland, and its
# alert stays above the program the user works in while that is clicked and typed into, leaves it
# the keyboard focus, and opens at its stored place; with native Wayland forced, the alert is also
# a critical desktop notification, withdrawn when the alert is dismissed.
# Usage: test_gnome.sh TAVREL_EXECUTABLE      (needs PULSE_SERVER; tests/desktops/run.sh sets it)
source "$(dirname "$0")/lib.sh"
use_desktop_driver gnome

# The shell, its session bus and its test extension, in a home of their own.
export XDG_RUNTIME_DIR=$RUN/xdg HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config
export XDG_DATA_HOME=$RUN/home/.local/share GSETTINGS_BACKEND=keyfile
extension=tavrel-test@tavrel.invalid
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CONFIG_HOME/glib-2.0/settings"
cp -r "$DESKTOP_TESTS/gnome-extension" "$XDG_DATA_HOME/gnome-shell/extensions/$extension"
# Do Not Disturb is on: the shell then shows no banner for an ordinary notification (such as the
# "Screen Lock disabled" it posts once in a home started without GNOME's display manager, which
# would stand before any other banner until the user is seen active), but still does for a
# critical one.
printf "[org/gnome/shell]\nenabled-extensions=['%s']\n[org/gnome/desktop/notifications]\nshow-banners=false\n" \
  "$extension" > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
start_session_buses
export WAYLAND_DISPLAY=tavrel-gnome-$$
env -u DISPLAY gnome-shell --wayland --headless --virtual-monitor 1280x800 \
  --wayland-display "$WAYLAND_DISPLAY" > "$RUN/gnome-shell.log" 2>&1 &
desktop_pids+=($!)
wait_for 60 desktop_driver ready || { echo "FAIL: GNOME Shell did not start"; tail -30 "$RUN/gnome-shell.log"; exit 1; }
desktop_driver prepare
# The shell's XWayland, as the desktop gives it to the programs it starts.
DISPLAY=$(desktop_driver env DISPLAY)
XAUTHORITY=$(desktop_driver env XAUTHORITY)
export DISPLAY XAUTHORITY
echo "GNOME Shell $(gnome-shell --version | awk '{ print $3 }') on $WAYLAND_DISPLAY, XWayland $DISPLAY"

source "$DESKTOP_TESTS/../e2e/lib.sh" "$1"
begin_clock_checks

start_other_program
click_window_middle "$OTHER"
type_into_other_program "warming up"
pass "the other program has the keyboard"

check_alert_on_xwayland gnome

# shellcheck disable=SC2016 # Python, not shell
critical_held() {
  desktop_driver notifications | /usr/bin/python3 -c '
import json, sys
sys.exit(0 if any(n["title"] == "Time to ID!" and n["urgency"] == 3 for n in json.load(sys.stdin)) else 1)'
}
# shellcheck disable=SC2016 # Python, not shell
banner_for_alert() {
  desktop_driver banner | /usr/bin/python3 -c '
import json, sys
b = json.load(sys.stdin)
sys.exit(0 if b["title"] == "Time to ID!" and b["urgency"] == 3 and b["shown"] else 1)'
}
# Seen: held by the tray and out on screen as its banner (not only queued).
critical_seen() { critical_held && banner_for_alert; }
check_alert_on_native_wayland gnome critical_seen "the shell (as a critical one, its banner out)"
fails critical_held || fail "the shell still holds \"Time to ID!\""
fails banner_for_alert || fail "the shell still shows the banner of \"Time to ID!\": $(desktop_driver banner)"
echo "the shell's banner now: $(desktop_driver banner)"
report_alert_after_click
