#!/usr/bin/env bash
# The sound server stopped (SIGSTOP), not killed, for 90 s while the clock is armed at every
# minute: the display keeps changing every second, the alert window opens at each minute although
# nothing can be heard, the sound is back once the server goes on, and SIGTERM ends the clock at
# once while the server is stopped; a clock started while it is stopped shows its window at once.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"
source "$(dirname "$0")/../../scripts/servers.sh"

# A sound server of the test's own, which it stops; the clock and the recordings use it.
mkdir -p "$E2E_DIR/sound"
start_sound_server "$E2E_DIR/sound" > "$E2E_DIR/sound.log" 2>&1 || fail "no sound server: $(cat "$E2E_DIR/sound.log")"
SERVER_PID=${server_pids[0]}
resume_server() { kill -CONT "$SERVER_PID" 2> /dev/null || true; }
trap 'resume_server; stop_frame_watch; e2e_cleanup; servers_stop' EXIT

armed_every_minute_ini

# heard_alert_at "YYYY-MM-DD hh:mm:ss": the alert window opens on time and its sound is heard.
heard_alert_at() {
  start_recording
  alert_at "$1"
  wait_for 3 sound_heard || true # told below
  stop_recording
  local onset
  onset=$(onset_after 0)
  [ -n "$onset" ] || fail "the alert at $1 was not heard"
  dismiss
}

start_frame_watch
set_clock "2026-05-04 11:59:50"
start_clock
heard_alert_at "2026-05-04 12:00:00"
pass "the alert at 12:00 is heard"

kill -STOP "$SERVER_PID"
stopped=$(now)
minute=$(fake_epoch "2026-05-04 12:01:00")
count=0
while awk -v s="$stopped" -v n="$(now)" 'BEGIN { exit !(n - s < 90) }'; do
  alert_at "$(date -d "@$minute" "+%F %T")"
  # Open a second, while the clock's sound cannot reach the server.
  wait_past "$(date -d "@$minute" "+%F %T")" 1
  dismiss
  alive "sound server stopped"
  minute=$((minute + 60))
  count=$((count + 1))
done
ticking "$stopped" "$(now)" "the sound server stopped for 90 s"
pass "the sound server stopped for 90 s: $count alert windows, each on time; the display stood still for at most $STILL_MS ms"

resume_server
server_answers() { pactl info > /dev/null 2>&1; }
wait_for 5 server_answers || fail "the sound server did not answer once it went on"
heard=
for _ in 1 2 3; do
  start_recording
  alert_at "$(date -d "@$minute" "+%F %T")"
  wait_for 3 sound_heard || true # told below
  stop_recording
  dismiss
  minute=$((minute + 60))
  [ -n "$(onset_after 0)" ] && { heard=1; break; }
done
[ -n "$heard" ] || fail "no alert was heard in the three minutes after the sound server went on"
pass "once the sound server goes on, the alerts are heard again"

kill -STOP "$SERVER_PID"
alert_at "$(date -d "@$minute" "+%F %T")"
wait_past "$(date -d "@$minute" "+%F %T")" 1
end_clock_within 1 "while the sound server is stopped"
pass "SIGTERM with the sound server stopped ended the clock in $TERM_MS ms"

# A start while the server is stopped: the window does not wait for the sound system.
started=$(now)
LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$FAKETIME_FILE FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 "$E2E_BIN/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
APP_PID=$!
wait_window_pid "$APP_PID" 5 > /dev/null || fail "with the sound server stopped, the clock showed no window within 5 s"
shown=$(echo "$(now) - $started" | bc)
# Watched for 3 s from the window's appearance.
wait_until "$(echo "$started + $shown + 3" | bc)"
ticking "$(echo "$started + $shown" | bc)" "$(now)" "a start with the sound server stopped"
end_clock_within 1 "started while the sound server is stopped"
pass "with the sound server stopped, the clock's window came up ${shown}s after the start and ticked"
exit 0
