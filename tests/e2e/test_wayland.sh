#!/usr/bin/env bash
# The clock on native Wayland, on Weston's headless back end: a compositor without any seat (no
# keyboard, no pointer), where Qt 6.4 crashed as the main window's texts were made. The clock lives
# through an alert, which shows and closes by itself, and writes none of the places native Wayland
# cannot tell it: the stored places are there for the next X11 or XWayland run. Then on Weston's
# kiosk shell, which gives every window the whole screen: that size is not stored as the user's.
# Last on Weston with XWayland, where the clock runs on X11 (its default) and Weston gives the new
# alert window the keyboard: keys typed as it opens, and later, do not dismiss it; a click does.
source "$(dirname "$0")/lib.sh" "$1"

WL_DIR=$E2E_DIR/wayland
mkdir -m 700 "$WL_DIR"
weston_pid=
stop_weston() {
  stop_clock
  [ -z "$weston_pid" ] || { kill "$weston_pid" 2> /dev/null || true; wait "$weston_pid" 2> /dev/null || true; }
  weston_pid=
}
trap 'stop_weston; e2e_cleanup' EXIT

# start_weston [weston arguments...]: Weston headless (or on WESTON_BACKEND) on a screen of
# 1280 x 800. --debug lets weston-screenshooter take the screen, which the pixman renderer draws.
start_weston() {
  rm -f "$WL_DIR/wayland-tavrel"
  XDG_RUNTIME_DIR=$WL_DIR weston --backend="${WESTON_BACKEND:-headless-backend.so}" --use-pixman --socket=wayland-tavrel \
    --width=1280 --height=800 --debug --idle-time=0 "$@" > "$E2E_DIR/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$WL_DIR/wayland-tavrel" ] && break; sleep 0.1; done
  [ -S "$WL_DIR/wayland-tavrel" ] || fail "weston did not start: $(tail -n 5 "$E2E_DIR/weston.log")"
}
# start_wayland_clock [environment...]: the clock on native Wayland, under libfaketime.
start_wayland_clock() {
  env -u DISPLAY XDG_RUNTIME_DIR="$WL_DIR" WAYLAND_DISPLAY=wayland-tavrel QT_QPA_PLATFORM=wayland \
    LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" "$E2E_BIN/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
}
start_weston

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

# write_stored_places [AUTO_CLOSE]: stored places and sizes of both windows, an armed 15-minute
# timer without sound, auto-close on (or as given: true/false).
write_stored_places() {
  write_ini << INI
[MainWindow]
mainWindowX=150
mainWindowY=140
mainWindowWidth=400
mainWindowHeight=360
timerActive=true
timerMinutes=15
autoCloseEnabled=${1:-true}
audioActive=false

[AlertWindow]
alertwindowPosX=321
alertwindowPosY=222
alertwindowHighX=333
alertwindowVertY=244
INI
}
write_stored_places
# The session bus has no notification service (where a desktop's service is installed, the bus may
# try to start it for the call): the alert's notification is posted all the same, and the alert
# and the clock do not wait for an answer.
dbus-monitor "interface='org.freedesktop.Notifications'" > "$E2E_DIR/notifications.log" 2>&1 &
monitor_pid=$!
monitor_ready() { grep -q 'member=NameAcquired' "$E2E_DIR/notifications.log"; }
wait_for 5 monitor_ready || fail "dbus-monitor did not start: $(head -n 3 "$E2E_DIR/notifications.log")"
set_clock "2026-12-18 10:14:56"
start_wayland_clock

# The main window: dark, with the clock's orange time; then the alert at 10:15:00 in yellow, gone
# ten seconds later by itself.
before=$(wait_yellow LESS 5 10 wayland-main)
share=$(wait_yellow MORE 50 15 wayland-alert)
pass "on Weston without a seat the clock runs and its 10:15 alert shows ($share/1000 of the screen yellow, $before before)"
wait_yellow LESS 5 20 wayland-alert-closed > /dev/null
kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended on Weston ($(clock_state))"
pass "the alert closed by itself and the clock still runs"
kill "$monitor_pid" 2> /dev/null || true
wait "$monitor_pid" 2> /dev/null || true
notifications_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications | grep -q true
}
grep -q 'member=Notify$' "$E2E_DIR/notifications.log" || fail "the alert's notification was not posted"
! notifications_owned || fail "a notification service runs on the test's bus"
pass "the alert's notification was posted to a bus without a notification service, and neither the alert nor the clock waited for it"

