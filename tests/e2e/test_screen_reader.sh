#!/usr/bin/env bash
# The clock as a blind user hears it in English: Orca walks both windows, the sound list, the
# file dialog and the alerts by the keyboard alone (spoken_walk.sh), and each control must be
# spoken as the table below has it.
source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/a11y.sh"
trap 'cp "${SPOKEN:-}" "$E2E_ARTIFACTS/spoken.log" 2> /dev/null || true; cp "$E2E_DIR/orca-debug.txt" "$E2E_ARTIFACTS/orca-debug.txt" 2> /dev/null || true; cat "$E2E_DIR/heard.txt" 2> /dev/null || true; e2e_cleanup; a11y_cleanup' EXIT
command -v orca > /dev/null || fail "Orca is not installed (scripts/install-deps.sh --test)"

# The C locale, as a system without one set: English texts and the 12-hour clock.
CLOCK_ARGS=()
CLOCK_ENV=()
declare -A SAY=(
  [main_title]="Tavrel"
  [settings_title]="Settings Menu"
  [alert_title]="Time to ID!"
  [file_dialog_title]="Select a WAV File"
  [file_dialog_window]="Select a WAV File"
  [activate]="Activate Timer"
  [activate_press]="Press to arm the interval alert"
  [timer_active]="Timer Active"
  [next_alert]="Next alert"
  [time_left]="in"
  [settings]="Settings"
  [display_alert]="Display Alert"
  [alert]="Time to ID!"
  [alert_keys]="press Escape, Return or Space, to dismiss"
  [sound_chime]="Alert Sound: Chime"
  [sound_ping]="Alert Sound: Ping"
  [chime]="Chime"
  [ping]="Ping"
  [custom]="Custom WAV( dot dot dot|\.\.\.)"
  [custom_opens]="Opens a file dialog to choose a WAV file"
  [test_sound]="Test Sound"
  [volume]="Audio Volume Control"
  [visual]="Visual Active.*Alerts open a window\. Press to mute it"
  [audio]="Audio Active.*Alerts play the sound\. Press to mute it"
  [clock_12]="12 Hour Format.*Press for the 24 hour clock"
  [clock_24]="24 Hour Format.*Press for the 12 hour clock"
  [clock_after]=true
  [local_time]="Local Time.*The clock shows local time\. Press for UTC"
  [interval_10]="Interval: 10 Min"
  [interval_15]="Interval: 15 Min"
  [auto]="Auto.*Alert windows close by themselves after 10 seconds\. Press to have them wait for a click"
  [manual]="Manual.*Alert windows wait for a click\. Press to have them close by themselves"
  [both]="Show Both Times.*Press to show local time and UTC together"
  [both_on]="Show Both Times.*Local time and UTC are shown together\. Press to show one"
  [count_hour]="Count: On the Hour.*Count the interval from the full hour, from activating the timer or from the first key-down"
  [from_start]="From Start"
  [on_the_air]="On the Air"
  [rig]="Rig address \(rigctld host:port\)"
  [count_air]="Count: On the Air"
  [on_the_hour]="On the Hour"
)
source "$(dirname "$0")/spoken_walk.sh"
