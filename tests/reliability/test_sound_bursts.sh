#!/usr/bin/env bash
# Sound requests in bursts, as from an auto-clicker or a bouncing mouse: 200 clicks on "Display
# Alert" and 50 on "Test Sound", 15 ms apart. The display keeps changing every second throughout,
# the armed minutes after a burst alert on time, and SIGTERM right after a burst ends
# the clock within a second.

# A session bus of its own, with the accessibility bus, through which "Test Sound" is found.
source "$(dirname "$0")/../e2e/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

trap 'stop_frame_watch; a11y_cleanup; e2e_cleanup' EXIT
start_a11y_bus

# Armed at every minute; alert windows open away from the main and the settings window, so the
# clicks never land on one.
armed_ini() { armed_every_minute_ini mainWindowX=600 mainWindowY=400; }

# burst X Y COUNT: COUNT left clicks at that point of the screen, 15 ms apart.
burst() {
  xdotool mousemove "$1" "$2"
  xdotool click --repeat "$3" --delay 15 1
}

start_frame_watch
armed_ini
set_clock "2026-05-04 09:29:40"
start_clock
wait_window_pid "$APP_PID" 5 > /dev/null || fail "no main window"
read -r bx by <<< "$(control_middle display_alert)"

# 200 clicks on "Display Alert": the first opens the alert window, the others restart the sound.
from=$(now)
burst "$bx" "$by" 200
to=$(now)
# The display is watched for a second more after the burst.
wait_until "$(echo "$to + 1" | bc)"
ticking "$from" "$(now)" "200 clicks on \"Display Alert\""
ALERT_WIN=$(wait_window "$ALERT_TITLE" 2) || fail "\"Display Alert\" opened no alert window"
dismiss
alert_at "2026-05-04 09:31:00"
pass "200 clicks on \"Display Alert\" in $(echo "$to - $from" | bc) s: the display stood still for at most $STILL_MS ms, and the next minute alerted ${ALERT_DELAY}s after it"
dismiss

burst "$bx" "$by" 200
end_clock_within 1 "right after 200 clicks on \"Display Alert\""
pass "SIGTERM right after 200 clicks on \"Display Alert\" ended the clock in $TERM_MS ms"

# 50 clicks on "Test Sound", 4 s before an armed minute.
armed_ini
set_clock "2026-05-04 10:14:30"
start_clock
wait_window_pid "$APP_PID" 5 > /dev/null || fail "no main window"
click_control settings
wait_window "Settings Menu" 10 > /dev/null || fail "\"Settings\" opened no settings window"
read -r tx ty <<< "$(control_middle test_sound)"

from=$(now)
epoch=$(fake_epoch "2026-05-04 10:15:00")
set_clock "@$((epoch - 4))"
due=$(echo "$(now) + 4" | bc)
burst "$tx" "$ty" 50 &
clicks=$!
ALERT_WIN=$(wait_window "$ALERT_TITLE" 8) || fail "no alert window at 10:15 during 50 clicks on \"Test Sound\""
ALERT_DELAY=$(echo "$(now) - $due" | bc)
awk -v d="$ALERT_DELAY" 'BEGIN { exit !(d > -0.1 && d < 1.5) }' ||
  fail "the alert window for 10:15 appeared ${ALERT_DELAY}s after the minute, during 50 clicks on \"Test Sound\""
wait "$clicks"
wait_until "$(echo "$(now) + 1" | bc)"
ticking "$from" "$(now)" "50 clicks on \"Test Sound\""
dismiss
during=$ALERT_DELAY
alert_at "2026-05-04 10:16:00"
pass "50 clicks on \"Test Sound\" 4 s before 10:15: it alerted ${during}s after the minute, the next one ${ALERT_DELAY}s after it, and the display stood still for at most $STILL_MS ms"
dismiss

burst "$tx" "$ty" 50
end_clock_within 1 "right after 50 clicks on \"Test Sound\""
pass "SIGTERM right after 50 clicks on \"Test Sound\" ended the clock in $TERM_MS ms"
