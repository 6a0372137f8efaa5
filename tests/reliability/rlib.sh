#!/usr/bin/env bash
# Helpers of the fault tests on top of the end-to-end ones (../e2e/lib.sh, sourced first).

ALERT_TITLE="Time to ID!"

# real_instant EPOCH: the real time at which the clock's wall time reaches that instant, from the
# offset the clock runs at.
real_instant() { echo "$1 - ($(sed 's/^+//' "$FAKETIME_FILE"))" | bc; }

# alert_at "YYYY-MM-DD hh:mm:ss" [LEAD]: sets the clock LEAD seconds (default 2) before that
# qualifying minute and waits for the alert window; ALERT_WIN is its id and ALERT_DELAY the seconds
# from the minute to the window's appearance (negative when it came early). The minute's real time
# comes from the offset set, not from a reading taken after setting it: on a busy machine that
# reading can come a good part of a second later.
alert_at() {
  local epoch lead=${2:-2} due
  epoch=$(fake_epoch "$1")
  set_clock "@$((epoch - lead))"
  due=$(real_instant "$epoch")
  ALERT_WIN=$(wait_window "$ALERT_TITLE" $((lead + 4))) || fail "no alert window at $1"
  ALERT_DELAY=$(echo "$(now) - $due" | bc)
  awk -v d="$ALERT_DELAY" 'BEGIN { exit !(d > -0.1 && d < 1.5) }' ||
    fail "the alert window for $1 appeared ${ALERT_DELAY}s after the minute"
}

# no_alert_until "YYYY-MM-DD hh:mm:ss": waits, with no alert window appearing, until the clock's
# wall time reaches that instant (assumed at most a few seconds ahead).
clock_reached_without_alert() {
  [ -n "$(find_window "$ALERT_TITLE")" ] && fail "an alert window appeared before $2"
  awk -v t="$1" -v n="$(now)" -v o="$(sed 's/^+//' "$FAKETIME_FILE")" 'BEGIN { exit !(n + o >= t) }'
}
no_alert_until() {
  local target
  target=$(fake_epoch "$1")
  wait_for 30 clock_reached_without_alert "$target" "$1" || fail "the clock did not reach $1 within 30 s"
}

# wait_past "YYYY-MM-DD hh:mm:ss" SECONDS: returns once the clock's wall time is that many seconds
# past the instant: a span that a check then looks at (a recording that must stay silent in it).
wait_past() { wait_until "$(echo "$(real_instant "$(fake_epoch "$1")") + $2" | bc)"; }

# dismiss: clicks the open alert window away and waits until it is gone.
dismiss() {
  click_window "$ALERT_WIN" 100 100
  wait_window_gone "$ALERT_TITLE" 3 || fail "the alert window did not close on a click"
  ALERT_WIN=
}

# alive: fails unless the clock is still running.
alive() { kill -0 "$APP_PID" 2>/dev/null || fail "the clock is gone ($1)"; }

# end_clock: SIGTERM and a clean exit within 5 s, else a failure (a hang or a crash on the way out).
end_clock() {
  kill -TERM "$APP_PID" 2>/dev/null || fail "the clock had already ended ($1)"
  wait_for 5 process_gone "$APP_PID" || fail "the clock hangs: SIGTERM did not end it within 5 s ($1)"
  local rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$rc" -eq 0 ] || fail "the clock ended with exit code $rc ($1)"
}

# end_clock_within SECONDS WHAT: SIGTERM ends the clock within that many seconds, with exit code 0.
end_clock_within() {
  local sent ended=
  sent=$(now)
  kill -TERM "$APP_PID" 2>/dev/null || fail "the clock had already ended ($2)"
  # tail returns once the process has ended (looking every hundredth of a second).
  timeout "$1" tail --pid="$APP_PID" -s 0.01 -f /dev/null && ended=1
  [ -n "$ended" ] || fail "SIGTERM did not end the clock within $1 s ($2)"
  local rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=
  [ "$rc" -eq 0 ] || fail "the clock ended with exit code $rc ($2)"
  TERM_MS=$(echo "($(now) - $sent) * 1000 / 1" | bc)
}

