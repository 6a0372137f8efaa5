#!/usr/bin/env bash
# The display goes away a moment after a change (a logout, the X server crashing): the clock ends,
# and the change is in the settings file all the same.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"
source "$(dirname "$0")/../../scripts/servers.sh"

x_cleanup() {
  servers_stop
  e2e_cleanup
}
trap x_cleanup EXIT

# The X server's signal: TERM as at a logout, KILL as in a crash.
for signal in TERM KILL; do
  write_ini << 'INI'
[MainWindow]
timerActive=false
timerMinutes=15
INI
  # An X server of this test's own, which it can take away.
  mkdir -p "$E2E_DIR/x-$signal"
  start_x_server "$E2E_DIR/x-$signal" --window-manager
  x_pid=${server_pids[-2]}
  set_clock "2026-12-18 10:20:30"
  start_clock
  sleep 1
  arm_by_keyboard "$(wait_window_pid "$APP_PID" 5)"
  sleep 0.25
  kill -"$signal" "$x_pid"
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$APP_PID" 2>/dev/null && fail "the clock kept running without its display ($signal)"
  rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$(ini_get MainWindow timerActive)" = true ] ||
    fail "the change made 0.25 s before the X server ended ($signal) was lost (exit code $rc): $(cat "$INI")"
  servers_stop
  server_pids=()
  pass "X server ended by SIG$signal 0.25 s after the timer was armed: the clock ended (exit code $rc) and the file holds timerActive=true"
done
