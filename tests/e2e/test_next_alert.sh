#!/usr/bin/env bash
# The "Next alert" line as a user sees it and a screen reader reads it, in a zone 5:45 ahead of
# UTC, and the count from the moment the timer is armed: its alert comes a whole interval after
# the click, once, not on the full hour, and the count outlasts a restart of the clock.

# Kathmandu's local minutes are not UTC's: an alert on the wrong clock's minutes shows.
export TZ=Asia/Kathmandu

source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"

trap 'a11y_cleanup; e2e_cleanup' EXIT
start_a11y_bus

# The main window's line, as read_line and wait_read (a11y.sh) find it.
LINE_START='^Next alert '

# alert_within SECONDS: whether an alert window opens within that many seconds.
alert_within() { wait_window "Time to ID!" "$1" > /dev/null; }

# --- On the hour: the line while armed, nothing while disarmed. ------------------------------
write_ini << 'INI'
[MainWindow]
timerActive=false
timerMinutes=10
use24HourClock=true
visualActive=true
audioActive=false
autoCloseEnabled=true
INI
set_clock "2026-12-18 10:25:20"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
control activate
read_line
[ -z "$READ" ] || fail "a next-alert line is read while disarmed: $READ"
grep -q -P "^Tavrel\tcheck box\tActivate Timer\tPress to arm the interval alert\.\t" <<< "$TREE" ||
  fail "the disarmed switch does not say what pressing it does; the tree:
$TREE"
ocr_window "$MAIN" | grep -q -i "next" && fail "a next-alert line is shown while disarmed: $(ocr_window "$MAIN")"
screenshot "next-alert-disarmed" > /dev/null
click_control activate
wait_read "Next alert 10:30, in 4:[0-9]{2}"
grep -q -P "^Tavrel\tcheck box\tTimer Active\tNext alert 10:30\. T says the time left; press to disarm\.\t" <<< "$TREE" ||
  fail "the armed switch is not described by the next alert; the tree:
$TREE"
wait_text_at "$MAIN" "Next alert 10:30" > /dev/null || fail "\"Next alert 10:30\" is not shown: $(ocr_window "$MAIN")"
import -window "$MAIN" "$E2E_ARTIFACTS/next-alert-24h-local.png"
pass "armed at 10:25 with interval 10, the line reads and shows \"Next alert 10:30\", counting down"

# The minute comes: the alert, and the line moves on to the next one.
set_clock "2026-12-18 10:29:57"
alert_within 6 || fail "no alert at 10:30"
wait_read "Next alert 10:40, in 9:[0-9]{2}"
pass "at 10:30 the alert comes and the line moves on to 10:40"
stop_clock

# --- From the start: a whole interval after the click. ---------------------------------------
write_ini << 'INI'
[MainWindow]
timerActive=false
timerMinutes=10
alertMode=FromStart
use24HourClock=true
visualActive=true
audioActive=true
autoCloseEnabled=false
INI
set_clock "2026-12-18 10:23:16.5"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
click_control activate
armed_and_stored() { [ -n "$(ini_get MainWindow timerStart)" ] && ini_holds MainWindow timerActive true; }
wait_for 3 armed_and_stored || fail "arming wrote no start (timerStart=$(ini_get MainWindow timerStart))"
start=$(ini_get MainWindow timerStart)
start_epoch=$(date -d "$start" +%s) || fail "the stored start \"$start\" is no instant"
# The clock's time now: the real time moved by the offset libfaketime applies.
clicked_epoch=$(echo "$(now) $(cat "$FAKETIME_FILE")" | bc | cut -d. -f1)
[ $((clicked_epoch - start_epoch)) -ge 0 ] && [ $((clicked_epoch - start_epoch)) -le 3 ] ||
  fail "the count starts at $start, not at the click ($(date -d "@$clicked_epoch" -u +%FT%TZ))"
due=$((start_epoch + 600))
due_text=$(date -d "@$due" +%H:%M:%S)
wait_read "Next alert $due_text, in (10:00|9:[0-9]{2})"
import -window "$MAIN" "$E2E_ARTIFACTS/next-alert-from-start.png"
pass "armed at $(date -d "@$start_epoch" +%T) in \"From Start\", the line reads \"Next alert $due_text\""

# The full hour's 10:30 is nothing in this mode.
set_clock "2026-12-18 10:29:58"
alert_within 6 && fail "\"From Start\" alerted at 10:30"
pass "no alert at 10:30, the full hour's multiple of the interval"

# The due time: its sound and window come on time.
set_clock "@$((due - 3))"
# The real instant of the due time, from the offset the clock is given (a reading of now() here
# would come some processes after set_clock's, late by as much on a busy machine).
due_real=$(echo "$due - ($(sed 's/^+//' "$FAKETIME_FILE"))" | bc)
start_recording
alert_within 8 || fail "no alert at $due_text, ten minutes from the start"
wait_sound 3
stop_recording
onset=$(onset_after "$(echo "$(rec_offset "$due_real") - 0.5" | bc)")
[ -n "$onset" ] || fail "the alert at $due_text played nothing"
delay=$(echo "$onset - $(rec_offset "$due_real")" | bc)
awk -v d="$delay" 'BEGIN { exit !(d >= -0.1 && d < 1.0) }' || fail "the alert's sound started ${delay}s from $due_text"
pass "at $due_text, the start plus ten minutes, the alert opens and sounds (onset ${delay}s after it)"

# Dismissed, and the clock set back across the due time: no second alert for it.
alert=$(find_window "Time to ID!" | head -n 1)
click_window "$alert" 20 20
wait_window_gone "Time to ID!" 5 || fail "the alert window did not close on a click"
set_clock "@$((due - 3))"
alert_within 8 && fail "the alert at $due_text came a second time after the clock was set back"
next_text=$(date -d "@$((due + 600))" +%H:%M:%S)
wait_read "Next alert $next_text, in (10:0[0-9]|9:[0-9]{2})"
pass "set back across $due_text, no second alert; the line names $next_text"

# Restarted while armed, the clock keeps its count.
stop_clock
[ "$(ini_get MainWindow timerStart)" = "$start" ] || fail "the stored start changed to $(ini_get MainWindow timerStart)"
start_clock
wait_read "Next alert $next_text, in [0-9:]+"
pass "restarted while armed, the count still runs from $start"
