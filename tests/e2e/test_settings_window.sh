#!/usr/bin/env bash
# The settings window as a user drives it: opening it from "Settings", previewing and choosing
# sounds, the volume slider, the switches, and what a restart brings back.
source "$(dirname "$0")/lib.sh" "$1"

# Places of the settings window's controls, in its client area: found on it once it opens
# (locate_controls), by their labels and the slider's white handle.
COMBO=() TEST_SOUND=() SLIDER_HANDLE_AT_100=() VISUAL=() AUDIO=() CLOCK_FORMAT=() UTC=()
INTERVAL=() MANUAL=()
BLUE='#4490ED'
YELLOW='#FFFF00'

# pixel WINDOW X Y: the colour of a pixel of the window, as #RRGGBB.
pixel() {
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -m 1 -o '#[0-9A-F]\{6\}'
}

# settings_button_y WINDOW: the middle of the first blue button down the main window's centre
# line, which is "Settings" ("Display Alert" is the second).
settings_button_y() {
  local shot=$E2E_DIR/main.png
  import -window "$1" "$shot"
  local width
  width=$(identify -format %w "$shot")
  convert "$shot" -crop "1x+$((width / 2))+0" -depth 8 txt:- |
    awk -v blue="$BLUE" '/^0,/ && !done { split($1, p, "[,:]"); y = p[2]; hit = index($0, blue) > 0
                                  if (hit && start == "") start = y
                                  if (!hit && start != "") { print int((start + y) / 2); done = 1 } }'
}

# click_settings: clicks "Settings", raising the main window first since the settings window may
# cover it.
click_settings() {
  xdotool windowraise "$MAIN"
  sleep 0.3
  local y
  y=$(settings_button_y "$MAIN")
  [ -n "$y" ] || fail "no Settings button found in the main window"
  click_window "$MAIN" 200 "$y"
}

# main_window: the clock's only window right after its start.
main_window() {
  local id
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --class Tavrel 2> /dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "the main window was not found"
}

at() { local -n point=$1; click_window "$SETTINGS" "${point[0]}" "${point[1]}"; }

# place_of LABEL: where the settings window shows the label, as "X Y"; fails the test otherwise.
place_of() { wait_text_at "$SETTINGS" "$1" || fail "the settings window shows no \"$1\""; }

