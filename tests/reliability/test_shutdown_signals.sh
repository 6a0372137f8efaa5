#!/usr/bin/env bash
# A logout's SIGTERM (and SIGINT, SIGHUP) right after a change: the clock quits through its event
# loop, the change is in the settings file, and the exit code is 0.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
use_accessibility_tree

# signal_after_change SIGNAL: arms the timer with a click, sends SIGNAL as soon as the switch
# shows it armed (well within the half second after which the settings are written), and waits.
signal_after_change() {
  write_ini << 'INI'
[MainWindow]
timerActive=false
mainWindowX=600
mainWindowY=400
INI
  start_clock
  local win
  win=$(wait_window_pid "$APP_PID" 5) || fail "no main window"
  xdotool windowmove "$win" 150 120
  moved() { [ "$(geometry "$win" | cut -d' ' -f1-2)" = "150 120" ]; }
  wait_for 5 moved || fail "the main window did not move"
  click_control activate
  wait_control activate checked 3
  kill -"$1" "$APP_PID"
  wait_for 5 process_gone "$APP_PID" || fail "the clock did not end within 5 s of SIG$1"
  local rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$rc" -eq 0 ] || fail "SIG$1 ended the clock with exit code $rc"
  [ "$(ini_get MainWindow timerActive)" = true ] ||
    fail "SIG$1 right after arming the timer lost it: $(cat "$INI")"
  [ "$(ini_get MainWindow mainWindowX)" != 600 ] ||
    fail "SIG$1 right after moving the window lost the new position: $(cat "$INI")"
  pass "SIG$1 right after a change: exit 0, timerActive=true and mainWindowX=$(ini_get MainWindow mainWindowX) kept"
}

for sig in TERM INT HUP; do signal_after_change "$sig"; done
