#!/usr/bin/env bash
# The clock as a blind user hears it, in one language: Orca, with its default settings, speaking
# through speech-dispatcher into a log, while the keyboard alone walks both windows, the sound
# list and the file dialog, changes a few settings, closes and opens the windows in several orders
# and opens alerts. Each control must be spoken with its name as the screen shows it, its role,
# state and value, and what pressing it does; the alert when it opens, while the keys stay where
# they were.
#
# Sourced by the test of a language (test_screen_reader.sh, test_screen_reader_de.sh) after
# lib.sh and a11y.sh, with the clock's arguments in CLOCK_ARGS (and its environment in CLOCK_ENV)
# and what it says in the table SAY: one extended regular expression (case ignored) for each
# control and state, by these keys. Orca's own words (roles, states) are Orca's, in its language.
#   main_title settings_title alert_title file_dialog_title   the windows' titles, as they are
#   file_dialog_window                                       and the dialog's as X has it
#   activate activate_press timer_active next_alert time_left  the main window's switch
#   settings display_alert                                   its buttons
#   alert alert_keys                                         the alert and how to dismiss it
#   sound_chime sound_ping chime ping custom custom_opens     the sound list, closed and open
#   test_sound volume                                        Test Sound, the volume slider
#   visual audio clock_12 clock_24 local_time                 the switches as they start
#   interval_10 interval_15 auto manual both both_on          the interval, auto-close, both times
#   clock_after                                              use24HourClock once switched
#   count_hour from_start on_the_air rig count_air on_the_hour  the count and the rig's address

# What Orca has said, one utterance a line, without its echo of the keys typed.
KEY_ECHO='^ *(tab|left shift|left shift tab|shift tab|space|return|up|down|page up|page down|home|end|escape|t)[ .]*$'
# Speech-dispatcher's generic module writes a line in UTF-8 where its language has that charset
# configured (a11y.sh), else in Latin-1, as Orca 48 asks for a language named otherwise; each line
# is read in the charset it is in.
heard() {
  python3 -c 'import sys
for line in sys.stdin.buffer:
    try:
        sys.stdout.write(line.decode("utf-8"))
    except UnicodeDecodeError:
        sys.stdout.write(line.decode("latin-1"))' < "$SPOKEN" | grep -v -i -E "$KEY_ECHO" || true
}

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
holds_all() {
  local pattern
  SAID=$(heard | tail -n +$((BEFORE + 1)) | tr '\n' ' ' | tr -s ' ')
  MISSING=
  for pattern in "$@"; do grep -q -i -E -- "$pattern" <<< "$SAID" || MISSING=$pattern; done
  [ -z "$MISSING" ]
}
# Orca has said nothing more in the last 0.2 s (it says a control's parts in a quick run of lines).
LAST_HEARD=-1
quiet_a_moment() {
  local now
  sleep 0.2
  now=$(heard | wc -l)
  [ "$now" = "$LAST_HEARD" ] && return 0
  LAST_HEARD=$now
  return 1
}
expect() {
  local what=$1 missing
  shift
  wait_for 15 holds_all "$@" || true
  missing=$MISSING
  LAST_HEARD=-1
  wait_for 3 quiet_a_moment || true
  SAID=$(heard | tail -n +$((BEFORE + 1)) | tr '\n' ' ' | tr -s ' ')
  echo "  ${SECONDS}s [$KEYS] $SAID" >> "$E2E_DIR/heard.txt"
  [ -z "$missing" ] || fail "for $what Orca said \"$SAID\", without /$missing/"
}

# unsaid WHAT PATTERN: what Orca said since the keys does not hold the pattern.
unsaid() {
  ! grep -q -i -E -- "$2" <<< "$SAID" || fail "for $1 Orca said \"$SAID\", with /$2/"
}

BUTTON='(push )?button'

