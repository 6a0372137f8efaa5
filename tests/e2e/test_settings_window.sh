#!/usr/bin/env bash
# The settings window as a user drives it: opening it from "Settings", previewing and choosing
# sounds, the volume slider, the switches, and what a restart brings back.
source "$(dirname "$0")/lib.sh" "$1"

use_accessibility_tree

BLUE='#4490ED'
YELLOW='#FFFF00'

# pixel WINDOW X Y: the colour of a pixel of the window, as #RRGGBB.
pixel() {
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -m 1 -o '#[0-9A-F]\{6\}'
}

# click_settings: clicks "Settings", raising the main window first since the settings window may
# cover it.
click_settings() {
  xdotool windowactivate --sync "$MAIN"
  main_on_top() { [ "$(top_window "$MAIN" ${SETTINGS:+"$SETTINGS"})" = "$MAIN" ]; }
  wait_for 5 main_on_top || fail "the main window was not raised over the settings window"
  click_control settings
}

# Moves the pointer off the buttons so they show their resting colours.
rest_pointer() { xdotool mousemove --window "$SETTINGS" 5 150; }

# top_window ID...: which of the windows is highest in the window manager's stacking order.
top_window() {
  local stack
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*')
  for id in $stack; do for w in "$@"; do [ $((id)) -eq "$w" ] && top=$w; done; done
  echo "$top"
}

# toggle_colours: "name=colour" of each toggle as drawn, at a spot of its fill left of its text,
# and the name the tree has for it, its text: "name=colour/text".
toggle_colours() {
  local name wx wy x y w h
  read -r wx wy _ _ <<< "$(geometry "$SETTINGS")"
  for name in visual audio clock_format utc auto_close; do
    control "$name"
    read -r x y w h <<< "$CONTROL_BOX"
    echo -n "$name=$(pixel "$SETTINGS" $((x - wx + 15)) $((y - wy + h / 2)))/$CONTROL_NAME "
  done
}

# check_toggle_colours WHEN: visual off (yellow), audio on (blue), 12-hour clock (blue), UTC on
# (yellow), alert windows waiting for a click (yellow); the switches' names in the tree agree.
TOGGLES_SWITCHED="visual=$YELLOW/Visual Muted audio=$BLUE/Audio Active clock_format=$BLUE/12 Hour Format utc=$YELLOW/UTC auto_close=$YELLOW/Manual "
check_toggle_colours() {
  toggles_switched() { [ "$(toggle_colours)" = "$TOGGLES_SWITCHED" ]; }
  wait_for 3 toggles_switched || fail "$1 the toggles are $(toggle_colours), not $TOGGLES_SWITCHED"
}

mkdir -p "$E2E_DIR/sounds"
sox -n -r 44100 -c 1 -b 16 "$E2E_DIR/sounds/tone.wav" synth 14 sine 440 vol 0.5
echo "not a sound" > "$E2E_DIR/sounds/notes.txt"
echo "not a sound either" > "$E2E_DIR/broken.wav"

write_ini << 'INI'
[Sound]
Volume=100
Type=0
INI
# The file dialog opens in the working directory.
cd "$E2E_DIR/sounds"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "the main window was not found"
SETTINGS=

# "Settings" opens one window; a second click raises it instead of opening another.
click_settings
SETTINGS=$(wait_window "Settings Menu" 10) || fail "\"Settings\" opened no window titled \"Settings Menu\""
control test_sound
screenshot settings-window > /dev/null
rest_pointer
pass "\"Settings\" opens the window \"Settings Menu\""
click_settings
settings_on_top() { [ "$(top_window "$MAIN" "$SETTINGS")" = "$SETTINGS" ]; }
wait_for 5 settings_on_top || fail "the open settings window was not raised"
[ "$(find_window "Settings Menu" | wc -l)" -eq 1 ] || fail "a second click opened a second settings window"
pass "a second click raises the open settings window and opens no other"

# "Test Sound" plays the selected bell.
start_recording
clicked=$(now)
click_control test_sound
wait_sound 3
stop_recording
onset=$(onset_after 0 || true)
[ -n "$onset" ] || fail "nothing was recorded after \"Test Sound\""
delay=$(echo "$onset - $(rec_offset "$clicked")" | bc)
awk -v d="$delay" 'BEGIN { exit !(d > -0.1 && d < 1.0) }' || fail "the preview started ${delay}s after the click"
pass "\"Test Sound\" is heard (onset ${delay}s after the click)"

# Dragging the slider writes the volume. At 100 its white handle sits at the right end of the
# slider's box: the middle of the white pixels' box there.
control volume
read -r slider_x slider_y slider_w slider_h <<< "$CONTROL_BOX"
read -r wx wy _ _ <<< "$(geometry "$SETTINGS")"
import -window "$SETTINGS" "$E2E_DIR/settings.png"
box=$(convert "$E2E_DIR/settings.png" -crop "${slider_w}x${slider_h}+$((slider_x - wx))+$((slider_y - wy))" +repage \
        -fill black +opaque '#FFFFFF' -format '%@' info:)
