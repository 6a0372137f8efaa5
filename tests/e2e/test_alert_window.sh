#!/usr/bin/env bash
# The alert window on a real desktop: it opens on top at the minute with the sound, closes itself
# after 10 s and stops the sound then, keeps its place when moved (also across a restart), closes
# through the window manager like a click, and with auto-close off stays alone and silent.
source "$(dirname "$0")/lib.sh" "$1"

TITLE="Time to ID!"

# ini_set GROUP KEY VALUE: sets a key of the settings file, adding the group or key if missing.
ini_set() {
  awk -v group="[$1]" -v key="$2" -v value="$3" '
    function put() { if (!done) { print key "=" value; done = 1 } }
    /^\[/ { if (in_group) put(); in_group = ($0 == group); if (in_group) seen = 1; print; next }
    in_group && index($0, key "=") == 1 { put(); next }
    in_group && /^$/ { put() }
    { print }
    END { if (!seen) { print ""; print group }; if (!done) print key "=" value }
  ' "$INI" > "$INI.new"
  mv "$INI.new" "$INI"
}

# stored_geometry: the alert window's geometry as kept in the settings file.
stored_geometry() {
  echo "$(ini_get AlertWindow alertwindowPosX) $(ini_get AlertWindow alertwindowPosY)" \
    "$(ini_get AlertWindow alertwindowHighX) $(ini_get AlertWindow alertwindowVertY)"
}

# wait_stored "X Y W H": waits until the settings file holds that alert geometry.
geometry_stored() { [ "$(stored_geometry)" = "$1" ]; }
wait_stored() {
  wait_for 5 geometry_stored "$1" ||
  fail "the settings file keeps '$(stored_geometry)' for the alert window, not '$1'"
}

# move_window ID X Y: moves a window as the user would and waits until it is there.
move_window() {
  xdotool windowmove "$1" "$2" "$3"
  window_at() { [ "$(geometry "$1" | cut -d' ' -f1-2)" = "$2 $3" ]; }
  wait_for 5 window_at "$@" ||
  fail "the alert window did not move to $2,$3 (it is at $(geometry "$1"))"
}

# next_alert "YYYY-MM-DD hh:mm:ss": sets the clock 2 s before that (qualifying) minute and waits
# for the alert window. ALERT_WIN is its id, ALERT_REAL the real instant of the minute.
next_alert() {
  local epoch
  epoch=$(fake_epoch "$1")
  set_clock "@$((epoch - 2))"
  ALERT_REAL=$(echo "$(now) + 2" | bc)
  ALERT_WIN=$(wait_window "$TITLE" 6) || fail "no alert window at $1"
}

# silence_after FROM: seconds from the recording's start to the first 50 ms block after FROM that
# is silent; empty when the sound goes on to the end.
silence_after() {
  { sox "$REC_FILE" -t raw -e signed -b 16 -c 1 -r 44100 - trim "$1" 2>/dev/null |
      od -An -v -td2 -w4410 |
      awk -v from="$1" '{ s = 0; for (i = 1; i <= NF; i++) s += $i * $i;
                          if (NF && sqrt(s / NF) < 100) { printf "%.3f\n", from + (NR - 1) * 0.05; exit } }'
  } || true
}

# client_windows: the ids of the window manager's client windows, bottom to top, in hex.
client_windows() { xprop -root _NET_CLIENT_LIST_STACKING | cut -d'#' -f2 | tr -d ' ' | tr ',' '\n'; }

# stacking_position ID: where the window is in the stacking order (1 at the bottom).
stacking_position() { client_windows | grep -n -i -x "$(printf '0x%x' "$1")" | cut -d: -f1; }

# main_window ALERT_ID: the clock's other client window.
main_window() {
  local id
  for id in $(client_windows); do
    [ "$((id))" -ne "$1" ] && xprop -id "$id" _NET_WM_PID | grep -q "= $APP_PID\$" && { echo "$((id))"; return 0; }
  done
  return 1
}

# record: starts a recording of the sink and waits until samples flow into it, so that a sound
# soon after is not lost while the stream starts.
record() {
  start_recording
  samples_flow() { [ "$(stat -c %s "$REC_FILE" 2>/dev/null || echo 0)" -gt 20000 ]; }
  wait_for 5 samples_flow ||
  fail "the recording of the sink did not start"
}

# clock_state: whether the clock still runs, for failure messages.
clock_state() { if kill -0 "$APP_PID" 2> /dev/null; then echo "the clock runs"; else echo "the clock has quit"; fi; }

between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

sox -n -r 44100 -c 1 "$E2E_DIR/tone.wav" synth 30 sine 440 vol 0.5