# Whether this Orca keeps descriptions spoken for a while (its generator's store, emptied every
# 2 s by a thread that writes "GENERATOR: Clearing cache." into its debug output).
# (The whole list is read: a reader that stops at the first match ends dpkg with SIGPIPE, which
# pipefail takes as a failure whenever dpkg had more to write.)
ORCA_GENERATOR=$(dpkg -L orca | awk '/\/orca\/generator\.py$/ && !found { print; found = 1 }')
[ -n "$ORCA_GENERATOR" ] || fail "Orca's generator is not installed"
ORCA_KEEPS_DESCRIPTIONS=
! grep -q 'CACHED_DESCRIPTION = {}' "$ORCA_GENERATOR" || ORCA_KEEPS_DESCRIPTIONS=1
# orca_time: the time of day as Orca's debug output stamps its lines, in seconds.
orca_time() { date +%H:%M:%S.%N | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }'; }
# orca_dropped_descriptions_since SECONDS TEXT: Orca's debug output shows its store emptied after a
# check box's description changed, at that time of day or later (within the hour after), to one
# holding TEXT. The file is written in order, if late.
orca_dropped_descriptions_since() {
  awk -v since="$1" -v text="$2" '
    { split(substr($0, 1, 15), t, ":"); after = ((t[1] * 3600 + t[2] * 60 + t[3]) - since + 86400) % 86400 < 3600 }
    after && index($0, "object:property-change:accessible-description for [check box") && index($0, text) { changed = NR; dropped = 0 }
    changed && NR > changed && index($0, "GENERATOR: Clearing cache.") { dropped = 1 }
    END { exit !dropped }' "$E2E_DIR/orca-debug.txt"
}
active_title() { xdotool getwindowname "$(xdotool getactivewindow)"; }
title_is() { [ "$(active_title 2> /dev/null)" = "$1" ]; }
title_matches() { active_title 2> /dev/null | grep -q -E "^$1\$"; }
wait_active() {
  wait_for 5 title_is "$1" && return 0
  fail "the active window is \"$(active_title 2> /dev/null)\", not \"$1\""
}

start_a11y_bus
start_orca

# Twelve-hour clock (where the table's locale has one by default), Chime at 70 %, every 10 min.
write_ini << INI
[Sound]
Type=1
Volume=70
[MainWindow]
timerActive=false
visualActive=true
audioActive=true
useUtcTime=false
timerMinutes=10
autoCloseEnabled=true
INI
# Well before any alert the walk could meet by chance: armed, the next comes at 10:30.
set_clock "$(date +%F) 10:20:00"
for assignment in "${CLOCK_ENV[@]}"; do export "${assignment?}"; done
start_clock "${CLOCK_ARGS[@]}"
for assignment in "${CLOCK_ENV[@]}"; do unset "${assignment%%=*}"; done
MAIN=$(wait_window_pid "$APP_PID" 10) || fail "no main window"
xdotool windowactivate --sync "$MAIN"

# The main window opens with its first control focused. Orca 51 and later speak a window that
# becomes active by its name alone, where older ones add its role ("Tavrel frame").
ORCA_MAJOR=$(orca --version | grep -o -E '[0-9]+\.[0-9]+' | head -n 1 | cut -d. -f1)
WINDOW_SPOKEN="${SAY[main_title]} frame"
[ "$ORCA_MAJOR" -lt 51 ] || WINDOW_SPOKEN="${SAY[main_title]} ${SAY[activate]}"
BEFORE=0
KEYS=
expect "the main window" "$WINDOW_SPOKEN" "${SAY[activate]} check box not checked" "${SAY[activate_press]}"
said space
expect "Activate Timer pressed" "^ *checked"
said space
expect "Activate Timer pressed again" "not checked"
said Tab
expect "Settings" "${SAY[settings]} $BUTTON"
said Tab
expect "Display Alert" "${SAY[display_alert]} $BUTTON"
pass "the main window: the timer's switch with its state and what pressing it does, the buttons by their names"

# An alert, opened from the keyboard, is spoken with the keys that dismiss it, while the focus
# stays on Display Alert.
said Return
expect "the alert" "notification" "${SAY[alert]}" "${SAY[alert_keys]}"
[ "$(active_title)" = "${SAY[main_title]}" ] || fail "the alert took the focus"
wait_window_gone "${SAY[alert_title]}" 15 || fail "the alert did not close by itself"
pass "the alert is spoken as it opens, with the keys that dismiss it, and the keys stay in the main window"

said shift+Tab
expect "Settings again" "${SAY[settings]} $BUTTON"
said Return
expect "the settings window" "${SAY[sound_chime]}" "combo box"
# Orca 43 says the window's title first; a newer Orca, when the focus reaches the sound list
# before it has taken the window's activation, may say only the list.
if ! grep -q -i -E "${SAY[settings_title]}" <<< "$SAID"; then
  orca --version | grep -q -E ' 4[4-9]\.| [5-9][0-9]\.' || fail "Orca did not say the settings window's title: \"$SAID\""
  wait_active "${SAY[settings_title]}"
fi
said Down
expect "the next sound" "${SAY[ping]}"
said Up
expect "the sound before" "${SAY[chime]}"
pass "the closed sound list says each sound the arrows choose"

