#!/usr/bin/env bash
# The alert on KDE Plasma's KWin (Wayland, headless): by default the clock runs through XWayland,
# and its alert stays above the program the user works in while that is clicked and typed into,
# leaves it the keyboard focus, and opens at its stored place; with native Wayland forced, the
# alert is also a critical notification (shown by plasmashell), withdrawn when it is dismissed.
# Usage: test_kde.sh TAVREL_EXECUTABLE      (needs PULSE_SERVER; tests/desktops/run.sh sets it)
source "$(dirname "$0")/lib.sh"
KDE=("/usr/bin/python3" "$DESKTOP_TESTS/kde.py")
desktop_windows() { "${KDE[@]}" windows; }
desktop_click() { "${KDE[@]}" click "$1" "$2"; }
desktop_type() { "${KDE[@]}" type "$1"; }
desktop_screenshot() { "${KDE[@]}" screenshot "$1" > /dev/null; }

export XDG_RUNTIME_DIR=$RUN/xdg HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config
start_system_bus
dbus-daemon --session --address="unix:path=$RUN/session-bus" --nofork --nopidfile \
  > "$RUN/session-bus.log" 2>&1 &
desktop_pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/session-bus
wait_for 10 test -S "$RUN/session-bus"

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
kwin_ready() { "${KDE[@]}" ready; }
wait_for 30 kwin_ready || { echo "FAIL: KWin does not answer on the bus"; exit 1; }
echo "KWin $("$RUN/kwin_wayland" --version 2>/dev/null | awk '{ print $2 }') on $WAYLAND_DISPLAY, XWayland $DISPLAY"

source "$DESKTOP_TESTS/../e2e/lib.sh" "$1"
trap 'e2e_cleanup; desktop_stop' EXIT
SHOTS=$E2E_ARTIFACTS/desktops
mkdir -p "$SHOTS"

# foot (1.13) dies of a division by zero on the virtual screen's unknown physical size.
start_other_program weston-terminal
click_window_middle "$OTHER"
type_into_other_program "warming up"
pass "the other program has the keyboard"

# --- By default: XWayland.
write_alert_settings
set_clock "2030-01-02 09:14:50"
start_desktop_clock
main=$(window_json "Tavrel")
[ "$(field "$main" x11)" = true ] || fail "the clock does not run through XWayland: $main"
pass "the clock chose the X11 platform (XWayland)"
click_other_program
type_into_other_program "before the alert"
wait_for 20 has_window "Time to ID!" || fail "no alert at 09:15"
sleep 1
check_alert_in_front "when it opened"
click_other_program
sleep 1
check_alert_in_front "after a click on the other program"
type_into_other_program "typed while the alert is up"
check_alert_in_front "after typing"
echo "KWin's frame of the alert: $(field "$(window_json "Time to ID!")" frame)"
desktop_screenshot "$SHOTS/kde-xwayland.png"
echo "screenshot: $SHOTS/kde-xwayland.png"
click_window_middle "Time to ID!"
wait_for 5 no_window "Time to ID!" || fail "a click did not dismiss the alert"
pass "a click dismissed the alert"
stop_clock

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
start_notification_monitor
set_clock "2030-01-02 09:19:50"
start_desktop_clock QT_QPA_PLATFORM=wayland
[ "$(field "$(window_json "Tavrel")" x11)" = false ] || fail "the clock does not run on native Wayland"
wait_for 20 has_window "Time to ID!" || fail "no alert at 09:20 on native Wayland"
sleep 1
echo "native Wayland, when it opened: $(describe_alert)"
wait_for 10 notification_id > /dev/null || fail "no critical notification \"Time to ID!\" was posted"
id=$(notification_id)
# shellcheck disable=SC2016 # Python, not shell
popup_shown() {
  desktop_windows | /usr/bin/python3 -c '
import json, sys
sys.exit(0 if any(w["notification"] and w["wm_class"].endswith("plasmashell") for w in json.load(sys.stdin)) else 1)'
}
no_popup() { ! popup_shown; }
wait_for 10 popup_shown || fail "plasmashell shows no notification ($(desktop_windows))"
pass "notification $id posted with urgency critical, and plasmashell shows it"
sleep 1
desktop_screenshot "$SHOTS/kde-wayland.png"
echo "screenshot: $SHOTS/kde-wayland.png"
click_window_middle "Time to ID!"
wait_for 5 no_window "Time to ID!" || fail "a click did not dismiss the alert on native Wayland"
wait_for 5 close_seen "$id" || fail "notification $id was not withdrawn"
wait_for 10 no_popup || fail "plasmashell still shows the notification"
pass "dismissing the alert withdrew notification $id"

# What the window alone does here (reported, not required), with the next minute's alert: the
# compositor's view after a click on the other program.
set_clock "2030-01-02 09:20:57"
wait_for 10 has_window "Time to ID!" || fail "no alert at 09:21 on native Wayland"
click_other_program
sleep 1
echo "native Wayland, after a click on the other program: $(describe_alert)"
