#!/usr/bin/env bash
# The clock as a keyboard user and a screen reader meet it: the accessibility tree of its main,
# settings and alert windows read from a private session bus; Tab moving a visible focus ring;
# Return, keypad Enter, Escape and Ctrl+W and Ctrl+Q; the alert window asking the window manager
# for attention without taking the focus.

# A session bus of its own, with the accessibility bus.
source "$(dirname "$0")/a11y.sh"
a11y_session "$0" "$@"
source "$(dirname "$0")/lib.sh" "$1"

trap 'a11y_cleanup; e2e_cleanup' EXIT
start_a11y_bus

# expect_nodes: each line of stdin, "window|role|name|description|states|value", is one object
# of TREE (empty fields match only empty values).
expect_nodes() {
  local line window role name description states value
  while IFS='|' read -r window role name description states value; do
    [ -n "$window" ] || continue
    grep -q -x -F "$(printf '%s\t%s\t%s\t%s\t%s\t%s' "$window" "$role" "$name" "$description" "$states" "$value")" <<< "$TREE" ||
      fail "no $role \"$name\" (description \"$description\", states \"$states\", value \"$value\") in $window; the tree:
$TREE"
  done
}

# wait_stored GROUP KEY VALUE: waits until the settings file holds that value.
stored() { [ "$(ini_get "$1" "$2")" = "$3" ]; }
wait_stored() {
  wait_for 5 stored "$@" && return 0
  fail "the settings file keeps $1/$2 = '$(ini_get "$1" "$2")', not '$3'"
}

# key KEYS...: keys as the user types them, into the focused window.
key() { xdotool key --delay 80 "$@"; sleep 0.4; }

# differing A B: how many pixels differ between two images of one size (ImageMagick 6 prints the
# count alone, ImageMagick 7 the count and its share of the image in brackets).
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk 'NR == 1 { print $1 }'; }

# shot WINDOW NAME [CROP]: a screenshot of a window (cut to CROP, WxH+X+Y), taken once two in a
# row are the same, so that a repaint still under way on a busy machine is waited for; prints its
# path.
shot() {
  local file=$E2E_ARTIFACTS/a11y-$2.png previous=$E2E_DIR/previous-shot.png
  import -window "$1" "$previous"
  [ -z "${3:-}" ] || mogrify -crop "$3" +repage "$previous"
  for _ in $(seq 20); do
    sleep 0.15
    import -window "$1" "$file"
    [ -z "${3:-}" ] || mogrify -crop "$3" +repage "$file"
    [ "$(differing "$previous" "$file")" = 0 ] && break
    cp "$file" "$previous"
  done
  echo "$file"
}

# changed A B: the box (WxH+X+Y) holding every pixel that differs between two screenshots.
changed() { convert "$1" "$2" -compose difference -composite -format '%@' info:; }

# ring_shown WITH WITHOUT1 WITHOUT2 WHAT: the part of a screenshot that differs from both others
# (the ring there and not in them) is there and no taller than one control with its ring;
# CHANGED_Y is its middle.
ring_shown() {
  local box w h x y
  convert "$1" "$2" -compose difference -composite "$E2E_DIR/d1.png"
  convert "$1" "$3" -compose difference -composite "$E2E_DIR/d2.png"
  box=$(convert "$E2E_DIR/d1.png" "$E2E_DIR/d2.png" -compose darken -composite -format '%@' info:)
  IFS='x+' read -r w h x y <<< "$box"
  [ "$w" -gt 1 ] && [ "$h" -gt 1 ] || fail "the focus on $4 shows nothing on the screen ($1)"
  [ "$h" -le 60 ] || fail "the focus on $4 changed a box of $box, more than one control ($1)"
  CHANGED_Y=$((y + h / 2))
}

# place WINDOW NAME: the middle of the named control in the window's client area, as the
# accessibility tree has it ("X Y").
place() {
  local x y wx wy
  read -r x y <<< "$("${ATSPI[@]}" where "$APP_PID" "$2")" || true
  [ -n "$y" ] || fail "no \"$2\" in the accessibility tree"
  read -r wx wy <<< "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')"
  echo "$((x - wx)) $((y - wy))"
}

