#!/usr/bin/env bash
# The clock on native Wayland, on Weston's headless back end: a compositor without any seat (no
# keyboard, no pointer), where Qt 6.4 crashed as the main window's texts were made. The clock lives
# through an alert, which shows and closes by itself, and writes none of the places native Wayland
# cannot tell it: the stored places are there for the next X11 or XWayland run.
source "$(dirname "$0")/lib.sh" "$1"

WL_DIR=$E2E_DIR/wayland
mkdir -m 700 "$WL_DIR"
weston_pid=
stop_weston() {
  stop_clock
  [ -z "$weston_pid" ] || { kill "$weston_pid" 2> /dev/null || true; wait "$weston_pid" 2> /dev/null || true; }
}
trap 'stop_weston; e2e_cleanup' EXIT

# --debug lets weston-screenshooter take the screen, which the pixman renderer draws.
XDG_RUNTIME_DIR=$WL_DIR weston --backend=headless-backend.so --use-pixman --socket=wayland-tavrel --width=1280 \
  --height=800 --debug --idle-time=0 > "$E2E_DIR/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$WL_DIR/wayland-tavrel" ] && break; sleep 0.1; done
[ -S "$WL_DIR/wayland-tavrel" ] || fail "weston did not start: $(tail -n 5 "$E2E_DIR/weston.log")"

# wl_screenshot NAME: the compositor's screen, saved as an artifact; prints its path.
wl_screenshot() {
  local file=$E2E_ARTIFACTS/$1.png
  (cd "$E2E_DIR" && rm -f wayland-screenshot*.png &&
    XDG_RUNTIME_DIR=$WL_DIR WAYLAND_DISPLAY=wayland-tavrel timeout 10 weston-screenshooter > /dev/null 2>&1 &&
    mv wayland-screenshot*.png "$file") || return 1
  echo "$file"
}
# yellow_share FILE: the share of the screen in the alert window's yellow, in thousandths.
yellow_share() {
  convert "$1" -alpha off -fuzz 3% -fill black +opaque yellow -fill white -opaque yellow \
    -colorspace gray -format '%[fx:int(mean * 1000)]' info:
}
# wait_yellow MORE|LESS LIMIT SECONDS NAME: waits until the yellow share is above or below LIMIT.
wait_yellow() {
  local shot share
  for _ in $(seq $(($3 * 4))); do
    shot=$(wl_screenshot "$4") || fail "no screenshot from weston"
    share=$(yellow_share "$shot")
    if { [ "$1" = MORE ] && [ "$share" -gt "$2" ]; } || { [ "$1" = LESS ] && [ "$share" -lt "$2" ]; }; then
      echo "$share"
      return 0
    fi
    kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended on Weston ($(clock_state))"
    sleep 0.25
  done
  fail "$4: the yellow share stayed at $share/1000"
}

write_ini << 'INI'
[MainWindow]
mainWindowX=150
mainWindowY=140
mainWindowWidth=400
mainWindowHeight=360
timerActive=true
timerMinutes=15
autoCloseEnabled=true
audioActive=false

[AlertWindow]
alertwindowPosX=321
alertwindowPosY=222
alertwindowHighX=333
alertwindowVertY=244
INI
set_clock "2026-12-18 10:14:56"
env -u DISPLAY XDG_RUNTIME_DIR=$WL_DIR WAYLAND_DISPLAY=wayland-tavrel QT_QPA_PLATFORM=wayland \
  LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$FAKETIME_FILE FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 "$E2E_BIN/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
APP_PID=$!

# The main window: dark, with the clock's orange time; then the alert at 10:15:00 in yellow, gone
# ten seconds later by itself.
before=$(wait_yellow LESS 5 10 wayland-main)
share=$(wait_yellow MORE 50 15 wayland-alert)
pass "on Weston without a seat the clock runs and its 10:15 alert shows ($share/1000 of the screen yellow, $before before)"
wait_yellow LESS 5 20 wayland-alert-closed > /dev/null
kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended on Weston ($(clock_state))"
pass "the alert closed by itself and the clock still runs"

stop_clock
stored="$(ini_get MainWindow mainWindowX),$(ini_get MainWindow mainWindowY) $(ini_get AlertWindow alertwindowPosX),$(ini_get AlertWindow alertwindowPosY)"
[ "$stored" = "150,140 321,222" ] || fail "native Wayland wrote places it cannot know: main, alert $stored"
size="$(ini_get AlertWindow alertwindowHighX)x$(ini_get AlertWindow alertwindowVertY)"
[ "$size" = 333x244 ] || fail "the alert's stored size became $size"
pass "the stored places stay as they were (main, alert: $stored), and so does the alert's size $size"
