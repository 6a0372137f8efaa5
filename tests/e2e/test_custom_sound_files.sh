#!/usr/bin/env bash
# The custom sound as the settings file names it. Something that is not a regular file (a named
# pipe, a directory, a device) is never opened: the clock starts, ticks and opens its alerts in
# silence, also when the chosen file is replaced by a pipe while it runs. A plain path names its
# file, whatever '#', '%' or spaces it holds, and so do the file URLs the file dialog writes.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/../reliability/rlib.sh"
use_accessibility_tree

sounds=$E2E_DIR/sounds
mkdir -p "$sounds"
chime=$(dirname "$0")/../../sounds/chime.wav

# custom_sound WAVFILE: a settings file with that custom sound and alerts that wait for a click.
custom_sound() {
  printf '[Sound]\nType=3\nWavFile=%s\n\n[MainWindow]\nautoCloseEnabled=false\n' "$1" | write_ini
}

# shown_time WINDOW: the clock's time as the main window shows it.
shown_time() { ocr_window "$1" | grep -o -m 1 '[0-9]\{1,2\}:[0-9][0-9]:[0-9][0-9]' || true; }

# ticking WINDOW: the shown time moves on.
time_moved() {
  SHOWN=$(shown_time "$1")
  [ -n "$SHOWN_FIRST" ] || SHOWN_FIRST=$SHOWN
  [ -n "$SHOWN" ] && [ "$SHOWN" != "$SHOWN_FIRST" ]
}
ticking() { SHOWN_FIRST=; wait_for 10 time_moved "$1"; }

# display_alert WINDOW: clicks "Display Alert" and waits for the alert window; ALERT_WIN is its id.
display_alert() {
  click_control display_alert
  ALERT_WIN=$(wait_window "$ALERT_TITLE" 10) || fail "\"Display Alert\" opened no alert window"
}

# sounded_alert WINDOW: "Display Alert" with the sink recorded; ONSET is how many seconds after
# the click the sound started, empty when nothing played.
sounded_alert() {
  local clicked
  start_recording
  clicked=$(now)
  display_alert "$1"
  wait_for 3 sound_heard || true # told apart below
  stop_recording
  ONSET=$(onset_after "$(rec_offset "$clicked")")
  [ -z "$ONSET" ] || ONSET=$(echo "$ONSET - $(rec_offset "$clicked")" | bc)
}

# --- Not regular files: opened never, the clock runs on. ------------------------------------
mkfifo "$sounds/pipe.wav"
mkdir "$sounds/folder.wav"
for kind in pipe:"$sounds/pipe.wav" directory:"$sounds/folder.wav" device:/dev/zero \
  "pipe, as a file URL":"file://$sounds/pipe.wav"; do
  name=${kind%%:*} wav=${kind#*:}
  custom_sound "$wav"
  set_clock "2026-12-18 10:00:05"
  start_clock # fails unless the window appears
  main=$(wait_window_pid "$APP_PID" 5)
  ticking "$main" || fail "$name: the clock does not tick ($(shown_time "$main"))"
  display_alert "$main"
  dismiss
  ticking "$main" || fail "$name: the clock stopped after the alert"
  end_clock "$name"
  pass "$name as the custom sound: the clock starts, ticks and opens \"Display Alert\""
done

# --- Replaced by a pipe while the clock runs. ---------------------------------------------
cp "$chime" "$sounds/mine.wav"
custom_sound "$sounds/mine.wav"
set_clock "2026-12-18 11:00:05"
start_clock
main=$(wait_window_pid "$APP_PID" 5)
sounded_alert "$main"
[ -n "$ONSET" ] || fail "the chosen file did not play"
dismiss
rm "$sounds/mine.wav"
mkfifo "$sounds/mine.wav"
display_alert "$main"
dismiss
ticking "$main" || fail "the clock stopped once its sound became a pipe"
end_clock "sound replaced by a pipe"
pass "the chosen sound replaced by a pipe: \"Display Alert\" still opens, the clock ticks on"

# --- Plain paths and file URLs. -------------------------------------------------------------
for entry in "plain, with # and spaces|bell #2.wav|PATH" "plain, with %|pct%41.wav|PATH" \
  "plain, with spaces|my sound.wav|PATH" "file URL as the dialog writes it|bell #2.wav|URL" \
  "file URL with four slashes|pct%41.wav|URL4"; do
  IFS='|' read -r name file form <<< "$entry"
  cp "$chime" "$sounds/$file"
  path=$sounds/$file
  case $form in
    PATH) wav=$path ;;
    URL) wav="file://$(sed 's/%/%25/g; s/#/%23/g' <<< "$path")" ;;
    URL4) wav="file:///$(sed 's/%/%25/g; s/#/%23/g' <<< "$path")" ;;
  esac
  custom_sound "$wav"
  set_clock "2026-12-18 12:00:05"
  start_clock
  main=$(wait_window_pid "$APP_PID" 5)
  sounded_alert "$main"
  [ -n "$ONSET" ] || fail "$name ($wav): nothing played"
  dismiss
  end_clock "$name"
  pass "$name ($wav) plays (onset ${ONSET}s after the click)"
done
! grep -Eq "TypeError|Error:" "$E2E_DIR/app.log" || fail "errors while running: $(cat "$E2E_DIR/app.log")"