# differs_at A B PLACE: whether the screenshots differ around a control (its size and its ring).
differs_at() {
  local -n place=$3
  local crop=180x50+$((place[0] - 90))+$((place[1] - 25))
  convert "$1" -crop "$crop" +repage "$E2E_DIR/before.png"
  convert "$2" -crop "$crop" +repage "$E2E_DIR/after.png"
  [ "$(differing "$E2E_DIR/before.png" "$E2E_DIR/after.png")" != 0 ]
}

# focus_moved BEFORE AFTER FROM TO: Tab took the ring from one control to the next and left the
# rest of the window alone.
focus_moved() {
  differs_at "$1" "$2" "$3" || fail "the ring around $3 stayed ($1, $2)"
  differs_at "$1" "$2" "$4" || fail "no ring appeared around $4 ($1, $2)"
  differs_at "$1" "$2" MANUAL && fail "Tab from $3 to $4 changed the Manual button too ($1, $2)"
  return 0
}

active_name() { xdotool getwindowname "$(xdotool getactivewindow)"; }

active_is() { [ "$(active_name 2> /dev/null)" = "$1" ]; }
wait_active() {
  wait_for 5 active_is "$1" && return 0
  fail "the active window is '$(active_name 2> /dev/null)', not '$1'"
}

write_ini << INI
[Sound]
Type=1
Volume=70
[MainWindow]
mainWindowX=600
mainWindowY=400
mainWindowWidth=400
mainWindowHeight=360
timerActive=false
visualActive=true
audioActive=true
use24HourClock=false
useUtcTime=false
timerMinutes=0
autoCloseEnabled=false
INI
start_clock
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
xdotool windowactivate --sync "$MAIN"
wait_active Tavrel

# --- What a screen reader is told. ---------------------------------------------------------
tree Tavrel
expect_nodes << 'NODES'
Tavrel|check box|Activate Timer|Press to arm the interval alert.|focused|
Tavrel|push button|Settings||||
Tavrel|push button|Display Alert||||
Tavrel|label|Local Time||||
NODES
pass "the main window is named Tavrel and its buttons by their texts"

# --- Tab shows the focus; Return and keypad Enter press. -------------------------------------
# The part of the window below the clock and the date, which change every second.
LOWER=400x180+0+180
# The window opens with the focus, shown, on its first control; Tab walks on through the
# others and back to it.
s_activate=$(shot "$MAIN" main-activate-focused $LOWER)
key Tab
s_settings=$(shot "$MAIN" main-settings-focused $LOWER)
key Tab
s_display=$(shot "$MAIN" main-display-alert-focused $LOWER)
key Tab
s_again=$(shot "$MAIN" main-activate-focused-again $LOWER)
[ "$(differing "$s_activate" "$s_again")" = 0 ] ||
  fail "the main window did not open with the focus on Activate Timer ($s_activate, $s_again)"
ring_shown "$s_activate" "$s_settings" "$s_display" "Activate Timer"
activate_y=$CHANGED_Y
ring_shown "$s_settings" "$s_activate" "$s_display" "Settings"
settings_y=$CHANGED_Y
ring_shown "$s_display" "$s_activate" "$s_settings" "Display Alert"
[ "$activate_y" -lt "$settings_y" ] && [ "$settings_y" -lt "$CHANGED_Y" ] ||
  fail "the focus ring did not move down from Activate Timer to Settings and Display Alert"
key Return
wait_stored MainWindow timerActive true
key KP_Enter
wait_stored MainWindow timerActive false
pass "the main window opens with the focus shown on Activate Timer, Tab moves the ring down; Return and keypad Enter press it"

key Tab
key Return
SETTINGS=$(wait_window "Settings Menu" 10) || fail "Return on Settings opened no settings window"
wait_active "Settings Menu"
pass "Tab moves the focus ring down to Settings; Return opens the settings window, active"