# The open list says each row the arrows reach, and what Return picks; "Custom WAV..." says
# that it opens a file dialog.
said space
expect "the open list" "${SAY[chime]}"
said Down
expect "the next row" "${SAY[ping]}"
said Down
expect "the custom row" "${SAY[custom]}" "${SAY[custom_opens]}"
said Up
expect "the row before" "${SAY[ping]}"
said Return
expect "the row picked" "${SAY[sound_ping]}" "combo box"
ini_is() { [ "$(ini_get "$1" "$2")" = "$3" ]; }
wait_for 5 ini_is Sound Type 2 || fail "Return in the open list did not choose Ping: Type=$(ini_get Sound Type)"
pass "the open sound list says its rows as the arrows move, and the sound Return picks"

# "Custom WAV..." opens the file dialog; cancelling it goes back to the sound before.
said space
expect "the open list again" "${SAY[ping]}"
said Down
expect "the custom row again" "${SAY[custom]}"
said Return
wait_window "${SAY[file_dialog_window]}" 10 > /dev/null || fail "Return on the custom row opened no file dialog"
expect "the file dialog" "${SAY[file_dialog_title]}"
wait_for 5 title_matches "${SAY[file_dialog_window]}" || fail "the file dialog is not active: \"$(active_title)\""
said Escape
wait_window_gone "${SAY[file_dialog_window]}" 10 || fail "Escape did not close the file dialog"
expect "the sound list after the file dialog" "${SAY[sound_ping]}" "combo box"
wait_for 5 ini_is Sound Type 2 || fail "cancelling the file dialog did not go back to Ping: Type=$(ini_get Sound Type)"
pass "\"Custom WAV...\" opens the file dialog, and cancelling it goes back to the sound before, spoken"

said Tab
expect "Test Sound" "${SAY[test_sound]} $BUTTON"
said Tab
expect "the volume" "${SAY[volume]}" "slider" "70"
said Page_Up
expect "the volume raised" "80"
said Up
expect "the volume one up" "81"
said Down
expect "the volume one down" "80"
wait_for 2 ini_is Sound Volume 80 || fail "Up and Down left the volume at $(ini_get Sound Volume)"
said Tab
expect "Visual" "${SAY[visual]}" "$BUTTON"
said Tab
expect "Audio" "${SAY[audio]}" "$BUTTON"
said Tab
expect "the clock format" "${SAY[clock_12]}" "$BUTTON"
said space
expect "the clock format switched" "${SAY[clock_24]}"
said Tab
expect "the zone" "${SAY[local_time]}" "$BUTTON"
said Tab
expect "the interval" "${SAY[interval_10]} $BUTTON"
said space
expect "the next interval" "${SAY[interval_15]}"
said Tab
expect "auto-close" "${SAY[auto]}" "$BUTTON"
said space
expect "alert windows waiting for a click" "${SAY[manual]}"
said Tab
expect "both times" "${SAY[both]}" "$BUTTON"
said space
expect "both times shown" "${SAY[both_on]}"
said Tab
expect "the count" "${SAY[count_hour]}" "combo box"
said Down
expect "the count from the start" "${SAY[from_start]}"
said Down
expect "the count on the air" "${SAY[on_the_air]}"
said Tab
expect "the rig's address" "${SAY[rig]}" "localhost:4532"
said shift+Tab
expect "the count again" "${SAY[count_air]}" "combo box"
said Up Up
expect "the count on the hour again" "${SAY[on_the_hour]}"
pass "the settings window: each control by its text, with its role and what pressing it does, and the changes"
wait_for 2 ini_is MainWindow use24HourClock "${SAY[clock_after]}" || fail "the spoken switch did not switch the clock format"

# Every opening of the settings window names its focused control, after a close from any control
# and from the open list.
said Escape
expect "the main window again" "${SAY[settings]} $BUTTON"
said Return
expect "the settings window reopened" "${SAY[sound_ping]}" "combo box"
said Escape
expect "the main window after a close from the sound list" "${SAY[settings]} $BUTTON"
said Return
expect "the settings window reopened after a close from the sound list" "${SAY[sound_ping]}" "combo box"
said space
expect "the open list" "${SAY[ping]}"
said Escape
expect "the list closed" "${SAY[sound_ping]}" "combo box"
said Escape
expect "the main window after a close from the list" "${SAY[settings]} $BUTTON"
said Return
expect "the settings window reopened after a close from the list" "${SAY[sound_ping]}" "combo box"
said Tab Tab
expect "the volume" "${SAY[volume]}" "slider" "80"
said Escape
expect "the main window after a close from the volume" "${SAY[settings]} $BUTTON"
said Return
expect "the settings window reopened after a close from the volume" "${SAY[sound_ping]}" "combo box"
pass "each opening of the settings window names the sound list, after closes from any control"