# --- First run: the bell, auto-close off. -----------------------------------------------------
# The main window's group is written whole: Qt 6.4's settings element, loading a group that lacks
# some key, can write back defaults over the keys it has not loaded yet.
write_ini << INI
[Sound]
Type=0
[MainWindow]
mainWindowX=600
mainWindowY=400
mainWindowWidth=400
mainWindowHeight=360
timerActive=true
visualActive=true
audioActive=true
use24HourClock=false
useUtcTime=false
timerMinutes=1
autoCloseEnabled=false
[AlertWindow]
alertwindowPosX=250
alertwindowPosY=180
alertwindowHighX=420
alertwindowVertY=280
INI
record
set_clock "2026-12-18 10:14:57"
minute_real=$(echo "$(now) + 3" | bc)
start_clock
win=$(wait_window "$TITLE" 8) || fail "no alert window at 10:15:00"
opened=$(now)
between "$(echo "$opened - $minute_real" | bc)" -0.2 1.5 ||
  fail "the alert window appeared $(echo "$opened - $minute_real" | bc)s after the minute"
[ "$(geometry "$win")" = "250 180 420 280" ] || fail "the alert window opened at $(geometry "$win")"
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the alert window is not kept above"
# Raising the main window leaves the alert in front of it.
main_win=$(main_window "$win") || fail "the main window is not among the window manager's clients"
xdotool windowactivate --sync "$main_win"
main_at=$(stacking_position "$main_win")
alert_at=$(stacking_position "$win")
[ -n "$main_at" ] && [ -n "$alert_at" ] && [ "$alert_at" -gt "$main_at" ] ||
  fail "the alert window is not above the active main window (stacking: $(client_windows | xargs))"
screenshot alert-window
pass "at 10:15:00 '$TITLE' opened on top at its stored place"

# With auto-close off the window stays past 10 s; the next minute, while it is still open, rings
# the bell again and keeps that one window. (The real time is what this is about: the window
# must outlast the 10 s that close it when auto-close is on.)
wait_until "$(echo "$opened + 7" | bc)"
set_clock "2026-12-18 10:15:58"
next_minute_real=$(echo "$(now) + 2" | bc)
wait_until "$(echo "$next_minute_real + 2.5" | bc)"
[ "$(find_window "$TITLE" | xargs)" = "$win" ] ||
  fail "with auto-close off, after 10:16:00 the alert windows are '$(find_window "$TITLE" | xargs)', not $win alone ($(clock_state))"
stop_recording
bell=$(onset_after 0.2)
[ -n "$bell" ] || fail "no bell recorded at 10:15:00"
between "$(echo "$bell - $(rec_offset "$minute_real")" | bc)" -0.2 1.0 || fail "the bell started at ${bell}s, the minute was at $(rec_offset "$minute_real")s"
next_at=$(rec_offset "$next_minute_real")
is_silent "$(echo "$next_at - 1.5" | bc)" "$(echo "$next_at - 0.3" | bc)" ||
  fail "a sound was recorded in the seconds before 10:16:00"
bell=$(onset_after "$(echo "$next_at - 0.3" | bc)")
[ -n "$bell" ] && between "$(echo "$bell - $next_at" | bc)" -0.2 1.0 ||
  fail "the bell of 10:16:00, due while the alert window was open, started at '${bell}'s, the minute was at ${next_at}s"
pass "the bell rang at 10:15:00 and again at 10:16:00 with the alert window still open; with auto-close off the window stayed $(echo "$(now) - $opened" | bc | cut -c1-4)s"

# Moved, then clicked away: the new place is stored, and the next alert opens there.
move_window "$win" 333 222
click_window "$win" 200 140
wait_window_gone "$TITLE" 3 || fail "a click did not dismiss the alert window"
wait_stored "333 222 420 280"
next_alert "2026-12-18 10:18:00"
win=$ALERT_WIN
[ "$(geometry "$win")" = "333 222 420 280" ] || fail "the next alert window opened at $(geometry "$win"), not where the last was left"
click_window "$win" 10 10
wait_window_gone "$TITLE" 3 || fail "a click near the corner did not dismiss the alert window"
pass "a moved alert window, clicked away, reopens at its new place"
stop_clock