[[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 60 ] ||
  fail "no slider handle found in the slider's box $CONTROL_BOX ($box)"
handle_x=$((slider_x + BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
handle_y=$((slider_y + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
xdotool mousemove "$handle_x" "$handle_y" mousedown 1
for dx in 20 50 80 110 130; do xdotool mousemove $((handle_x - dx)) "$handle_y"; done
xdotool mouseup 1
volume_lowered() { volume=$(ini_get Sound Volume); [[ "$volume" =~ ^[0-9]+$ ]] && [ "$volume" -ge 5 ] && [ "$volume" -le 60 ]; }
wait_for 3 volume_lowered || fail "after dragging the slider to the left, Sound/Volume is \"$volume\""
control volume
[ "${CONTROL_VALUE%% *}" = "$volume" ] || fail "the slider reads $CONTROL_VALUE, the settings file $volume"
pass "dragging the slider stores Sound/Volume=$volume"

# The switches: visual off, UTC on, alert windows waiting for a click, interval 0 -> 1 -> 5 -> 10.
# Each click is waited for in the tree: a second click on the interval counts only once the first
# has stepped it.
for step in "visual Visual Muted" "utc UTC" "auto_close Manual"; do
  read -r name text <<< "$step"
  click_control "$name"
  wait_control_name "$name" "$text" 3
done
for minutes in 1 5 10; do
  click_control interval
  wait_control_name interval "Interval: $minutes Min" 3
done
rest_pointer
check_toggle_colours "after the clicks"
screenshot settings-switched > /dev/null
for kv in MainWindow/visualActive=false MainWindow/audioActive=true MainWindow/useUtcTime=true \
          MainWindow/autoCloseEnabled=false MainWindow/timerMinutes=10 Buttons/toggleVisualactivateState=false \
          Buttons/utcSwitchButtonState=true Buttons/manualSwitchButtonState=true; do
  key=${kv%=*}
  wait_ini "${key%/*}" "${key#*/}" "${kv#*=}"
done
pass "the toggles and the interval button switch the main window and are stored"

# "Custom WAV..." opens the file dialog; where no native dialog exists, Qt Quick's own opens in a
# window of its own. Choosing the tone plays it at once, and the preview ends 10 s later.
click_control sound
click_control custom_sound
DIALOG=$(wait_window "Select a WAV File" 10) || fail "\"Custom WAV...\" opened no file dialog"
wait_ini Sound Type 3
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
[ "$WIDTH" -ge 480 ] && [ "$HEIGHT" -ge 360 ] || fail "the file dialog's window is only ${WIDTH}x${HEIGHT}"
screenshot file-dialog > /dev/null
start_recording
# The file's row: a label in Qt 6.4's and 6.8's dialog, a list item named by the file in 6.11's.
wait_shown "Select a WAV File" "label,list item" tone.wav
read -r x y w h <<< "$CONTROL_BOX"
xdotool mousemove $((x + w / 2)) $((y + h / 2))
# Timed from the click, not from before the search for the file's name.
clicked=$(now)
xdotool click --repeat 2 --delay 80 1
wait_window_gone "Select a WAV File" 5 || fail "the file dialog stayed open after a double click on tone.wav"
# The preview's own 10 s, in real time: heard, then silent, then two more seconds of silence.
wait_sound 3
wait_quiet 14
wait_until "$(echo "$clicked + 12.9" | bc)"
stop_recording
[ "$(ini_get Sound WavFile)" = "file://$E2E_DIR/sounds/tone.wav" ] ||
  fail "Sound/WavFile is \"$(ini_get Sound WavFile)\" after choosing tone.wav"
start=$(rec_offset "$clicked")
onset=$(onset_after "$start" || true)
[ -n "$onset" ] || fail "the chosen file was not played"
delay=$(echo "$onset - $start" | bc)
awk -v d="$delay" 'BEGIN { exit !(d < 1.0) }' || fail "the chosen file started ${delay}s after the choice"
is_sounding "$(echo "$start + 2" | bc)" "$(echo "$start + 9" | bc)" || fail "the 14 s tone did not play through its preview"
is_silent "$(echo "$start + 10.8" | bc)" "$(echo "$start + 12.8" | bc)" || fail "the preview went on past 10 s"
screenshot settings-custom-file > /dev/null
pass "the chosen file plays at once (onset ${delay}s) and the preview stops after 10 s"

# Closing the window during a preview stops the sound at once.
start_recording
clicked=$(now)
click_control test_sound
wait_sound 3
wait_until "$(echo "$clicked + 1.2" | bc)"
closed=$(now)
wmctrl -i -c "$SETTINGS"
wait_window_gone "Settings Menu" 5 || fail "the settings window did not close"
wait_until "$(echo "$closed + 1.5" | bc)"
stop_recording
sounding_until "$(echo "$(rec_offset "$clicked") + 0.8" | bc)" "$closed" ||
  fail "the preview did not play before the window was closed"
silent_after "$closed" ||
  fail "the sound went on after the settings window closed"
kill -0 "$APP_PID" || fail "the clock quit with its settings window"
pass "closing the settings window during a preview stops the sound"
close_main_window

# A restart: the switches come back, and the toggles show them.
sed -i "s|^WavFile=.*|WavFile=file://$E2E_DIR/broken.wav|" "$INI"
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "the main window was not found after the restart"
SETTINGS=
click_settings
SETTINGS=$(wait_window "Settings Menu" 10) || fail "no settings window after the restart"
rest_pointer
screenshot settings-restored > /dev/null
check_toggle_colours "after the restart"
click_control interval
wait_control_name interval "Interval: 15 Min" 3
wait_ini MainWindow timerMinutes 15
pass "a restart restores the toggles' states and colours and the interval"

# A chosen file that is not a sound: silence, and the program carries on.
start_recording
clicked=$(now)
click_control test_sound
wait_until "$(echo "$clicked + 2" | bc)"
stop_recording
is_silent 0.3 2 || fail "something sounded for a file that is not a sound"
kill -0 "$APP_PID" || fail "the clock died playing a file that is not a sound"
[ -n "$(find_window "Settings Menu")" ] || fail "the settings window went away"
pass "a file that is not a sound gives silence and the clock goes on"
close_main_window
