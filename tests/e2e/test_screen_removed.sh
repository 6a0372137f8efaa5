#!/usr/bin/env bash
# A monitor that goes takes no window with it: with two RandR monitors side by side on one X
# screen, the main window and an open alert window on the right one come wholly onto the left one
# once the right monitor is removed and the screen shrunk to the left one, and the settings file
# then holds places on the remaining monitor (the alert's also after it is dismissed).
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/../../scripts/servers.sh"

monitors_cleanup() {
  stop_clock
  servers_stop
  e2e_cleanup
}
trap monitors_cleanup EXIT

# margins WIN: left right top bottom of the window manager's frame (0 0 0 0 while unframed).
margins() {
  local extents left right top bottom
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ' ')
  IFS=, read -r left right top bottom <<< "${extents:-0,0,0,0}"
  echo "$left $right $top $bottom"
}

# frame_within WIN X0 X1 Y1: the window with its frame lies wholly within x X0..X1, y 0..Y1.
frame_within() {
  local x y w h left right top bottom
  read -r x y w h <<< "$(geometry "$1")"
  read -r left right top bottom <<< "$(margins "$1")"
  [ $((x - left)) -ge "$2" ] && [ $((x + w + right)) -le "$3" ] &&
    [ $((y - top)) -ge 0 ] && [ $((y + h + bottom)) -le "$4" ]
}

# ini_within GROUP XKEY YKEY WKEY HKEY WIN X1 Y1: the stored geometry with the window's frame
# lies wholly within x 0..X1, y 0..Y1.
ini_within() {
  local x y w h left right top bottom
  x=$(ini_get "$1" "$2") y=$(ini_get "$1" "$3") w=$(ini_get "$1" "$4") h=$(ini_get "$1" "$5")
  [ -n "$x" ] && [ -n "$y" ] && [ -n "$w" ] && [ -n "$h" ] || return 1
  read -r left right top bottom <<< "$(margins "$6")"
  [ $((x - left)) -ge 0 ] && [ $((x + w + right)) -le "$7" ] &&
    [ $((y - top)) -ge 0 ] && [ $((y + h + bottom)) -le "$8" ]
}

stored_main() { echo "$(ini_get MainWindow mainWindowX) $(ini_get MainWindow mainWindowY)"; }
stored_alert() {
  echo "$(ini_get AlertWindow alertwindowPosX) $(ini_get AlertWindow alertwindowPosY)" \
    "$(ini_get AlertWindow alertwindowHighX) $(ini_get AlertWindow alertwindowVertY)"
}

# One X screen of 2560x1024 as two monitors of 1280x1024, the left one on the screen's output
# (which leaves the output no monitor of its own), the right one on none; a mode of the left
# monitor's size lets the screen shrink to it.
run=$(mktemp -d "$E2E_DIR/screen.XXXXXX")
TAVREL_SCREEN_SIZE=2560x1024 start_x_server "$run" --window-manager
output=$(xrandr | awk '/ connected/ { print $1; exit }')
[ -n "$output" ] || fail "the X server reports no output ($(xrandr))"
xrandr --newmode tavrel-left 0 1280 1280 1280 1280 1024 1024 1024 1024
xrandr --addmode "$output" tavrel-left
xrandr --setmonitor LEFT 1280/338x1024/270+0+0 "$output"
xrandr --setmonitor RIGHT 1280/338x1024/270+1280+0 none
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "no two monitors: $(xrandr --listmonitors)"

# Both windows stored wholly on the right monitor.
write_ini << 'EOF'
[MainWindow]
timerActive=true
timerMinutes=1
autoCloseEnabled=false
mainWindowX=1800
mainWindowY=300
mainWindowWidth=400
mainWindowHeight=360
[AlertWindow]
alertwindowPosX=2000
alertwindowPosY=500
alertwindowHighX=400
alertwindowVertY=300
EOF
set_clock "2026-12-18 10:29:30"
start_clock
main=$(wait_window_pid "$APP_PID" 5) || fail "no main window"
wait_for 10 test "$(geometry "$main")" = "1800 300 400 360" ||
  fail "the main window opened at $(geometry "$main"), not where it was stored on the right monitor"
set_clock "2026-12-18 10:29:58"
alert=$(wait_window "Time to ID!" 10) || fail "no alert window at 10:30:00"
wait_for 10 test "$(geometry "$alert")" = "2000 500 400 300" ||
  fail "the alert window opened at $(geometry "$alert"), not where it was stored on the right monitor"
xprop -id "$main" _NET_FRAME_EXTENTS | grep -q = || fail "the main window has no frame"
pass "main window at $(geometry "$main"), alert window at $(geometry "$alert") on the right monitor"

# The right monitor goes, then the screen shrinks to the left one.
xrandr --delmonitor RIGHT
xrandr --output "$output" --mode tavrel-left --fb 1280x1024
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 1" ] || fail "the right monitor stays: $(xrandr --listmonitors)"
[ "$(xwininfo -root | awk '/^ *Width:/ { print $NF }')" = 1280 ] || fail "the screen did not shrink"

wait_for 10 frame_within "$main" 0 1280 1024 ||
  fail "the main window stays at $(geometry "$main") (frame $(margins "$main")), not wholly on the left monitor"
wait_for 10 frame_within "$alert" 0 1280 1024 ||
  fail "the alert window stays at $(geometry "$alert") (frame $(margins "$alert")), not wholly on the left monitor"
screenshot "screen-removed" > /dev/null
# Moved just far enough: to the remaining monitor's right edge, at the height they had.
read -r _ right _ _ <<< "$(margins "$main")"
[ "$(geometry "$main")" = "$((1280 - right - 400)) 300 400 360" ] ||
  fail "the main window came to $(geometry "$main"), not to the right edge of the left monitor"
read -r _ right _ _ <<< "$(margins "$alert")"
[ "$(geometry "$alert")" = "$((1280 - right - 400)) 500 400 300" ] ||
  fail "the alert window came to $(geometry "$alert"), not to the right edge of the left monitor"
pass "once the right monitor is gone: main window at $(geometry "$main"), alert window at $(geometry "$alert")"

read -r main_x main_y _ _ <<< "$(geometry "$main")"
wait_for 10 test "$(stored_main)" = "$main_x $main_y" ||
  fail "the settings file holds the main window at $(stored_main), not at $main_x $main_y"
wait_for 10 ini_within AlertWindow alertwindowPosX alertwindowPosY alertwindowHighX alertwindowVertY "$alert" 1280 1024 ||
  fail "the settings file holds the alert window at $(stored_alert), off the left monitor"
pass "stored: main window at $(stored_main), alert window at $(stored_alert)"

read -r alert_x alert_y alert_w alert_h <<< "$(geometry "$alert")"
click_window "$alert" 20 20
wait_window_gone "Time to ID!" 5 || fail "a click did not dismiss the alert window"
wait_for 10 test "$(stored_alert)" = "$alert_x $alert_y $alert_w $alert_h" ||
  fail "once dismissed, the settings file holds the alert window at $(stored_alert), not at $alert_x $alert_y $alert_w $alert_h"
pass "dismissed, the alert window is stored at $(stored_alert)"
