#!/usr/bin/env bash
# Every window opens wholly on the screen: the main window, an alert window and the settings
# window, on screens of a small netbook, a laptop and a high-density laptop at 2x, and with the
# stored places of a larger screen. Each screen is an X server (with a window manager) of its own;
# the windows' client areas and frames are read back from the X server.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/../../scripts/servers.sh"
trap 'e2e_cleanup; servers_stop' EXIT

# frame ID: "x y width height" of the window with the window manager's frame around it (from
# _NET_FRAME_EXTENTS: left, right, top, bottom), in device pixels; the client area where the
# window has no frame.
frame() {
  local x y w h extents left=0 right=0 top=0 bottom=0
  read -r x y w h <<< "$(geometry "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
  if [[ $extents == *=* ]]; then
    IFS=', ' read -r left right top bottom <<< "${extents#*= }"
  fi
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# on_screen ID W H: whether the window with its frame lies wholly on a W x H screen.
on_screen() {
  local x y w h
  read -r x y w h <<< "$(frame "$1")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ "$((x + w))" -le "$2" ] && [ "$((y + h))" -le "$3" ]
}

# check WHAT ID "X Y W H" W H: the window's client area is there, and the window with its frame
# lies wholly on the W x H screen.
check() {
  local got
  for _ in $(seq 50); do
    got=$(geometry "$2")
    [ "$got" = "$3" ] && break
    sleep 0.1
  done
  # The frame's extents at the time tell a window placed before its frame was known from one the
  # window manager moved.
  [ "$got" = "$3" ] ||
    fail "$label: the $1 opened at $got, not $3 (framed $(frame "$2"); $(xprop -id "$2" _NET_FRAME_EXTENTS))"
  xprop -id "$2" _NET_FRAME_EXTENTS | grep -q = || fail "$label: the $1 has no frame"
  on_screen "$2" "$4" "$5" || fail "$label: the $1 at $got, framed $(frame "$2"), reaches past the screen"
  echo "  $1 at $got, framed $(frame "$2") (frame left, right, top, bottom: $(xprop -id "$2" _NET_FRAME_EXTENTS | sed 's/.*= //'))"
}

# size|scale|stored settings (';'-separated)|main window|alert window|settings window, each
# expected as "x y width height" in device pixels; - where a window is not checked.
cases=(
  "1024x600|1|[MainWindow]|600 235 400 360|200 200 400 300|623 235 400 360"
  "1366x768|1|[MainWindow];mainWindowX=900;mainWindowY=400;[AlertWindow];alertwindowPosX=1200;alertwindowPosY=600|900 400 400 360|965 463 400 300|965 403 400 360"
  "2560x1600|2|[MainWindow];[AlertWindow];alertwindowPosX=1100;alertwindowPosY=700|1200 800 800 720|1758 994 800 600|1500 874 800 720"
  "1366x768|1|[MainWindow];mainWindowX=2500;mainWindowY=300;[AlertWindow];alertwindowPosX=-2000;alertwindowPosY=900|965 300 400 360|1 463 400 300|965 403 400 360"
  "320x240|1|[MainWindow]|-|1 20 318 215|-"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r size scale stored main_expected alert_expected settings_expected <<< "$entry"
  label="$size at ${scale}x, stored: ${stored//;/ }"
  read -r screen_w screen_h <<< "${size/x/ }"
  run=$(mktemp -d "$E2E_DIR/screen.XXXXXX")
  TAVREL_SCREEN_SIZE=$size start_x_server "$run" --window-manager
  { tr ';' '\n' <<< "$stored" | sed '/^\[MainWindow\]$/a timerActive=true\ntimerMinutes=1'; } | write_ini

  set_clock "2026-12-18 10:29:30"
  QT_SCALE_FACTOR=$scale start_clock
  main=$(wait_window_pid "$APP_PID" 5)
  [ "$main_expected" = - ] || check "main window" "$main" "$main_expected" "$screen_w" "$screen_h"

  set_clock "2026-12-18 10:29:58"
  alert=$(wait_window "Time to ID!" 10) || fail "$label: no alert window at 10:30:00"
  check "alert window" "$alert" "$alert_expected" "$screen_w" "$screen_h"
  screenshot "placement-$size-${scale}x-alert" > /dev/null
  click_window "$alert" 20 20
  wait_window_gone "Time to ID!" 5 || fail "$label: a click did not dismiss the alert window"

  if [ "$settings_expected" != - ]; then
    y=$(wait_button_y "$main" 1 || true)
    [ -n "$y" ] || fail "$label: no Settings button in the main window"
    read -r _ _ main_w _ <<< "$(geometry "$main")"
    click_window "$main" "$((main_w / 2))" "$y"
    settings=$(wait_window "Settings Menu" 5) || fail "$label: no settings window"
    check "settings window" "$settings" "$settings_expected" "$screen_w" "$screen_h"
    screenshot "placement-$size-${scale}x-settings" > /dev/null
  fi
  pass "$label: main $main_expected, alert $alert_expected, settings $settings_expected"
  stop_clock
  servers_stop
  server_pids=()
done
