#!/usr/bin/env bash
# Shared helpers of the desktop tests: a private run directory, a private session and system bus,
# the other program (a Wayland terminal whose typed lines land in a file), and the checks on
# a window list. Each desktop's test names its driver (use_desktop_driver: gnome.py or kde.py,
# which answer the same commands), starts its desktop, then sources tests/e2e/lib.sh for the
# clock's faked time and settings file and calls begin_clock_checks.
# shellcheck disable=SC2034 # DESKTOP_TESTS, APP_PID and TAVREL_E2E_SERVERS are for the tests and lib.sh
set -euo pipefail

DESKTOP_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Checked before a desktop starts: tests/e2e/lib.sh, sourced once it runs, ends the test without
# one, and with a clean-up of its own only.
: "${PULSE_SERVER:?the desktop tests need a PulseAudio server (tests/desktops/run.sh starts one)}"
# wait_for, shared with the other tests.
source "$DESKTOP_TESTS/../../scripts/servers.sh"
# The desktop is the display, and tests/desktops/run.sh gives the sound server.
TAVREL_E2E_SERVERS=given
RUN=$(mktemp -d "${TAVREL_TEST_TMP:-/tmp}/desktop.XXXXXX")
chmod 700 "$RUN"
mkdir -m 700 "$RUN/xdg" "$RUN/home"
desktop_pids=()
MONITOR_PID=