tree Tavrel "Settings Menu"
expect_nodes << 'NODES'
Settings Menu|combo box|Alert Sound: Chime|Select the sound for the audio alert|focused|
Settings Menu|label|Chime||||
Settings Menu|push button|Test Sound|Preview the current sound selection|||
Settings Menu|slider|Audio Volume Control|||70 0..100
Settings Menu|push button|Visual Active|Alerts open a window. Press to mute it.|||
Settings Menu|push button|Audio Active|Alerts play the sound. Press to mute it.|||
Settings Menu|push button|12 Hour Format|Press for the 24 hour clock.|||
Settings Menu|push button|Local Time|The clock shows local time. Press for UTC.|||
Settings Menu|push button|Interval: 0 Min|Select the time between alerts|||
Settings Menu|push button|Manual|Alert windows wait for a click. Press to have them close by themselves.|||
Settings Menu|push button|Show Both Times|Press to show local time and UTC together.|||
Settings Menu|combo box|Count: On the Hour|Count the interval from the full hour, from activating the timer or from the first key-down||
Settings Menu|label|On the Hour||||
NODES
pass "the settings window's controls are named as they read and say what pressing them does; the volume's range"

# Where the controls the screenshots look at are in the settings window.
read -r -a COMBO <<< "$(place "$SETTINGS" "Alert Sound: Chime")"
read -r -a TEST_SOUND <<< "$(place "$SETTINGS" "Test Sound")"
read -r -a SLIDER <<< "$(place "$SETTINGS" "Audio Volume Control")"
read -r -a VISUAL <<< "$(place "$SETTINGS" "Visual Active")"
read -r -a MANUAL <<< "$(place "$SETTINGS" "Manual")"
for control in COMBO TEST_SOUND SLIDER VISUAL MANUAL; do
  declare -n at=$control
  [ ${#at[@]} -eq 2 ] || fail "the accessibility tree places $control nowhere"
  unset -n at
done

# A switch that is on still looks as before: dark text on its fill.
xdotool mousemove --window "$SETTINGS" 5 150
sleep 0.5
for place in VISUAL MANUAL; do
  declare -n at=$place
  darkest=$(convert "$(shot "$SETTINGS" settings-opened)" -crop 120x16+$((at[0] - 60))+$((at[1] - 8)) +repage \
    -colorspace Gray -format '%[fx:minima]' info:)
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.3) }' || fail "the $place button's text is not dark when on (darkest grey $darkest)"
  unset -n at
done

# The focus starts on the drop-down, shown; Tab walks on to Test Sound, the slider and Visual.
xdotool mousemove --window "$SETTINGS" 5 150
s0=$(shot "$SETTINGS" settings-combo-focused)
key Tab
s1=$(shot "$SETTINGS" settings-test-sound-focused)
focus_moved "$s0" "$s1" COMBO TEST_SOUND
key Tab
s2=$(shot "$SETTINGS" settings-slider-focused)
focus_moved "$s1" "$s2" TEST_SOUND SLIDER
key Left
wait_stored Sound Volume 69
s3=$(shot "$SETTINGS" settings-slider-moved)
key Tab
s4=$(shot "$SETTINGS" settings-visual-focused)
focus_moved "$s3" "$s4" SLIDER VISUAL
key Return
wait_stored MainWindow visualActive false
tree "Settings Menu"
expect_nodes <<< 'Settings Menu|push button|Visual Muted|Alerts open no window. Press to turn it on.|focused|'
key KP_Enter
wait_stored MainWindow visualActive true
key space
wait_stored MainWindow visualActive false
key space
wait_stored MainWindow visualActive true
pass "Tab walks the settings window with the ring; Left sets the volume; Return, Enter and Space switch Visual"

# A screen reader's press is a click: it switches the sound off, and the name follows the text.
"${ATSPI[@]}" do "$APP_PID" "Audio Active" Press || fail "no Press action on Audio Active"
wait_stored MainWindow audioActive false
tree "Settings Menu"
expect_nodes <<< 'Settings Menu|push button|Audio Muted|Alerts are silent. Press to turn the sound on.|||'
"${ATSPI[@]}" do "$APP_PID" "Audio Muted" Press || fail "no Press action on Audio Muted"
wait_stored MainWindow audioActive true
pass "a screen reader's Press switches Audio and its name and description follow"

