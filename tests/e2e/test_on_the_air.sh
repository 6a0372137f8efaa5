#!/usr/bin/env bash
# "On the Air" against the real rigctld of Hamlib with its dummy rig, keyed with rigctl as another
# program of the station would: no transmission, no alert; one interval after a key-down, one
# alert, none before and none twice; "Identified" (key I) restarts the count; the rig stopped,
# killed, or without PTT state is said in the main window's line and the clock reminds every
# interval from the last ID; so is a rig that answers garbage or too slowly; the rig back, it
# follows the transmitter again; the clock set back or forward brings no early or doubled alert; a
# stopped rig holds no SIGTERM back.

source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"

command -v rigctld > /dev/null || fail "rigctld is missing (Debian's libhamlib-utils; scripts/install-deps.sh --test)"
RIG_PID=
rig_stop() {
  [ -n "$RIG_PID" ] || return 0
  kill -CONT "$RIG_PID" 2> /dev/null || true
  kill "$RIG_PID" 2> /dev/null || true
  wait "$RIG_PID" 2> /dev/null || true
  RIG_PID=
}
trap 'rig_stop; a11y_cleanup; e2e_cleanup' EXIT
start_a11y_bus

PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ADDRESS=127.0.0.1:$PORT

# rig_answers HOST:PORT: whether a rigctld there answers a command.
rig_answers() { rigctl -m 2 -r "$1" f > /dev/null 2>&1; }

# rig_start [rigctld options...]: the dummy rig on 127.0.0.1:PORT, once it answers.
rig_start() {
  rigctld -m 1 "$@" -T 127.0.0.1 -t "$PORT" >> "$E2E_DIR/rigctld.log" 2>&1 &
  RIG_PID=$!
  wait_for 5 rig_answers "$ADDRESS" && return 0
  fail "rigctld did not answer on $ADDRESS: $(tail -n 5 "$E2E_DIR/rigctld.log")"
}

# rig_start_without_ptt: a rig that cannot tell its PTT state on 127.0.0.1:PORT. Hamlib's dummy rig
# is one while rigctld is not told to take PTT from the rig (-P RIG) in Hamlib 4.5 and 4.6; 4.7's
# dummy always has a PTT state, so where a trial rigctld on another port tells one, a
# stand-in answers each command as rigctld does for such a rig ("RPRT -11", feature not available).
rig_start_without_ptt() {
  local trial answer
  trial=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  rigctld -m 1 -T 127.0.0.1 -t "$trial" >> "$E2E_DIR/rigctld.log" 2>&1 &
  local trial_pid=$!
  wait_for 5 rig_answers "127.0.0.1:$trial" || true # a trial that does not answer tells no PTT state
  answer=$(rigctl -m 2 -r "127.0.0.1:$trial" t 2> /dev/null || true)
  kill "$trial_pid" 2> /dev/null; wait "$trial_pid" 2> /dev/null || true
  if ! [[ $answer =~ ^[01]$ ]]; then
    rig_start
    return
  fi
  echo "this Hamlib's dummy rig tells its PTT state without -P RIG; a stand-in plays a rig without one"
  stand_in "RPRT -11" 0
}

