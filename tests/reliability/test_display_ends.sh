#!/usr/bin/env bash
# The display goes away a moment after a change (a logout, the X server crashing), well within the
# half second Qt's settings elements wait before they write: the clock ends, and the change is in
# the settings file all the same.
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
  main=$(wait_window_pid "$APP_PID" 5)
  arm_by_keyboard "$main"
  # Once the armed button is drawn (green), the change is made: the display goes at once.
  middle=$(($(xwininfo -id "$main" | awk '/^ *Width:/ { print $NF }') / 2))
  for _ in $(seq 50); do
    import -window "$main" -crop "1x+$middle+0" "$E2E_DIR/column.png"
    convert "$E2E_DIR/column.png" -depth 8 txt:- | grep -q '#00B200' && break
  done
  kill -"$signal" "$x_pid"
  wait_for 5 process_gone "$APP_PID" || fail "the clock kept running without its display ($signal)"
  rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$(ini_get MainWindow timerActive)" = true ] ||
    fail "the change made just before the X server ended ($signal) was lost (exit code $rc): $(cat "$INI")"
  servers_stop
  server_pids=()
  pass "X server ended by SIG$signal as soon as the armed timer was drawn: the clock ended (exit code $rc) and the file holds timerActive=true"
done