# --- Second run, after a restart: a long custom sound, auto-close on. ---------------------------
ini_set Sound Type 3
ini_set Sound WavFile "file://$E2E_DIR/tone.wav"
ini_set MainWindow autoCloseEnabled true
record
set_clock "2026-12-18 10:29:57"
minute_real=$(echo "$(now) + 3" | bc)
start_clock
win=$(wait_window "$TITLE" 8) || fail "no alert window at 10:30:00 after the restart"
opened=$(now)
[ "$(geometry "$win")" = "333 222 420 280" ] || fail "after a restart the alert window opened at $(geometry "$win")"
screenshot alert-window-after-restart
wait_window_gone "$TITLE" 14 || fail "with auto-close on the alert window stayed open"
closed=$(now)
between "$(echo "$closed - $opened" | bc)" 9.0 11.5 || fail "the alert window closed itself after $(echo "$closed - $opened" | bc)s"
wait_quiet 3
stop_recording
onset=$(onset_after 0.2)
[ -n "$onset" ] || fail "the custom sound was not recorded at 10:30:00"
is_sounding "$(echo "$onset + 0.5" | bc)" "$(echo "$onset + 8.5" | bc)" || fail "the custom sound did not play on while the window was open"
quiet=$(silence_after "$(echo "$onset + 0.5" | bc)")
[ -n "$quiet" ] || fail "the custom sound went on after the alert window closed"
between "$(echo "$quiet - $onset" | bc)" 9.0 11.5 || fail "the sound stopped $(echo "$quiet - $onset" | bc)s after it began"
between "$(echo "$quiet - $(rec_offset "$closed")" | bc)" -1.0 0.5 || fail "the sound stopped at ${quiet}s, the window closed at $(rec_offset "$closed")s"
pass "after the restart the alert opened at its stored place, closed itself after $(echo "$closed - $opened" | bc | cut -c1-4)s and the sound stopped $(echo "$quiet - $onset" | bc)s after it began"

# Closed through the window manager, as by the title bar's close button: the same as a click.
record
next_alert "2026-12-18 10:31:00"
win=$ALERT_WIN
move_window "$win" 404 111
# The sound has played a while when the window is closed.
wait_sound 3
wait_until "$(echo "$ALERT_REAL + 1.5" | bc)"
wmctrl -i -c "$win"
closed=$(now)
wait_window_gone "$TITLE" 3 || fail "the window manager's Close did not close the alert window"
wait_stored "404 111 420 280"
wait_until "$(echo "$closed + 1.5" | bc)"
stop_recording
onset=$(onset_after "$(echo "$(rec_offset "$ALERT_REAL") - 0.5" | bc)")
[ -n "$onset" ] || fail "the custom sound was not recorded at 10:31:00"
sounding_until "$(echo "$onset + 0.3" | bc)" "$closed" ||
  fail "the custom sound was not playing before the close"
silent_after "$closed" ||
  fail "the sound went on after the window manager closed the alert window"
pass "closing through the window manager stores the place, stops the sound and ends the alert"

# The alert is no longer active: the next minute raises a new window, at the stored place; a click
# stops its sound.
record
next_alert "2026-12-18 10:32:00"
win=$ALERT_WIN
[ "$(geometry "$win")" = "404 111 420 280" ] || fail "after the close the next alert window opened at $(geometry "$win")"
wait_sound 3
wait_until "$(echo "$ALERT_REAL + 1.5" | bc)"
click_window "$win" 200 140
closed=$(now)
wait_window_gone "$TITLE" 3 || fail "a click did not dismiss the alert window"
wait_until "$(echo "$closed + 1.5" | bc)"
stop_recording
sounding_until "$(echo "$(rec_offset "$ALERT_REAL") + 0.8" | bc)" "$closed" ||
  fail "the custom sound was not playing before the click"
silent_after "$closed" ||
  fail "the sound went on after the click"
pass "the next minute opened a new alert window at the stored place, and a click stopped its sound"
stop_clock

# --- Third run: stored places off every screen (a monitor that is gone). -----------------------
ini_set MainWindow mainWindowX -3000
ini_set MainWindow mainWindowY 200
ini_set AlertWindow alertwindowPosX 5000
ini_set AlertWindow alertwindowPosY 4000
set_clock "2026-12-18 10:39:58"
start_clock
read -r screen_w screen_h <<< "$(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')"
win=$(wait_window "$TITLE" 6) || fail "no alert window at 10:40:00"
# In the screen's corner with its frame (left, right, top, bottom) wholly on the screen.
read -r _ frame_right _ frame_bottom <<< "$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
alert_at="$((screen_w - 420 - frame_right)) $((screen_h - 280 - frame_bottom)) 420 280"
expected=$alert_at
[ "$(geometry "$win")" = "$expected" ] || fail "the alert window stored off the screen opened at $(geometry "$win"), not $expected"
main_win=$(main_window "$win") || fail "the main window is not among the window manager's clients"
read -r frame_left _ <<< "$(xprop -id "$main_win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
expected="$frame_left 200 400 360"
# (The main window moves once the window manager has framed it.)
main_placed() { [ "$(geometry "$main_win")" = "$expected" ]; }
wait_for 5 main_placed || fail "the main window stored off the screen opened at $(geometry "$main_win"), not $expected"
screenshot alert-window-brought-back
click_window "$win" 200 140
wait_window_gone "$TITLE" 3 || fail "a click did not dismiss the alert window"
wait_stored "$alert_at"
pass "windows stored off every screen open at its nearest edges, wholly on it"
stop_clock