# stand_in ANSWER DELAY: a stand-in rig on 127.0.0.1:PORT that answers each command with the line
# ANSWER, DELAY seconds after it, once it takes connections; it adds a line to $QUESTIONS for each
# command.
QUESTIONS=$E2E_DIR/questions
stand_in() {
  : > "$QUESTIONS"
  python3 -c '
import socketserver, sys, time
answer, delay = sys.argv[2].encode() + b"\n", float(sys.argv[3])
class Rig(socketserver.StreamRequestHandler):
    def handle(self):
        for _ in self.rfile:
            with open(sys.argv[4], "a") as questions:
                questions.write("asked\n")
            time.sleep(delay)
            self.wfile.write(answer)
socketserver.ThreadingTCPServer.allow_reuse_address = True
socketserver.ThreadingTCPServer.daemon_threads = True
socketserver.ThreadingTCPServer(("127.0.0.1", int(sys.argv[1])), Rig).serve_forever()
' "$PORT" "$1" "$2" "$QUESTIONS" >> "$E2E_DIR/rigctld.log" 2>&1 &
  RIG_PID=$!
  listens() { python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$PORT" 2> /dev/null; }
  wait_for 5 listens && return 0
  fail "the stand-in rig did not listen on $ADDRESS"
}

# asked_twice: whether the stand-in has been asked twice (the second time after the first answer
# was taken, or given up on).
asked_twice() { [ "$(wc -l < "$QUESTIONS")" -ge 2 ]; }

# ptt 1|0: keys or unkeys the transmitter.
ptt() { rigctl -m 2 -r "$ADDRESS" T "$1" > /dev/null 2>&1 || fail "rigctl could not set PTT $1"; }

# The main window's line, as read_line and wait_read (a11y.sh) find it.
LINE_START='^(On the air|Off the air|Rig |Reaching)'

# alert_within SECONDS: whether an alert window opens within that many seconds.
alert_within() { wait_window "Time to ID!" "$1" > /dev/null; }

# dismiss: closes the open alert window with a click.
dismiss() {
  local alert
  alert=$(find_window "Time to ID!" | head -n 1)
  [ -n "$alert" ] || return 0
  click_window "$alert" 20 20
  wait_window_gone "Time to ID!" 5 || fail "the alert window did not close on a click"
}

# alert_at "hh:mm:ss": sets the clock 5 s before that time; the alert comes at it, not before.
alert_at() {
  local start
  set_clock "2026-12-18 $(date -d "2026-12-18 $1 5 seconds ago" +%T)"
  start=$(now)
  alert_within 4 && fail "an alert came before $1"
  alert_within 6 || fail "no alert at $1"
  awk -v d="$(echo "$(now) - $start" | bc)" 'BEGIN { exit !(d >= 4.8) }' || fail "the alert came before $1"
  dismiss
}

export TZ=UTC
write_ini << INI
[MainWindow]
timerActive=false
timerMinutes=10
alertMode=OnTheAir
rigAddress=$ADDRESS
use24HourClock=true
visualActive=true
audioActive=false
autoCloseEnabled=false
INI
rig_start -P RIG
set_clock "2026-12-18 10:00:00"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
read_line
[ -z "$READ" ] || fail "disarmed, the line reads \"$READ\""
click_control activate
wait_read "Off the air, last ID 10:00"
grep -q -P "^Tavrel\tpush button\tIdentified\tRestart the count to the next ID \(key I\)\t" <<< "$TREE" ||
  fail "no \"Identified\" button in the tree:
$TREE"
import -window "$MAIN" "$E2E_ARTIFACTS/on-the-air-off.png"
pass "armed at 10:00 \"On the Air\", the line reads \"Off the air, last ID 10:00\"; \"Identified\" is a button"

# --- No transmission: no alert over several intervals. ---------------------------------------
for due in 10:09:57 10:19:57 10:29:57; do
  set_clock "2026-12-18 $due"
  alert_within 6 && fail "an alert came at ${due%:*}:00 without a transmission"
done
pass "without a transmission no alert comes at 10:10, 10:20 or 10:30"

# --- A key-down at 10:33:20: one alert at 10:43:20, none before, none twice. ------------------
set_clock "2026-12-18 10:33:20.1"
ptt 1
wait_read "On the air 9:5[0-9], ID by 10:43"
import -window "$MAIN" "$E2E_ARTIFACTS/on-the-air-keyed.png"
ptt 0
wait_read "On the air [0-9]:[0-9]{2}, ID by 10:43"
set_clock "2026-12-18 10:38:00"
alert_within 4 && fail "an alert came at 10:38"
alert_at 10:43:20
wait_read "Off the air, last ID 10:43"
set_clock "2026-12-18 10:43:15"
alert_within 10 && fail "the alert at 10:43:20 came again after the clock was set back"
pass "keyed at 10:33:20, the alert comes at 10:43:20, not before, and not again when the clock is set back"

# A transmission across the due time: the alert comes, and the next count runs from it.
set_clock "2026-12-18 10:45:00.1"
ptt 1
wait_read "On the air 9:5[0-9], ID by 10:55"
alert_at 10:55:00
wait_read "On the air (10:00|9:[0-9]{2}), ID by 11:05"
ptt 0
pass "a transmission running at 10:55 does not postpone the alert; the count runs on from it"

# --- "Identified" restarts the count. --------------------------------------------------------
set_clock "2026-12-18 10:58:00.1"
xdotool windowactivate --sync "$MAIN" 2> /dev/null || true
# The clock sees the transmitter unkeyed at its next poll of the rig; an ID while it still sees it
# keyed counts from that ID ("On the air"), so I is pressed again, as an operator would, until the
# clock has seen the unkey.
line_reads() { read_line; [ "$READ" = "$1" ]; }
for _ in $(seq 20); do
  xdotool key i
  wait_for 2 line_reads "Off the air, last ID 10:58" && break
done
wait_read "Off the air, last ID 10:58"
set_clock "2026-12-18 11:04:57"
alert_within 6 && fail "the alert came at 11:05 after \"Identified\""
pass "key I says \"Identified\" at 10:58: off the air, no alert at 11:05"

# --- The rig stopped (not killed): said, and reminders every interval from the last ID. --------
kill -STOP "$RIG_PID"
wait_read "Rig not answering at $ADDRESS — reminding every 10 min"
import -window "$MAIN" "$E2E_ARTIFACTS/on-the-air-not-answering.png"
alert_at 11:08:00
pass "the rig stopped: the line says so and the reminder comes at 11:08, ten minutes from the last ID"

# Back: following again.
kill -CONT "$RIG_PID"
wait_read "Off the air, last ID 11:08"
set_clock "2026-12-18 11:12:00.1"
ptt 1
wait_read "On the air 9:5[0-9], ID by 11:22"
ptt 0
pass "the rig back, the clock follows the transmitter again"

# --- Killed, then back without PTT state: said, and reminders from the last ID. ---------------
rig_stop
wait_read "Rig not answering at $ADDRESS — reminding every 10 min"
rig_start_without_ptt
wait_read "Rig at $ADDRESS gives no PTT state — reminding every 10 min"
import -window "$MAIN" "$E2E_ARTIFACTS/on-the-air-no-ptt.png"
alert_at 11:18:00
pass "the rig killed and back without PTT state: the line says so and the reminder comes at 11:18"

# --- Back with PTT: following again. ---------------------------------------------------------
rig_stop
rig_start -P RIG
wait_read "Off the air, last ID 11:18"
set_clock "2026-12-18 11:20:00.1"
ptt 1
wait_read "On the air 9:5[0-9], ID by 11:30"
ptt 0
pass "the rig back with PTT state, the clock follows the transmitter again"

# --- The clock set back, then forward, while a count runs: no early alert, none twice. --------
set_clock "2026-12-18 11:15:00"
wait_read "On the air [0-9:]+, ID by 11:30"
set_clock "2026-12-18 11:24:57"
alert_within 6 && fail "set back to 11:15, an alert came at 11:25, ten minutes from the set-back time"
set_clock "2026-12-18 11:27:00"
alert_within 4 && fail "set forward to 11:27, an alert came before 11:30"
alert_at 11:30:00
wait_read "Off the air, last ID 11:30"
set_clock "2026-12-18 11:29:57"
alert_within 6 && fail "the alert at 11:30 came again after the clock was set back to 11:29:57"
pass "keyed at 11:20, the clock set back to 11:15 and forward to 11:27: one alert, at 11:30"

# --- A rig that answers garbage, and one that answers too slowly: said, reminders from the last
# ID; the rig back, following again. Each case: its name, the stand-in's answer and its delay (s),
# the reminder's time, and the key-down after the rig is back. -------------------------------
CASES=(
  "garbage|frequency: 14074000|0|11:40:00|11:42:00"
  "slow|0|3|11:50:00|11:52:00"
)
for case in "${CASES[@]}"; do
  IFS='|' read -r name answer delay reminder keydown <<< "$case"
  rig_stop
  stand_in "$answer" "$delay"
  wait_for 20 asked_twice || fail "the clock did not ask the $name rig twice"
  wait_read "Rig not answering at $ADDRESS — reminding every 10 min"
  alert_at "$reminder"
  rig_stop
  rig_start -P RIG
  wait_read "Off the air, last ID ${reminder%:*}"
  set_clock "2026-12-18 $keydown.1"
  ptt 1
  wait_read "On the air 9:5[0-9], ID by $(date -d "2026-12-18 $keydown 10 minutes" +%H:%M)"
  ptt 0
  pass "a $name rig: the line says it is not answering, the reminder comes at ${reminder%:*}; the rig back, the clock follows it again"
done

# --- A stopped rig holds no SIGTERM back. -----------------------------------------------------
kill -STOP "$RIG_PID"
wait_read "Rig not answering at $ADDRESS — reminding every 10 min"
kill -TERM "$APP_PID"
wait_for 5 process_gone "$APP_PID" || fail "the clock did not end within 5 s of SIGTERM while the rig was stopped"
wait "$APP_PID" 2> /dev/null || true
APP_PID=
pass "with the rig stopped, SIGTERM ends the clock at once"
