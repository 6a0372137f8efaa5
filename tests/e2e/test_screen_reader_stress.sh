#!/usr/bin/env bash
# With a screen reader's client on the accessibility bus, the clock survives whatever is opened
# and closed, in whatever order: the settings window with and without its sound list opened, the
# file dialog, alerts dismissed by a click or closing by themselves. Windows that go away are
# released while the client reads their objects, which is where a crash would come.
source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/a11y.sh"
trap 'e2e_cleanup; a11y_cleanup' EXIT
ROUNDS=${TAVREL_STRESS_ROUNDS:-5}

start_a11y_bus
# TAVREL_STRESS_WITH_ORCA=1: Orca reads along too.
[ -z "${TAVREL_STRESS_WITH_ORCA:-}" ] || start_orca
"${ATSPI[@]}" listen > "$E2E_DIR/listener.log" 2>&1 &
A11Y_PIDS+=($!)
wait_for 5 grep -q listening "$E2E_DIR/listener.log" || fail "the client does not listen: $(cat "$E2E_DIR/listener.log")"

write_ini << 'INI'
[Sound]
Type=0
Volume=0
[MainWindow]
timerActive=false
autoCloseEnabled=true
timerMinutes=1
INI
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"

key() { xdotool key --delay 60 "$@"; sleep 0.3; }
alive() { kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended ($1): $(tail -n 5 "$E2E_DIR/app.log")"; }
main_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$MAIN" ]; }
main_window() {
  xdotool windowactivate --sync "$MAIN" 2> /dev/null || true
  wait_for 3 main_active && return 0
  fail "the main window cannot be activated"
}
# Clicks the main window's Nth blue button: 1 Settings, 2 Display Alert.
press_main() {
  main_window
  click_window "$MAIN" 200 "$(wait_button_y "$MAIN" "$1")"
}
open_settings() {
  press_main 1
  alive "$1"
  SETTINGS=$(wait_window "Settings Menu" 10) || fail "no settings window ($1)"
  # Taken in by the accessibility tree, which the client reads.
  tree "Settings Menu"
}
close_settings() {
  key Escape
  wait_window_gone "Settings Menu" 5 || fail "the settings window stayed open ($1)"
  # The window is released after it has gone; the client reads on meanwhile.
  sleep 2.5
  alive "$1"
}
dismiss_alert() {
  local alert
  alert=$(wait_window "Time to ID!" 10) || fail "no alert window ($1)"
  tree "Time to ID!"
  eval "$(xdotool getwindowgeometry --shell "$alert")"
  xdotool mousemove --window "$alert" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
  wait_window_gone "Time to ID!" 5 || fail "the alert stayed open after a click ($1)"
  sleep 1.5
  alive "$1"
}

for round in $(seq "$ROUNDS"); do
  open_settings "round $round, plain"
  close_settings "round $round: the settings window closed"

  open_settings "round $round, list"
  key space
  sleep 0.5
  key Down Up
  key Escape
  close_settings "round $round: the settings window closed after its sound list was open"

  open_settings "round $round, file dialog"
  key space
  sleep 0.5
  # Up to the list's top, whichever sound is chosen, then down to "Custom WAV...", the fourth.
  key Up Up Up Up Up Up Down Down Down Return
  DIALOG=$(wait_window "Select a WAV File" 10) || fail "no file dialog (round $round)"
  sleep 0.5
  xdotool windowactivate --sync "$DIALOG" 2> /dev/null || true
  key Escape
  wait_window_gone "Select a WAV File" 5 || fail "the file dialog stayed open (round $round)"
  sleep 0.5
  alive "round $round: the file dialog closed"
  xdotool windowactivate --sync "$SETTINGS" 2> /dev/null || true
  key Up Up Up
  close_settings "round $round: the settings window closed after the file dialog"

  press_main 2
  dismiss_alert "round $round: an alert dismissed by a click"
  if [ "$round" -le 2 ]; then
    press_main 2
    wait_window "Time to ID!" 10 > /dev/null || fail "no alert window (round $round)"
    wait_window_gone "Time to ID!" 15 || fail "the alert did not close by itself (round $round)"
    sleep 1.5
    alive "round $round: an alert closed by itself"
  fi
  pass "round $round: settings window, sound list, file dialog and alerts opened and closed"
done

# Quitting releases every window, the kept settings window too, with the client still reading.
main_window
key ctrl+q
wait_for 10 process_gone "$APP_PID" || fail "Ctrl+Q did not quit the clock"
wait "$APP_PID" && code=0 || code=$?
APP_PID=
[ "$code" -eq 0 ] || fail "the clock quit with code $code: $(tail -n 5 "$E2E_DIR/app.log")"
kill "${A11Y_PIDS[-1]}"
wait "${A11Y_PIDS[-1]}" || true
events=$(tail -n 1 "$E2E_DIR/listener.log")
[ "$events" -gt 100 ] 2> /dev/null || fail "the client read no events: $(cat "$E2E_DIR/listener.log")"
pass "the clock ran through $ROUNDS rounds and quit with code 0 while the client read $events events"
