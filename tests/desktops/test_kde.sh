#!/usr/bin/env bash
# The alert on KDE Plasma's KWin (Wayland, headless): by default the clock runs through XWayland,
# and its alert stays above the program the user works in while that is clicked and typed into,
# leaves it the keyboard focus, and opens at its stored place; with native Wayland forced, the
# alert is also a critical notification (shown by plasmashell), withdrawn when it is dismissed.
# Usage: test_kde.sh TAVREL_EXECUTABLE      (needs PULSE_SERVER; tests/desktops/run.sh sets it)
source "$(dirname "$0")/lib.sh"
use_desktop_driver kde

export XDG_RUNTIME_DIR=$RUN/xdg HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config
start_session_buses

# The input program, from the protocol description KWin implements.
protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
wayland-scanner client-header "$protocol" "$RUN/fake-input-client-protocol.h"
wayland-scanner private-code "$protocol" "$RUN/fake-input-protocol.c"
cc -O1 -I"$RUN" -o "$RUN/fakeinput" "$DESKTOP_TESTS/fakeinput.c" "$RUN/fake-input-protocol.c" \
  -lwayland-client
export TAVREL_FAKEINPUT=$RUN/fakeinput TAVREL_KWIN_LOG=$RUN/kwin.log

# Debian's kwin_wayland carries a file capability (cap_sys_resource) that an unprivileged start
# here refuses; a copy has none. Its screenshot and restricted-protocol checks are off, as a
# test's tools are no desktop programs. The program it starts reports the environment KWin gives
# its programs (the XWayland display).
cp /usr/bin/kwin_wayland "$RUN/kwin_wayland"
printf '#!/bin/sh\nenv > "%s.new" && mv "%s.new" "%s"\nexec sleep 100000\n' \
  "$RUN/kwin-env" "$RUN/kwin-env" "$RUN/kwin-env" > "$RUN/report-env.sh"
chmod +x "$RUN/report-env.sh"
export WAYLAND_DISPLAY=tavrel-kde-$$
env -u DISPLAY KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  "$RUN/kwin_wayland" --virtual --width 1280 --height 800 --socket "$WAYLAND_DISPLAY" \
  --no-lockscreen --xwayland "$RUN/report-env.sh" > "$TAVREL_KWIN_LOG" 2>&1 &
desktop_pids+=($!)
wait_for 60 test -s "$RUN/kwin-env" || { echo "FAIL: KWin did not start"; tail -30 "$TAVREL_KWIN_LOG"; exit 1; }
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$RUN/kwin-env")
export DISPLAY
wait_for 30 desktop_driver ready || { echo "FAIL: KWin does not answer on the bus"; exit 1; }
echo "KWin $("$RUN/kwin_wayland" --version 2>/dev/null | awk '{ print $2 }') on $WAYLAND_DISPLAY, XWayland $DISPLAY"

source "$DESKTOP_TESTS/../e2e/lib.sh" "$1"
begin_clock_checks

# foot (1.13) dies of a division by zero on the virtual screen's unknown physical size.
start_other_program weston-terminal
click_window_middle "$OTHER"
type_into_other_program "warming up"
pass "the other program has the keyboard"

check_alert_on_xwayland kde

# --- Native Wayland, forced, with Plasma's notification service (plasmashell).
env -u DISPLAY QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd \
  > "$RUN/kactivitymanagerd.log" 2>&1 &
desktop_pids+=($!)
env -u DISPLAY QT_QPA_PLATFORM=wayland plasmashell > "$RUN/plasmashell.log" 2>&1 &
desktop_pids+=($!)
notifications_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications | grep -q true
}
wait_for 60 notifications_owned || fail "plasmashell did not take the notification service ($(tail -5 "$RUN/plasmashell.log"))"
# shellcheck disable=SC2016 # Python, not shell
popup_shown() {
  desktop_windows | /usr/bin/python3 -c '
import json, sys
sys.exit(0 if any(w["notification"] and w["wm_class"].endswith("plasmashell") for w in json.load(sys.stdin)) else 1)'
}
check_alert_on_native_wayland kde popup_shown plasmashell
report_alert_after_click
