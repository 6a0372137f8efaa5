#!/usr/bin/env bash
# The clock as a blind user hears it: Orca, with its default settings, speaking through
# speech-dispatcher into a log, while the keyboard alone walks both windows, changes a few
# settings and opens an alert. Each control must be spoken with its name, role, state and value
# as the screen shows them, and the alert when it opens, while the keys stay in the main window.
source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/a11y.sh"
trap 'cp "$SPOKEN" "$E2E_ARTIFACTS/spoken.log" 2> /dev/null; cat "$E2E_DIR/heard.txt" 2> /dev/null; e2e_cleanup; a11y_cleanup' EXIT
command -v orca > /dev/null || fail "Orca is not installed (scripts/install-deps.sh --test)"

start_a11y_bus
start_orca

write_ini << 'INI'
[Sound]
Type=1
Volume=70
[MainWindow]
timerActive=false
visualActive=true
audioActive=true
use24HourClock=false
useUtcTime=false
timerMinutes=10
autoCloseEnabled=true
INI
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
xdotool windowactivate --sync "$MAIN"

# What Orca has said, one utterance a line, without its echo of the keys typed.
KEY_ECHO='^ *(tab|left shift|left shift tab|shift tab|space|return|up|down|page up|page down|home|end|escape)[ .]*$'
heard() { grep -v -i -E "$KEY_ECHO" "$SPOKEN" || true; }