# locate_controls: the controls' places, on the window as it opens (the bell chosen, the
# switches as the defaults have them, the volume at 100).
locate_controls() {
  read -r -a TEST_SOUND <<< "$(place_of "Test Sound")"
  read -r -a VISUAL <<< "$(place_of "Visual Active")"
  # The sound list's small label does not read reliably inside its focus ring; the list sits
  # above Visual, beside Test Sound.
  COMBO=("${VISUAL[0]}" "${TEST_SOUND[1]}")
  read -r -a AUDIO <<< "$(place_of "Audio Active")"
  read -r -a CLOCK_FORMAT <<< "$(place_of "12 Hour Format")"
  read -r -a UTC <<< "$(place_of "Local Time")"
  read -r -a INTERVAL <<< "$(place_of "Interval: 0 Min")"
  read -r -a MANUAL <<< "$(place_of Auto)"
  local name
  for name in TEST_SOUND VISUAL AUDIO CLOCK_FORMAT UTC INTERVAL MANUAL; do
    local -n found=$name
    [ ${#found[@]} -eq 2 ] || fail "the settings window's $name control was not found"
    unset -n found
  done
  # The slider lies between the first row of buttons (and the focus ring there) and Visual; its
  # handle is the white there: the middle of the white pixels' box in that band.
  import -window "$SETTINGS" "$E2E_DIR/settings.png"
  local top=$((TEST_SOUND[1] + 25)) bottom=$((VISUAL[1] - 25)) box
  box=$(convert "$E2E_DIR/settings.png" -crop "x$((bottom - top))+0+$top" +repage \
          -fill black +opaque '#FFFFFF' -format '%@' info:)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 60 ] ||
    fail "no slider handle found between y $top and $bottom ($box)"
  SLIDER_HANDLE_AT_100=($((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((top + BASH_REMATCH[4] + BASH_REMATCH[2] / 2)))
}

# Moves the pointer off the buttons so they show their resting colours.
rest_pointer() { xdotool mousemove --window "$SETTINGS" 5 150; sleep 0.5; }

# top_window ID...: which of the windows is highest in the window manager's stacking order.
top_window() {
  local stack
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*')
  for id in $stack; do for w in "$@"; do [ $((id)) -eq "$w" ] && top=$w; done; done
  echo "$top"
}

# check_toggle_colours WHEN: visual off (yellow), audio on (blue), 12-hour clock (blue), UTC on
# (yellow), alert windows waiting for a click (yellow), each seen at a spot of the button's fill
# left of its text.
check_toggle_colours() {
  local check name colour label got
  for check in "VISUAL $YELLOW Visual" "AUDIO $BLUE Audio" "CLOCK_FORMAT $BLUE clock-format" \
               "UTC $YELLOW UTC" "MANUAL $YELLOW Manual/Auto"; do
    read -r name colour label <<< "$check"
    local -n point=$name
    got=$(pixel "$SETTINGS" $((point[0] - 60)) "${point[1]}")
    [ "$got" = "$colour" ] || fail "$1 the $label toggle is $got, not $colour"
    unset -n point
  done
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
MAIN=$(main_window)

# "Settings" opens one window; a second click raises it instead of opening another.
click_settings
SETTINGS=$(wait_window "Settings Menu" 10) || fail "\"Settings\" opened no window titled \"Settings Menu\""
sleep 0.5
screenshot settings-window > /dev/null
rest_pointer
locate_controls
pass "\"Settings\" opens the window \"Settings Menu\""
click_settings
sleep 1
[ "$(find_window "Settings Menu" | wc -l)" -eq 1 ] || fail "a second click opened a second settings window"
[ "$(top_window "$MAIN" "$SETTINGS")" = "$SETTINGS" ] || fail "the open settings window was not raised"
pass "a second click raises the open settings window and opens no other"

# "Test Sound" plays the selected bell.
start_recording
clicked=$(now)
at TEST_SOUND
sleep 1.5
stop_recording
onset=$(onset_after 0 || true)
[ -n "$onset" ] || fail "nothing was recorded after \"Test Sound\""
delay=$(echo "$onset - $(rec_offset "$clicked")" | bc)
awk -v d="$delay" 'BEGIN { exit !(d > -0.1 && d < 1.0) }' || fail "the preview started ${delay}s after the click"
pass "\"Test Sound\" is heard (onset ${delay}s after the click)"

# Dragging the slider writes the volume.
xdotool mousemove --window "$SETTINGS" "${SLIDER_HANDLE_AT_100[@]}" mousedown 1
for dx in 20 50 80 110 130; do
  xdotool mousemove --window "$SETTINGS" $((SLIDER_HANDLE_AT_100[0] - dx)) "${SLIDER_HANDLE_AT_100[1]}"
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
volume=$(ini_get Sound Volume)
[[ "$volume" =~ ^[0-9]+$ ]] && [ "$volume" -ge 5 ] && [ "$volume" -le 60 ] ||
  fail "after dragging the slider to the left, Sound/Volume is \"$volume\""
pass "dragging the slider stores Sound/Volume=$volume"

# The switches: visual off, UTC on, alert windows waiting for a click, interval 0 -> 1 -> 5 -> 10.
for control in VISUAL UTC MANUAL INTERVAL INTERVAL INTERVAL; do at "$control"; sleep 0.3; done
rest_pointer
screenshot settings-switched > /dev/null
check_toggle_colours "after the clicks"
sleep 1
for kv in visualActive=false audioActive=true useUtcTime=true autoCloseEnabled=false timerMinutes=10; do
  [ "$(ini_get MainWindow "${kv%=*}")" = "${kv#*=}" ] || fail "MainWindow/${kv%=*} is \"$(ini_get MainWindow "${kv%=*}")\", not ${kv#*=}"
done
for kv in toggleVisualactivateState=false utcSwitchButtonState=true manualSwitchButtonState=true; do
  [ "$(ini_get Buttons "${kv%=*}")" = "${kv#*=}" ] || fail "Buttons/${kv%=*} is \"$(ini_get Buttons "${kv%=*}")\", not ${kv#*=}"
done
pass "the toggles and the interval button switch the main window and are stored"

# "Custom WAV..." opens the file dialog; where no native dialog exists, Qt Quick's own opens in a
# window of its own. Choosing the tone plays it at once, and the preview ends 10 s later.
at COMBO
sleep 0.7
click_text "$SETTINGS" Custom
DIALOG=$(wait_window "Select a WAV File" 10) || fail "\"Custom WAV...\" opened no file dialog"
sleep 1
[ "$(ini_get Sound Type)" = 3 ] || fail "choosing \"Custom WAV...\" did not select the custom sound"
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
[ "$WIDTH" -ge 480 ] && [ "$HEIGHT" -ge 360 ] || fail "the file dialog's window is only ${WIDTH}x${HEIGHT}"
screenshot file-dialog > /dev/null
start_recording
read -r tone_x tone_y < <(text_at "$DIALOG" tone.wav) || fail "the file dialog does not list tone.wav"
clicked=$(now)
xdotool mousemove --window "$DIALOG" "$tone_x" "$tone_y" click --repeat 2 --delay 80 1
wait_window_gone "Select a WAV File" 5 || fail "the file dialog stayed open after a double click on tone.wav"
sleep 13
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
at TEST_SOUND
sleep 2
closed=$(now)
wmctrl -i -c "$SETTINGS"
wait_window_gone "Settings Menu" 5 || fail "the settings window did not close"
sleep 1.5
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
MAIN=$(main_window)
click_settings
SETTINGS=$(wait_window "Settings Menu" 10) || fail "no settings window after the restart"
sleep 0.5
rest_pointer
screenshot settings-restored > /dev/null
check_toggle_colours "after the restart"
at INTERVAL
sleep 1
[ "$(ini_get MainWindow timerMinutes)" = 15 ] ||
  fail "the interval after the restart did not step on from 10 (timerMinutes=$(ini_get MainWindow timerMinutes))"
pass "a restart restores the toggles' states and colours and the interval"

# A chosen file that is not a sound: silence, and the program carries on.
start_recording
at TEST_SOUND
sleep 2
stop_recording
is_silent 0.3 2 || fail "something sounded for a file that is not a sound"
kill -0 "$APP_PID" || fail "the clock died playing a file that is not a sound"
[ -n "$(find_window "Settings Menu")" ] || fail "the settings window went away"
pass "a file that is not a sound gives silence and the clock goes on"
close_main_window