key Escape
wait_window_gone "Settings Menu" 5 || fail "Escape did not close the settings window"
wait_active Tavrel
xdotool windowactivate --sync "$MAIN"
key Return
SETTINGS=$(wait_window "Settings Menu" 10) || fail "Return on Settings did not open the settings window again"
wait_active "Settings Menu"
key ctrl+w
wait_window_gone "Settings Menu" 5 || fail "Ctrl+W did not close the settings window"
pass "Escape and Ctrl+W close the settings window"

# --- The alert window. -----------------------------------------------------------------------
xdotool windowactivate --sync "$MAIN"
wait_active Tavrel
key Tab
# Display Alert, by keyboard, while the user works in the main window.
key Return
ALERT=$(wait_window "Time to ID!" 10) || fail "Return on Display Alert opened no alert window"
# The window manager takes the window's asked-for states as it maps it.
asks_attention_above() { xprop -id "$ALERT" _NET_WM_STATE | grep _NET_WM_STATE_DEMANDS_ATTENTION | grep -q _NET_WM_STATE_ABOVE; }
wait_for 5 asks_attention_above || true
state=$(xprop -id "$ALERT" _NET_WM_STATE)
grep -q _NET_WM_STATE_DEMANDS_ATTENTION <<< "$state" || fail "the alert window does not ask for attention: $state"
grep -q _NET_WM_STATE_ABOVE <<< "$state" || fail "the alert window is not kept above: $state"
xprop -id "$ALERT" _NET_WM_USER_TIME | grep -q '= 0$' || fail "the alert window asks to be focused: $(xprop -id "$ALERT" _NET_WM_USER_TIME)"
xprop -id "$ALERT" WM_HINTS | grep -q 'input focus: True' || fail "the alert window refuses the focus for good: $(xprop -id "$ALERT" WM_HINTS)"
[ "$(active_name)" = Tavrel ] || fail "the alert window took the focus from the main window ($(active_name) is active)"
shot root alert-asking-for-attention > /dev/null
# A key meant for the main window leaves the alert alone.
key space
[ -n "$(find_window "Time to ID!")" ] || fail "Space in the main window dismissed the alert"
tree Tavrel "Time to ID!"
expect_nodes <<< 'Time to ID!|alert|Time to ID!|Click anywhere, or press Escape, Return or Space, to dismiss!||'
pass "the alert asks for attention (${state#*= }) without taking the focus; Space in the main window leaves it open"

# Activated by the user, it takes the keys, once it has been showing for a second (no key in
# its first second dismisses it: that one is checked in the QML tests, on a clock they set).
for dismiss in Escape Return space; do
  ALERT=$(wait_window "Time to ID!" 10) || fail "no alert window to dismiss with $dismiss"
  wait_until "$(echo "$(now) + 1.1" | bc)"
  xdotool windowactivate --sync "$ALERT"
  wait_active "Time to ID!"
  xprop -id "$ALERT" _NET_WM_STATE | grep -q DEMANDS_ATTENTION &&
    fail "the activated alert window still asks for attention"
  key "$dismiss"
  wait_window_gone "Time to ID!" 5 || fail "$dismiss did not dismiss the activated alert window"
  # The next one, by the keyboard again.
  xdotool windowactivate --sync "$MAIN"
  wait_active Tavrel
  [ "$dismiss" = space ] || key Return
done
pass "Escape, Return and Space dismiss the alert window once it is activated"

# --- Ctrl+Q quits as closing the main window does. -------------------------------------------
xdotool windowactivate --sync "$MAIN"
wait_active Tavrel
key ctrl+q
wait_for 5 process_gone "$APP_PID" || fail "Ctrl+Q did not quit"
wait "$APP_PID" && code=0 || code=$?
APP_PID=
[ "$code" -eq 0 ] || fail "the clock quit with code $code after Ctrl+Q"
pass "Ctrl+Q quits with code 0"
