#!/usr/bin/env bash
# An armed interval plays the alert sound at the qualifying minute, and nothing when audio is off.
source "$(dirname "$0")/lib.sh" "$1"

# run_to_quarter INI_AUDIO [LEAD]: starts the clock LEAD seconds (8 unless given: time enough to
# measure its output's latency and start the sound that much ahead) before 10:15:00 with interval
# 15 and prints the sound's onset relative to the minute (empty when nothing sounds), checking the
# silence before it.
run_to_quarter() {
  local lead=${2:-8}
  write_ini << INI
[Sound]
Type=0
[MainWindow]
timerActive=true
timerMinutes=15
audioActive=$1
visualActive=false
INI
  start_recording
  set_clock "$(date -d "2026-12-18 10:15:00 $lead seconds ago" '+%Y-%m-%d %H:%M:%S')"
  local boundary_real
  boundary_real=$(echo "$(now) + $lead" | bc)
  start_clock
  wait_until "$(echo "$boundary_real + 2.5" | bc)"
  stop_clock
  stop_recording
  local boundary
  boundary=$(rec_offset "$boundary_real")
  # The recording is placed in real time by its end, to within a few hundredths of a second: a
  # sound started ahead of the minute by its latency sounds within that of the minute, one started
  # twice that ahead (or one not held back at all) shows.
  is_silent 0.2 "$(echo "$boundary - 0.05" | bc)" || fail "sound before the minute (audio $1; onset $(onset_after 0.2), minute $boundary)"
  local onset
  onset=$(onset_after "$(echo "$boundary - 0.3" | bc)")
  [ -n "$onset" ] && echo "$onset - $boundary" | bc || true
}

delay=$(run_to_quarter true)
[ -n "$delay" ] || fail "no bell recorded at 10:15:00"
awk -v d="$delay" 'BEGIN { exit !(d >= -0.05 && d < 1.0) }' || fail "the bell started ${delay}s from the minute (before it, or not at all near it)"
pass "the bell sounds at 10:15:00 (onset ${delay}s after the minute)"

# Started a second before the minute, the clock has its window up and its player ready in time:
# the minute still sounds (its latency not measured yet, so no earlier than the minute).
delay=$(run_to_quarter true 1)
[ -n "$delay" ] || fail "no bell recorded at 10:15:00 from a clock started a second before it"
awk -v d="$delay" 'BEGIN { exit !(d >= -0.05 && d < 1.0) }' ||
  fail "the bell of a clock started a second before 10:15:00 started ${delay}s from the minute"
pass "a clock started a second before 10:15:00 sounds at the minute (onset ${delay}s after it)"

delay=$(run_to_quarter false)
[ -z "$delay" ] || fail "a sound was recorded with audio off (onset ${delay}s)"
pass "with audio off the minute passes in silence"

# "Display Alert" plays the sound even with audio off. (Found by name: from here on the clock
# speaks to the accessibility bus.)
use_accessibility_tree
write_ini << 'INI'
[MainWindow]
audioActive=false
visualActive=false
INI
set_clock "2026-12-18 10:20:10"
start_clock
start_recording
read -r x y <<< "$(control_middle display_alert)"
xdotool mousemove "$x" "$y"
clicked=$(now)
xdotool click 1
# The window it opens tells a click that missed from a sound that did not play.
wait_window "Time to ID!" 5 > /dev/null || fail "\"Display Alert\" opened no alert window"
wait_for 3 sound_heard || true # told apart below
stop_recording
stop_clock
onset=$(onset_after "$(rec_offset "$clicked")")
[ -n "$onset" ] || fail "\"Display Alert\" played nothing with audio off"
pass "\"Display Alert\" plays with audio off (onset $(echo "$onset - $(rec_offset "$clicked")" | bc)s after the click)"
