#!/usr/bin/env bash
# The clock's lock against another user's program (run as "nobody"; only under root, where there
# is another user to be): connections that send nothing, junk, a thousand at once and a loop of
# connect-and-close neither raise nor activate the minimized window, the display keeps changing
# and the armed minute alerts on time through them, and a second start of the user's own still
# brings the clock to the front; a name taken before the clock starts (bound without listening, a
# queue never taken, a listener that answers nothing) lets it start at once, unguarded, and say so.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: another user is needed, which only root can run a program as"
  exit 77
fi

# A session bus of its own, with the accessibility bus, through which the unguarded line is read.
source "$(dirname "$0")/../e2e/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

AS_USER=$(dirname "$(readlink -f "$0")")/../as_user.sh
PEER=$(dirname "$(readlink -f "$0")")/lockpeer.py
UNGUARDED="Another clock's lock could not be checked; this clock runs unguarded."
PEER_PIDS=()

peers_cleanup() {
  local pid
  for pid in "${PEER_PIDS[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${PEER_PIDS[@]}"; do wait "$pid" 2> /dev/null || true; done
  PEER_PIDS=()
}
trap 'peers_cleanup; stop_frame_watch; a11y_cleanup; e2e_cleanup' EXIT
start_a11y_bus

# The lock's name: the user's id and the settings file's full path, hashed (singleclock.cpp).
NAME="Tavrel-$(printf '%s\n%s' "$(id -u)" "$(readlink -f "$E2E_BIN")/Selvane.ini" | sha1sum | cut -c1-20)"

# peer MODE [ARGUMENT]: lockpeer.py as "nobody", in the foreground; prints its report.
# (The script goes as an argument: the user may not reach this folder, and as_user.sh gives the
# command no input.)
PEER_COMMAND=("$AS_USER" /usr/bin/python3 -c "$(cat "$PEER")")
peer() { "${PEER_COMMAND[@]}" "$1" "$NAME" "${@:2}" 2>> "$E2E_DIR/peer.log"; }
# peer_in_background OUTPUT MODE [ARGUMENT]: the same, in the background (its id in PEER_PIDS).
peer_in_background() {
  "${PEER_COMMAND[@]}" "$2" "$NAME" "${@:3}" > "$1" 2>> "$E2E_DIR/peer.log" &
  PEER_PIDS+=($!)
}

# unguarded_line_shown: whether the main window's accessibility tree has the unguarded line.
unguarded_line_shown() {
  tree Tavrel
  grep -q -x -F "$(printf 'Tavrel\tlabel\t%s\t\t\t' "$UNGUARDED")" <<< "$TREE"
}

# stays_down WHAT: the minimized main window stays so, and not active, for a second.
down_until() {
  [ -z "$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Tavrel$' 2> /dev/null)" ] ||
    fail "$2 brought the clock's window back"
  [ "$(xdotool getactivewindow 2> /dev/null)" != "$MAIN" ] || fail "$2 activated the clock's window"
  past "$1"
}
stays_down() { wait_for 5 down_until "$(echo "$(now) + 1" | bc)" "$1"; }

# raised_by_second_start WHAT: a second start of the user's own exits 0 and brings the minimized
# window back, active, within 3 s.
raised_by_second_start() {
  xdotool windowminimize --sync "$MAIN"
  local rc=0
  timeout 10 "$E2E_BIN/Tavrel" >> "$E2E_DIR/second.log" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "a second start $1 exited with $rc"
  main_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$MAIN" ]; }
  wait_for 3 main_active && return 0
  fail "a second start $1 did not bring the clock's window to the front"
}

# Windows are watched from their start.
start_frame_watch
armed_every_minute_ini mainWindowX=600 mainWindowY=400
set_clock "2026-03-09 14:20:05"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 5) || fail "no main window"
grep -q "@$NAME\$" /proc/net/unix || fail "the clock does not hold the lock named $NAME"
! unguarded_line_shown || fail "the clock that holds its lock says it runs unguarded"

# Each knock at the running clock's socket is closed by the clock and does nothing else.
xdotool windowminimize --sync "$MAIN"
# MODE ARGUMENT CONNECTIONS WHAT: every one of the connections made, and closed by the clock.
while read -r mode argument count what; do
  report=$(peer "$mode" "$argument") || fail "$what: $(tail -n 3 "$E2E_DIR/peer.log")"
  [ "$report" = "made=$count closed=$count" ] || fail "$what: $report, not all $count made and closed"
  stays_down "$what"
  alive "after $what"
done << 'CASES'
silent - 1 a connection that sends nothing
junk - 1 a connection that sends 64 KiB of junk
many 1000 1000 1000 connections at once
CASES
report=$(peer flood 3) || fail "a connect-and-close loop: $(tail -n 3 "$E2E_DIR/peer.log")"
stays_down "a connect-and-close loop of 3 s ($report)"
alive "after a connect-and-close loop"
raised_by_second_start "after the knocks"
pass "knocks from another user (nothing, junk, 1000 at once, a loop of $(sed 's/^made=\([0-9]*\).*/\1/' <<< "$report") connections) raised nothing; a second start of the user's own still raised the clock"

# A loop and a thousand at once across an armed minute: the display keeps changing every second
# and the minute alerts on time.
from=$(now)
peer_in_background "$E2E_DIR/flood.out" flood 5
peer_in_background "$E2E_DIR/many.out" many 1000
alert_at "2026-03-09 14:21:00"
wait "${PEER_PIDS[0]}" || fail "the loop across the minute: $(tail -n 3 "$E2E_DIR/peer.log")"
peers_cleanup
made=$(sed 's/^made=\([0-9]*\).*/\1/' "$E2E_DIR/flood.out")
ticking "$from" "$(now)" "a connect-and-close loop of $made connections from another user"
pass "through a loop of $made connections and 1000 at once the display stood still for at most $STILL_MS ms, and the minute alerted ${ALERT_DELAY}s after it"
stop_frame_watch
dismiss
raised_by_second_start "after the loop"
end_clock "after the knocks"

# The name taken before the clock starts: it starts within a few seconds all the same, unguarded,
# and says so in its main window and its log.
write_ini < /dev/null
while read -r mode what; do
  out=$E2E_DIR/squat-$mode.out
  peer_in_background "$out" "$mode"
  peer_ready() { grep -q ready "$out"; }
  wait_for 5 peer_ready || true # told below
  grep -q ready "$out" || fail "$what: the other user's program did not take the name"
  : > "$E2E_DIR/app.log"
  started=$(now)
  "$E2E_BIN/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
  MAIN=$(wait_window_pid "$APP_PID" 5) || fail "$what: no window within 5 s ($(clock_state))"
  took=$(echo "$(now) - $started" | bc)
  unguarded_line_shown || fail "$what: the main window does not say that the clock runs unguarded"
  grep -q "running without the one-clock guard" "$E2E_DIR/app.log" ||
    fail "$what: the log does not say that the clock runs unguarded"
  end_clock "$what"
  peers_cleanup
  pass "with the name $what, the clock's window came ${took}s after its start, saying that it runs unguarded"
done << 'CASES'
bound bound by another user without listening
full held by another user's listener whose queue is full
accepting held by another user's listener that answers nothing
CASES