# said KEYS...: types the keys; what Orca says from now on is what expect checks.
said() {
  BEFORE=$(heard | wc -l)
  KEYS="$*"
  [ $# -eq 0 ] || xdotool key --delay 100 "$@"
}

# expect WHAT PATTERN...: what Orca said since the keys (SAID, one line) holds each pattern
# (extended regular expressions, case ignored), within 15 s; once it does, what Orca adds in the
# next moment is taken in too. Role names differ between Orca versions ("push button" became
# "button"); the patterns name both where they do.
expect() {
  local what=$1 pattern missing last=-1 now
  shift
  for _ in $(seq 75); do
    SAID=$(heard | tail -n +$((BEFORE + 1)) | tr '\n' ' ')
    missing=
    for pattern in "$@"; do grep -q -i -E -- "$pattern" <<< "$SAID" || missing=$pattern; done
    [ -z "$missing" ] && break
    sleep 0.2
  done
  for _ in $(seq 15); do
    sleep 0.2
    now=$(heard | wc -l)
    [ "$now" = "$last" ] && break
    last=$now
  done
  SAID=$(heard | tail -n +$((BEFORE + 1)) | tr '\n' ' ')
  echo "  ${SECONDS}s [$KEYS] $SAID" >> "$E2E_DIR/heard.txt"
  [ -z "$missing" ] || fail "for $what Orca said \"$SAID\", without /$missing/"
}
BUTTON='(push )?button'

# The main window opens with its first control focused. Orca 51 and later speak a window that
# becomes active by its name alone, where older ones add its role ("Tavrel frame").
ORCA_MAJOR=$(orca --version | grep -o -E '[0-9]+\.[0-9]+' | head -n 1 | cut -d. -f1)
WINDOW_SPOKEN="Tavrel frame"
[ "$ORCA_MAJOR" -lt 51 ] || WINDOW_SPOKEN="Tavrel Activate Timer"
BEFORE=0
KEYS=
expect "the main window" "$WINDOW_SPOKEN" "Activate Timer check box not checked"
said space
expect "Activate Timer pressed" "^ *checked"
said space
expect "Activate Timer pressed again" "not checked"
said Tab
expect "Settings" "Settings $BUTTON"
said Tab
expect "Display Alert" "Display Alert $BUTTON"
pass "the main window: Activate Timer as a check box with its state, the buttons by their names"

# An alert, opened from the keyboard, is spoken while the focus stays on Display Alert.
said Return
expect "the alert" "notification" "Time to ID!" "Click anywhere to dismiss"
[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = Tavrel ] || fail "the alert took the focus"
wait_window_gone "Time to ID!" 15 || fail "the alert did not close by itself"
pass "the alert is spoken as it opens, and the keys stay in the main window"

said shift+Tab
expect "Settings again" "Settings $BUTTON"
said Return
expect "the settings window" "Alert Sound: Chime" "combo box"
# Orca 43 says the window's title first; a newer Orca, when the focus reaches the sound list
# before it has taken the window's activation, may say only the list.
if ! grep -q "Settings Menu" <<< "$SAID"; then
  orca --version | grep -q -E ' 4[4-9]\.| [5-9][0-9]\.' || fail "Orca did not say the settings window's title: \"$SAID\""
  [ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = "Settings Menu" ] || fail "the settings window is not active"
fi
said Down
expect "the next sound" "Ping"
said Up
expect "the sound before" "Chime"
said Tab
expect "Test Sound" "Test Sound $BUTTON"
said Tab
expect "the volume" "Audio Volume Control" "slider" "70"
said Page_Up
expect "the volume raised" "80"
said Tab
expect "Visual" "Visual Active" "check box" "(^| )checked"
said Tab
expect "Audio" "Audio Active" "check box" "(^| )checked"
said Tab
expect "the clock format" "24 Hour Format" "check box" "not checked"
said space
expect "the clock format switched" "^ *checked"
said Tab
expect "the zone" "UTC" "check box" "not checked"
said Tab
expect "the interval" "Interval: 10 Min $BUTTON"
said space
expect "the next interval" "Interval: 15 Min"
said Tab
expect "auto-close" "Manual" "check box" "not checked"
said Tab
expect "both times" "Show Both Times" "check box" "not checked" "Show local time and UTC together"
said space
expect "both times shown" "^ *checked"
said Tab
expect "the count" "Count: On the Hour" "combo box" "Count the interval from the full hour, from activating the timer or from the first key-down"
said Down
expect "the count from the start" "From Start"
said Down
expect "the count on the air" "On the Air"
said Tab
expect "the rig's address" "Rig address \(rigctld host:port\)" "localhost:4532"
said shift+Tab
expect "the count again" "Count: On the Air" "combo box"
said Up Up
expect "the count on the hour again" "On the Hour"
pass "the settings window: each control with its name, role, state and value, and the changes"
[ "$(ini_get MainWindow use24HourClock)" = true ] || sleep 1
[ "$(ini_get MainWindow use24HourClock)" = true ] || fail "the spoken switch did not switch the clock format"

said Escape
expect "the main window again" "Settings $BUTTON"
pass "closing the settings window brings the reader back to Settings in the main window"
# An armed minute's alert is spoken as it opens too (the interval is 15 minutes now).
said shift+Tab
expect "Activate Timer again" "Activate Timer check box not checked"
said space
expect "the timer armed" "^ *checked"
# Armed, the switch tells when the next alert comes.
said Tab
expect "Settings once more" "Settings $BUTTON"
said shift+Tab
expect "the armed switch" "Activate Timer check box checked" "Next alert [0-9]{1,2}:[0-9]{2}"
# T speaks the line, countdown and all, on request.
said t
expect "the line on request" "Next alert [0-9]{1,2}:[0-9]{2}, in [0-9]{1,2}:[0-9]{2}"
# How often the alert has been spoken (it is never focused here, so only its notification says it).
spoken_alerts() { grep -c -i "Time to ID" "$SPOKEN" || true; }
alerts=$(spoken_alerts)
set_clock "$(date +%F) 10:29:57"
wait_window "Time to ID!" 10 > /dev/null || fail "the armed timer opened no alert at 10:30"
for _ in $(seq 30); do [ "$(spoken_alerts)" -gt "$alerts" ] && break; sleep 0.2; done
[ "$(spoken_alerts)" -gt "$alerts" ] || fail "the 10:30 alert was not spoken: $(tail -n 5 "$SPOKEN")"
grep -q -i "notification" <<< "$(tail -n 4 "$SPOKEN")" || fail "the 10:30 alert was not spoken as a notification: $(tail -n 5 "$SPOKEN")"
[ "$(xdotool getwindowname "$(xdotool getactivewindow)")" = Tavrel ] || fail "the 10:30 alert took the focus"
pass "the alert of an armed minute is spoken as it opens, and the keys stay in the main window"

echo "What Orca said, key by key:"