# Ends the desktop's programs one by one, the last started first, each before what it needs: a
# GNOME Shell whose session bus went first was at times killed outright by its SIGTERM (exit
# status 143, where it otherwise exits 0), before it removed its XWayland's lock files and
# sockets. In a run with a leftovers check (TAVREL_TEST_TMP), the displays whose lock files its
# programs hold are noted for the check first.
desktop_stop() {
  local pid i
  if [ -n "$MONITOR_PID" ]; then kill "$MONITOR_PID" 2>/dev/null || true; fi
  if [ -n "${TAVREL_TEST_TMP:-}" ] && [ -f "$TAVREL_TEST_TMP/displays" ]; then
    desktop_x_displays >> "$TAVREL_TEST_TMP/displays"
  fi
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
    pid=${desktop_pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  # What they started and left running when they ended (KWin's session program, Plasma's
  # start-up helpers) goes too: SIGTERM, and SIGKILL to what is still there 2 s later.
  local strays
  strays=$(desktop_strays)
  if [ -n "$strays" ]; then
    # shellcheck disable=SC2086 # one process id a word
    kill $strays 2> /dev/null || true
    wait_for 2 test -z "$(desktop_strays)" || kill -KILL $(desktop_strays) 2> /dev/null || true
  fi
  if [ -z "${KEEP_E2E:-}" ]; then rm -rf "$RUN"; else echo "kept $RUN"; fi
}

# desktop_strays: the process ids of the programs given this desktop's runtime folder that are
# neither this script nor started by it: what the desktop's programs left behind.
desktop_strays() {
  local environ pid parent
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    tr '\0' '\n' 2> /dev/null < "$environ" | grep -qxF "XDG_RUNTIME_DIR=$RUN/xdg" || continue
    parent=$pid
    while [ "$parent" -gt 1 ] && [ "$parent" -ne $$ ]; do
      parent=$(awk '{ print $4 }' "/proc/$parent/stat" 2> /dev/null) || break
    done
    [ "$parent" = 1 ] && echo "$pid"
  done
}

# desktop_x_displays: "PID DISPLAY_NUMBER SOCKET_INODE" of each X display whose lock file one of
# the desktop's programs holds (GNOME Shell's XWayland takes two), as scripts/servers.sh notes its
# X servers.
desktop_x_displays() {
  local lock holder number pid
  for lock in /tmp/.X*-lock; do
    [ -f "$lock" ] || continue
    holder=$(tr -d ' \n' 2> /dev/null < "$lock")
    number=${lock#/tmp/.X}
    number=${number%-lock}
    for pid in "${desktop_pids[@]}"; do
      if [ "$holder" = "$pid" ]; then echo "$pid $number $(stat -c %i "/tmp/.X11-unix/X$number" 2> /dev/null)"; fi
    done
  done
}
trap desktop_stop EXIT
# A test ended by a signal cleans up as well: without a trap of its own, bash dies of SIGTERM or
# SIGHUP at once and runs no EXIT trap, leaving the desktop running (with its X lock files and
# sockets in /tmp).
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 130' INT

# use_desktop_driver NAME: the desktop's driver, tests/desktops/NAME.py, behind desktop_windows,
# desktop_click X Y, desktop_type TEXT and desktop_screenshot FILE (and desktop_driver COMMAND...
# for the rest of what it answers).
use_desktop_driver() {
  DESKTOP_DRIVER=(/usr/bin/python3 "$DESKTOP_TESTS/$1.py")
}
desktop_driver() { "${DESKTOP_DRIVER[@]}" "$@"; }
desktop_windows() { desktop_driver windows; }
desktop_click() { desktop_driver click "$1" "$2"; }
desktop_type() { desktop_driver type "$1"; }
desktop_screenshot() { desktop_driver screenshot "$1" > /dev/null; }

# start_session_buses: the stand-in system bus and a session bus of the test's own, in the
# environment of everything started after.
start_session_buses() {
  start_system_bus
  dbus-daemon --session --address="unix:path=$RUN/session-bus" --nofork --nopidfile \
    > "$RUN/session-bus.log" 2>&1 &
  desktop_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/session-bus
  wait_for 10 test -S "$RUN/session-bus"
}

# begin_clock_checks: after tests/e2e/lib.sh is sourced, the clean-up of both, and the folder of
# the screenshots ($SHOTS).
begin_clock_checks() {
  # The desktop is stopped even where the clock's clean-up stumbles.
  trap '{ e2e_cleanup || true; }; desktop_stop' EXIT
  SHOTS=$E2E_ARTIFACTS/desktops
  mkdir -p "$SHOTS"
}

# start_system_bus: a bus standing in for the system bus, which the desktops look up at start.
start_system_bus() {
  cat > "$RUN/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$RUN/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$RUN/system-bus.conf" --nofork --nopidfile > "$RUN/system-bus.log" 2>&1 &
  desktop_pids+=($!)
  for _ in $(seq 50); do [ -S "$RUN/system-bus" ] && break; sleep 0.1; done
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$RUN/system-bus
}

# window_json TITLE: the window so titled from desktop_windows, as JSON with its place in the
# stacking order ("index", 0 the bottom-most); empty when there is none.
window_json() {
  desktop_windows | /usr/bin/python3 -c '
import json, sys
windows = json.load(sys.stdin)
for i, w in enumerate(windows):
    if w["title"] == sys.argv[1]:
        w["index"] = i
        print(json.dumps(w))
        break' "$1"
}

# field JSON NAME
field() { /usr/bin/python3 -c 'import json, sys; v = json.loads(sys.argv[1])[sys.argv[2]]; print(str(v).lower() if isinstance(v, bool) else v)' "$1" "$2"; }

# fails COMMAND...: succeeds when the command fails.
fails() { ! "$@"; }

has_window() { [ -n "$(window_json "$1")" ]; }
no_window() { [ -z "$(window_json "$1")" ]; }

# start_other_program [weston-terminal]: a terminal titled "Other program" (foot, or weston-terminal),
# whose typed lines go to $RUN/typed.
OTHER="Other program"
start_other_program() {
  : > "$RUN/typed"
  if [ "${1:-foot}" = weston-terminal ]; then
    printf '#!/bin/sh\nprintf "\\033]0;%s\\007"\nexec cat > "%s"\n' "$OTHER" "$RUN/typed" > "$RUN/other.sh"
    chmod +x "$RUN/other.sh"
    env -u DISPLAY weston-terminal --shell="$RUN/other.sh" > "$RUN/terminal.log" 2>&1 &
  else
    env -u DISPLAY foot --title "$OTHER" --window-size-pixels=700x500 -- sh -c "cat > '$RUN/typed'" \
      > "$RUN/terminal.log" 2>&1 &
  fi
  desktop_pids+=($!)
  wait_for 15 has_window "$OTHER" || { echo "FAIL: the terminal's window did not appear"; cat "$RUN/terminal.log"; exit 1; }
}

# click_other_program: a click into the other program, at a point of it that neither the alert nor
# the clock's main window covers.
click_other_program() {
  local point
  point=$(desktop_windows | /usr/bin/python3 -c '
import json, sys
windows = json.load(sys.stdin)
other = next(w for w in windows if w["title"] == sys.argv[1])
covers = [w for w in windows if w["title"] in ("Time to ID!", "Tavrel")]
def covered(x, y):
    return any(w["x"] <= x < w["x"] + w["width"] and w["y"] <= y < w["y"] + w["height"] for w in covers)
for fy in (0.9, 0.7, 0.5, 0.3):
    for fx in (0.1, 0.3, 0.5, 0.7, 0.9):
        x, y = int(other["x"] + fx * other["width"]), int(other["y"] + fy * other["height"])
        if not covered(x, y):
            print(x, y)
            sys.exit(0)
sys.exit("no free point")' "$OTHER")
  # shellcheck disable=SC2086 # "X Y"
  desktop_click $point
}

# click_window_middle TITLE
click_window_middle() {
  local w
  w=$(window_json "$1")
  desktop_click "$(($(field "$w" x) + $(field "$w" width) / 2))" "$(($(field "$w" y) + $(field "$w" height) / 2))"
}

typed_has() { grep -qx "$1" "$RUN/typed"; }

# type_into_other_program TEXT: types a line and checks that the other program got it.
type_into_other_program() {
  desktop_type "$1"
  wait_for 5 typed_has "$1" || fail "the line \"$1\" did not reach the other program (got: $(cat "$RUN/typed"))"
}

# check_alert_in_front WHEN: the alert above the other program, not focused, the other program
# focused, the alert's client area at the stored place and size.
check_alert_in_front() {
  local alert other
  alert=$(window_json "Time to ID!")
  other=$(window_json "$OTHER")
  [ -n "$alert" ] || fail "$1: no alert window ($(desktop_windows))"
  [ "$(field "$alert" index)" -gt "$(field "$other" index)" ] || fail "$1: the alert is below the other program ($(desktop_windows))"
  [ "$(field "$alert" focus)" = false ] || fail "$1: the alert has the keyboard focus"
  [ "$(field "$other" focus)" = true ] || fail "$1: the other program lost the keyboard focus ($(desktop_windows))"
  local place
  place="$(field "$alert" x),$(field "$alert" y) $(field "$alert" width)x$(field "$alert" height)"
  [ "$place" = "$ALERT_PLACE" ] || fail "$1: the alert is at $place, not at its stored $ALERT_PLACE"
  pass "$1: the alert is above the other program, unfocused, at $place"
}

# describe_alert: where the alert stands against the other program, as the compositor sees it.
describe_alert() {
  local alert other
  alert=$(window_json "Time to ID!")
  other=$(window_json "$OTHER")
  [ -n "$alert" ] || { echo "no alert window"; return; }
  printf '%s the other program, %s, at %s,%s %sx%s\n' \
    "$([ "$(field "$alert" index)" -gt "$(field "$other" index)" ] && echo above || echo below)" \
    "$([ "$(field "$alert" focus)" = true ] && echo "focused" || echo "not focused")" \
    "$(field "$alert" x)" "$(field "$alert" y)" "$(field "$alert" width)" "$(field "$alert" height)"
}

# write_alert_settings: the clock armed at a one-minute interval, sound on, no auto-close, the
# alert window's stored place ALERT_X, ALERT_Y.
ALERT_X=760
ALERT_Y=150
ALERT_PLACE="$ALERT_X,$ALERT_Y 400x300"
write_alert_settings() {
  write_ini <<INI
[MainWindow]
timerActive=true
timerMinutes=1
audioActive=true
visualActive=true
autoCloseEnabled=false
[AlertWindow]
alertwindowPosX=$ALERT_X
alertwindowPosY=$ALERT_Y
alertwindowHighX=400
alertwindowVertY=300
INI
}

# start_desktop_clock [env assignments...]: the clock under libfaketime on the desktop, without a
# platform of its own choosing unless one is given; waits for its main window.
start_desktop_clock() {
  env -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland "$@" \
    LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$E2E_BIN/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
  wait_for 20 has_window "Tavrel" || fail "the clock's window did not appear"
}

# start_notification_monitor: records the notification interface's traffic on the session bus, and
# the answers (which name no interface).
start_notification_monitor() {
  dbus-monitor "interface='org.freedesktop.Notifications'" "type='method_return'" > "$RUN/notifications.log" 2>&1 &
  MONITOR_PID=$!
  sleep 0.5
}

# notification_id: the id the notification service gave the clock's "Time to ID!", posted with
# urgency critical, as the monitor saw it; fails when there was none.
notification_id() {
  /usr/bin/python3 - "$RUN/notifications.log" <<'PY'
import re, sys
blocks = re.split(r"\n(?=method call|signal|method return|error)", open(sys.argv[1]).read())
for call in blocks:
    head = call.split("\n", 1)[0]
    if ("member=Notify" in head and "destination=org.freedesktop.Notifications" in head
            and 'string "Time to ID!"' in call
            and re.search(r'string "urgency"\s+variant\s+byte 2\b', call)):
        sender = re.search(r"sender=(\S+)", head).group(1)
        serial = re.search(r"serial=(\d+)", head).group(1)
        for reply in blocks:
            first = reply.split("\n", 1)[0]
            if (first.startswith("method return") and "destination=%s " % sender in first + " "
                    and "reply_serial=%s" % serial in first):
                print(re.search(r"uint32 (\d+)", reply).group(1))
                sys.exit(0)
sys.exit(1)
PY
}

# close_seen ID: the clock withdrew the notification with that id.
close_seen() {
  /usr/bin/python3 - "$RUN/notifications.log" "$1" <<'PY'
import re, sys
blocks = re.split(r"\n(?=method call|signal|method return|error)", open(sys.argv[1]).read())
sys.exit(0 if any("member=CloseNotification" in b.split("\n", 1)[0]
                  and re.search(r"uint32 %s\b" % sys.argv[2], b) for b in blocks) else 1)
PY
}

# check_alert_on_xwayland NAME: by default the clock runs through XWayland; its 09:15 alert stays
# above the other program while that is clicked and typed into, and a click dismisses it. The
# screenshot is $SHOTS/NAME-xwayland.png.
check_alert_on_xwayland() {
  local main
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
  echo "the alert as the compositor lists it: $(window_json "Time to ID!")"
  desktop_screenshot "$SHOTS/$1-xwayland.png"
  echo "screenshot: $SHOTS/$1-xwayland.png"
  click_window_middle "Time to ID!"
  wait_for 5 no_window "Time to ID!" || fail "a click did not dismiss the alert"
  pass "a click dismissed the alert"
  stop_clock
}

# check_alert_on_native_wayland NAME SHOWN WHO: with native Wayland forced, the 09:20 alert is also
# a critical notification; SHOWN succeeds while the desktop shows it, and WHO names what shows it.
# Dismissing the alert withdraws the notification. The screenshot is $SHOTS/NAME-wayland.png.
check_alert_on_native_wayland() {
  local shown=$2 id
  start_notification_monitor
  set_clock "2030-01-02 09:19:50"
  start_desktop_clock QT_QPA_PLATFORM=wayland
  [ "$(field "$(window_json "Tavrel")" x11)" = false ] || fail "the clock does not run on native Wayland"
  wait_for 20 has_window "Time to ID!" || fail "no alert at 09:20 on native Wayland"
  sleep 1
  echo "native Wayland, when it opened: $(describe_alert)"
  wait_for 10 notification_id > /dev/null || fail "no critical notification \"Time to ID!\" was posted"
  id=$(notification_id)
  wait_for 10 "$shown" || fail "$3 does not show the critical \"Time to ID!\" ($(desktop_windows))"
  pass "notification $id posted with urgency critical, and $3 shows it"
  sleep 1
  desktop_screenshot "$SHOTS/$1-wayland.png"
  echo "screenshot: $SHOTS/$1-wayland.png"
  click_window_middle "Time to ID!"
  wait_for 5 no_window "Time to ID!" || fail "a click did not dismiss the alert on native Wayland"
  wait_for 5 close_seen "$id" || fail "notification $id was not withdrawn"
  wait_for 10 fails "$shown" || fail "$3 still shows the notification"
  pass "dismissing the alert withdrew notification $id"
}

# report_alert_after_click: what the window alone does on native Wayland (reported, not required),
# with the 09:21 alert: the compositor's view after a click on the other program.
report_alert_after_click() {
  set_clock "2030-01-02 09:20:57"
  wait_for 10 has_window "Time to ID!" || fail "no alert at 09:21 on native Wayland"
  click_other_program
  sleep 1
  echo "native Wayland, after a click on the other program: $(describe_alert)"
}