stop_clock
stored="$(ini_get MainWindow mainWindowX),$(ini_get MainWindow mainWindowY) $(ini_get AlertWindow alertwindowPosX),$(ini_get AlertWindow alertwindowPosY)"
[ "$stored" = "150,140 321,222" ] || fail "native Wayland wrote places it cannot know: main, alert $stored"
size="$(ini_get AlertWindow alertwindowHighX)x$(ini_get AlertWindow alertwindowVertY)"
[ "$size" = 333x244 ] || fail "the alert's stored size became $size"
pass "the stored places stay as they were (main, alert: $stored), and so does the alert's size $size"

# Weston's kiosk shell: the alert window (and the main window) get the whole screen. The clock's
# requests are followed in its Wayland log (objects read xdg_toplevel@27, from libwayland 1.23
# xdg_toplevel#27): the alert's toplevel is titled, configured by the shell to the screen's size,
# and destroyed ten seconds later when the alert closes by itself.
stop_weston
write_stored_places
: > "$E2E_DIR/app.log"
start_weston --shell=kiosk-shell.so
set_clock "2026-12-18 10:14:57"
start_wayland_clock WAYLAND_DEBUG=client
alert=
for _ in $(seq 100); do
  alert=$(sed -nE 's/.*-> xdg_toplevel[@#]([0-9]+)\.set_title\("Time to ID!"\).*/\1/p' "$E2E_DIR/app.log" | head -n 1)
  [ -n "$alert" ] && break
  kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended on the kiosk shell ($(clock_state))"
  sleep 0.2
done
[ -n "$alert" ] || fail "no alert window on the kiosk shell"
for _ in $(seq 100); do
  grep -qE -- "-> xdg_toplevel[@#]$alert\.destroy\(\)" "$E2E_DIR/app.log" && break
  sleep 0.2
done
grep -qE -- "-> xdg_toplevel[@#]$alert\.destroy\(\)" "$E2E_DIR/app.log" || fail "the alert on the kiosk shell did not close"
configured=$(grep -oE "xdg_toplevel[@#]$alert\.configure\([0-9]+, [0-9]+" "$E2E_DIR/app.log" | tail -n 1 | sed 's/.*(//')
[ "$configured" = "1280, 800" ] || fail "the kiosk shell gave the alert ${configured:-no size}, not the screen"
stop_clock
size="$(ini_get AlertWindow alertwindowHighX)x$(ini_get AlertWindow alertwindowVertY) $(ini_get MainWindow mainWindowWidth)x$(ini_get MainWindow mainWindowHeight)"
[ "$size" = "333x244 400x360" ] || fail "the kiosk shell's sizes were stored as the user's: alert, main $size"
pass "on the kiosk shell the alert got the screen ($configured) and closed; the stored sizes stay (alert, main: $size)"

# --- Weston with XWayland, on its X11 back end: a window in the test's X server, whose keyboard and
# pointer are Weston's seat. The clock runs on X11 through Weston's XWayland, as it does there by
# default; keys and clicks go to the test's X server, and through Weston to the clock.
stop_weston
write_stored_places false
WESTON_BACKEND=x11-backend.so start_weston --xwayland
HOST_DISPLAY=$DISPLAY
xwayland_display() { sed -nE 's/.*xserver listening on display (:[0-9]+).*/\1/p' "$E2E_DIR/weston.log"; }
wait_for 10 test -n "$(xwayland_display)" || fail "Weston started no XWayland: $(tail -n 5 "$E2E_DIR/weston.log")"
XWAYLAND=$(xwayland_display)
weston_window=$(xdotool search --sync --onlyvisible --class weston | head -n 1)
read -r weston_x weston_y _ <<< "$(geometry "$weston_window")"
# on_weston COMMAND...: runs the command with the X display of Weston's XWayland.
on_weston() { DISPLAY=$XWAYLAND "$@"; }
# weston_click X Y: a left click at that point of Weston's screen.
weston_click() { xdotool mousemove $((weston_x + $1)) $((weston_y + $2)) click 1; }
# weston_keys KEY...: keys pressed on Weston's keyboard.
weston_keys() { xdotool windowfocus --sync "$weston_window" key --delay 30 "$@"; }