# start_frame_watch: records, from now on, when each window is drawn to (XDamage), as JSON lines
# with the real time of each (the benchmark's watcher, without reading the frames back).
start_frame_watch() {
  FRAMES=$E2E_DIR/frames.jsonl
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../bench/xwatch.py" --no-images > "$FRAMES" 2> "$E2E_DIR/xwatch.log" &
  WATCH_PID=$!
  watcher_ready() { grep -q '"ready"' "$FRAMES" 2> /dev/null; }
  wait_for 5 watcher_ready && return 0
  fail "the X watcher did not start: $(cat "$E2E_DIR/xwatch.log")"
}

stop_frame_watch() {
  [ -n "${WATCH_PID:-}" ] || return 0
  kill "$WATCH_PID" 2>/dev/null || true
  wait "$WATCH_PID" 2>/dev/null || true
  WATCH_PID=
}

# longest_still FROM TO: the longest time, in ms, in which the main window ("Tavrel") was not drawn
# to between two real instants. Its time changes every second, so anything much above 1000 ms is
# a display that stood still.
longest_still() {
  /usr/bin/python3 - "$FRAMES" "$1" "$2" << 'PY'
import json, sys
path, start, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
times = [start]
with open(path) as f:
    for line in f:
        try:
            e = json.loads(line)
        except ValueError:
            continue
        if e.get("ev") == "frame" and e.get("name") == "Tavrel" and start < e["t"] < end:
            times.append(e["t"])
times.append(end)
print(int(max(b - a for a, b in zip(times, times[1:])) * 1000))
PY
}

# ticking FROM TO WHAT: the display never stood still for more than 1.1 s (a second changed at most
# 100 ms late) between two real instants.
ticking() {
  local still
  still=$(longest_still "$1" "$2")
  [ "$still" -le 1100 ] || fail "$3: the display stood still for $still ms"
  STILL_MS=$still
}

# armed_shown WIN: whether the main window shows the timer armed ("Activate Timer" filled green).
armed_shown() { [ -n "$(button_y "$1" 1 '#00B200')" ]; }

# arm_by_keyboard WIN: presses "Activate Timer" with the keyboard and returns at once: the main
# window's first control, which has the keyboard focus when the window opens (activate the
# window, Space).
arm_by_keyboard() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  window_focused() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }
  wait_for 3 window_focused "$1" || fail "the main window did not get the keyboard focus"
  xdotool key --clearmodifiers space
}

# settings_text NAME: opens the settings window from the main window and prints what it shows
# (its picture is kept as the artifact unsaved-NAME.png). "Settings" is found by name where the
# test reads the accessibility tree; a clock run as another user cannot reach the test's buses,
# and there it is the main window's first blue button.
settings_text() {
  local settings main y
  local by_name=
  declare -F start_a11y_bus > /dev/null && by_name=1
  if [ -n "$by_name" ]; then
    click_control settings
  else
    main=$(wait_window_pid "$APP_PID" 5) || fail "no main window"
    y=$(wait_button_y "$main" 1) || fail "no Settings button in the main window"
    click_window "$main" $(($(geometry "$main" | cut -d' ' -f3) / 2)) "$y"
  fi
  settings=$(wait_window "Settings Menu" 5) || fail "\"Settings\" opened no settings window"
  [ -z "$by_name" ] || control test_sound
  wait_drawn "$settings"
  import -window "$settings" "$E2E_ARTIFACTS/unsaved-$1.png"
  ocr_window "$settings" | tr '\n' ' '
  wmctrl -i -c "$settings"
  wait_window_gone "Settings Menu" 5 || fail "the settings window did not close"
}

# told TEXT WHERE: the settings window's text says changes cannot be saved, naming WHERE.
told() {
  # OCR of the small type now and then reads "be" as "he".
  grep -qiE "cannot [bh]e saved" <<< "$1" || fail "the settings window does not say that changes cannot be saved: $1"
  grep -qF "$2" <<< "$(tr -d ' ' <<< "$1")" || fail "the settings window does not name $2: $1"
}

# armed_every_minute_ini [LINE...]: a settings file armed at every minute with the bell at full
# volume, each alert window closing by itself and opening at the screen's top left, away from the
# main window; each LINE ("key=value") goes into the main window's group.
armed_every_minute_ini() {
  {
    printf '[Sound]\nType=0\nVolume=100\n[MainWindow]\ntimerActive=true\ntimerMinutes=1\nautoCloseEnabled=true\n'
    [ $# -eq 0 ] || printf '%s\n' "$@"
    printf '[AlertWindow]\nalertwindowPosX=20\nalertwindowPosY=20\nalertwindowHighX=300\nalertwindowVertY=200\n'
  } | write_ini
}