# Escape that closes the settings window while an alert is open gives the keys to the main
# window, not to the alert: the next key does not dismiss it.
said Escape
expect "the main window" "${SAY[settings]} $BUTTON"
said Tab Return
expect "the alert" "notification" "${SAY[alert]}"
ALERT=$(wait_window "${SAY[alert_title]}" 10) || fail "no alert window"
ALERT_SHOWN=$(now)
said shift+Tab Return
expect "the settings window over the alert" "${SAY[sound_ping]}" "combo box"
said Escape
expect "the main window over the alert" "${SAY[settings]} $BUTTON"
wait_active "${SAY[main_title]}"
said space
expect "the next key" "${SAY[sound_ping]}" "combo box"
[ -n "$(find_window "${SAY[alert_title]}")" ] || fail "the key after Escape dismissed the alert"
pass "Escape that closes the settings window over an alert gives the next key to the main window"
said Escape
expect "the main window" "${SAY[settings]} $BUTTON"

# The alert, once the user gives it the focus, says how the keys dismiss it; then the main
# window, active again, names its focused control.
# The alert takes no key in its first second (the QML tests check that on a set clock).
wait_until "$(echo "$ALERT_SHOWN + 1.1" | bc)"
said
xdotool windowactivate --sync "$ALERT"
expect "the focused alert" "${SAY[alert]}" "${SAY[alert_keys]}"
said Escape
wait_window_gone "${SAY[alert_title]}" 5 || fail "Escape did not dismiss the focused alert"
expect "the main window after the alert" "${SAY[settings]} $BUTTON"
pass "the focused alert says the keys that dismiss it; the main window names its control again"

# Armed, the switch tells when the next alert comes, and T the time left, once, on request.
said shift+Tab
expect "Activate Timer again" "${SAY[activate]} check box not checked"
ARMED_AT=$(orca_time)
said space
expect "the timer armed" "^ *checked"
said Tab
expect "Settings once more" "${SAY[settings]} $BUTTON"
# Orca 48 keeps the description it last spoke for a control in a store it empties every 2 s,
# whatever the control says meanwhile: the focus coming back within that time hears the disarmed
# description again (as a user would). The switch is spoken again once Orca has emptied its store
# after the armed description reached it.
if [ -n "$ORCA_KEEPS_DESCRIPTIONS" ]; then
  wait_for 20 orca_dropped_descriptions_since "$ARMED_AT" "${SAY[next_alert]}" ||
    fail "Orca did not empty its store of descriptions after the armed description: $(tail -n 5 "$E2E_DIR/orca-debug.txt")"
fi
said shift+Tab
expect "the armed switch" "${SAY[timer_active]} check box checked" "${SAY[next_alert]} [0-9]{1,2}:[0-9]{2}"
said t
expect "the line on request" "${SAY[next_alert]} [0-9]{1,2}:[0-9]{2}(.(AM|PM))?, ${SAY[time_left]} [0-9]{1,2}:[0-9]{2}"
unsaid "the line on request" "dot|·"
# Nothing more is said while the countdown runs: three of its seconds are listened to.
said
wait_until "$(echo "$(now) + 3" | bc)"
SAID=$(heard | tail -n +$((BEFORE + 1)) | tr '\n' ' ')
[ -z "${SAID// /}" ] || fail "Orca spoke while the countdown ran: \"$SAID\""
pass "armed, the switch says the next alert, T the time left, and nothing is said every second"

# How often the alert has been spoken (it is never focused here, so only its notification says it).
spoken_alerts() { grep -c -i -E "${SAY[alert]}" "$SPOKEN" || true; }
alerts=$(spoken_alerts)
set_clock "$(date +%F) 10:29:57"
wait_window "${SAY[alert_title]}" 10 > /dev/null || fail "the armed timer opened no alert at 10:30"
alert_spoken() { [ "$(spoken_alerts)" -gt "$alerts" ]; }
wait_for 6 alert_spoken || fail "the 10:30 alert was not spoken: $(tail -n 5 "$SPOKEN")"
grep -q -i "notification" <<< "$(tail -n 4 "$SPOKEN")" || fail "the 10:30 alert was not spoken as a notification: $(tail -n 5 "$SPOKEN")"
[ "$(active_title)" = "${SAY[main_title]}" ] || fail "the 10:30 alert took the focus"
pass "the alert of an armed minute is spoken as it opens, and the keys stay in the main window"

echo "What Orca said, key by key:"