# Weston's X11 window manager reports what it is asked (with --debug, its xwm-wm-x11 scope).
XDG_RUNTIME_DIR=$WL_DIR WAYLAND_DISPLAY=wayland-tavrel weston-debug xwm-wm-x11 > "$E2E_DIR/xwm.log" 2>&1 &
xwm_debug_pid=$!
set_clock "2026-12-18 10:14:57"
on_weston start_clock
main=$(on_weston wait_window_pid "$APP_PID" 5)
main_dec=$((main))
# Where the main window was when mapped, and the places it asked for after: Weston places an X11
# window by where it is mapped (its frame's corner there) and follows no later request to move it,
# so the clock maps its window at the stored place.
mapped_at=$(sed -nE "s/.*XCB_MAP_REQUEST \(window $main_dec,.* @ ([0-9-]+,[0-9-]+)\).*/\1/p" "$E2E_DIR/xwm.log" | head -n 1)
asked=$(sed -nE "s/.*XCB_CONFIGURE_REQUEST \(window $main_dec\) ([0-9-]+,[0-9-]+) .*/\1/p" "$E2E_DIR/xwm.log" | sort -u | tr '\n' ' ')
gravity=$(on_weston xprop -id "$main" WM_NORMAL_HINTS | sed -nE 's/.*window gravity: (.*)/\1/p')
echo "Weston's XWayland $XWAYLAND: the main window mapped at ${mapped_at:-?}, then asked for ${asked:-nothing} (stored 150,140; window gravity ${gravity:-unset})"
[ "$mapped_at" = 150,140 ] || fail "the main window was mapped at ${mapped_at:-an unknown place}, not at its stored place 150,140"
alert=$(on_weston wait_window "Time to ID!" 15) || fail "no alert at 10:15 on Weston's XWayland ($(clock_state))"
opened=$(now)
focus_on_alert() { [ "$(on_weston xdotool getwindowfocus)" = "$alert" ]; }
wait_for 2 focus_on_alert || fail "Weston did not give the alert the keyboard (focus: $(on_weston xdotool getwindowfocus), alert $alert)"
weston_keys Return space Escape
pressed=$(echo "$(now) - $opened" | bc)
alert_gone() { [ -z "$(on_weston find_window "Time to ID!")" ]; }
# A dismissal would close the window within a few frames of the key; and the keys reached the
# alert: it still has the focus.
if wait_for 1 alert_gone; then fail "Return, Space and Escape ${pressed} s after the alert opened dismissed it"; fi
focus_on_alert || fail "the alert lost the keyboard to $(on_weston xdotool getwindowfocus)"
pass "Weston gave the new alert the keyboard; Return, Space and Escape ${pressed} s after it opened did not dismiss it"
open_two_seconds() { [ "$(echo "$(now) - $opened > 2" | bc)" = 1 ]; }
wait_for 5 open_two_seconds
weston_keys t y p e d Return Escape
if wait_for 1 alert_gone; then fail "a line typed 2 s after the alert opened dismissed it"; fi
focus_on_alert || fail "the alert lost the keyboard to $(on_weston xdotool getwindowfocus)"
pass "a line typed 2 s after it opened, with Return and Escape, did not dismiss it either"
read -r ax ay aw ah <<< "$(on_weston geometry "$alert")"
clicked=$(now)
weston_click $((ax + aw / 2)) $((ay + ah / 2))
on_weston wait_window_gone "Time to ID!" 5 || fail "a click did not dismiss the alert on Weston's XWayland"
pass "a click dismissed it ($(echo "$(now) - $clicked" | bc) s)"
kill -0 "$APP_PID" 2> /dev/null || fail "the clock ended on Weston's XWayland ($(clock_state))"
stop_clock
kill "$xwm_debug_pid" 2> /dev/null || true
wait "$xwm_debug_pid" 2> /dev/null || true
