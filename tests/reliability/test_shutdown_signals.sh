#!/usr/bin/env bash
# A logout's SIGTERM (and SIGINT, SIGHUP) right after a change: the clock quits through its event
# loop, the change is in the settings file, and the exit code is 0.
source "$(dirname "$0")/../e2e/lib.sh" "$1"

# signal_after_change SIGNAL: arms the timer with a click, sends SIGNAL 100 ms later and waits.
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
  sleep 0.5
  xdotool windowmove "$win" 150 120
  click_activate "$win"
  sleep 0.1
  kill -"$1" "$APP_PID"
  local ended=
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || { ended=1; break; }; sleep 0.05; done
  [ -n "$ended" ] || fail "the clock did not end within 5 s of SIG$1"
  local rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$rc" -eq 0 ] || fail "SIG$1 ended the clock with exit code $rc"
  [ "$(ini_get MainWindow timerActive)" = true ] ||
    fail "SIG$1 100 ms after arming the timer lost it: $(cat "$INI")"
  [ "$(ini_get MainWindow mainWindowX)" != 600 ] ||
    fail "SIG$1 right after moving the window lost the new position: $(cat "$INI")"
  pass "SIG$1 100 ms after a change: exit 0, timerActive=true and mainWindowX=$(ini_get MainWindow mainWindowX) kept"
}

for sig in TERM INT HUP; do signal_after_change "$sig"; done
