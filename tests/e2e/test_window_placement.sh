#!/usr/bin/env bash
# Every window opens wholly on the screen: the main window, an alert window and the settings
# window, on screens of a small netbook, a laptop and a high-density laptop at 2x, and with the
# stored places of a larger screen. Each screen is an X server (with a window manager) of its own;
# the windows' client areas and frames are read back from the X server. On a busy desktop the
# window manager may frame the windows only after the alert has opened: the alert window is then
# placed before its frame is known, and still has to end up wholly on the screen.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/../../scripts/servers.sh"
resume_pid=
placement_cleanup() {
  if [ -n "$resume_pid" ]; then kill "$resume_pid" 2> /dev/null || true; wait "$resume_pid" 2> /dev/null || true; fi
  e2e_cleanup
  servers_stop
}
trap placement_cleanup EXIT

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

# is_at ID "X Y W H": whether the window's client area is there.
is_at() { [ "$(geometry "$1")" = "$2" ]; }

# check WHAT ID "X Y W H" W H: the window's client area is there, and the window with its frame
# lies wholly on the W x H screen.
check() {
  local got
  wait_for 5 is_at "$2" "$3" || true
  got=$(geometry "$2")
  # The frame's extents at the time tell a window placed before its frame was known from one the
  # window manager moved.
  [ "$got" = "$3" ] ||
    fail "$label: the $1 opened at $got, not $3 (framed $(frame "$2"); $(xprop -id "$2" _NET_FRAME_EXTENTS))"
  xprop -id "$2" _NET_FRAME_EXTENTS | grep -q = || fail "$label: the $1 has no frame"
  on_screen "$2" "$4" "$5" || fail "$label: the $1 at $got, framed $(frame "$2"), reaches past the screen"
  echo "  $1 at $got, framed $(frame "$2") (frame left, right, top, bottom: $(xprop -id "$2" _NET_FRAME_EXTENTS | sed 's/.*= //'))"
}

# size|scale|window manager|stored settings (';'-separated)|main window|alert window|settings
# window, each expected as "x y width height" in device pixels; - where a window is not checked.
# The window manager is "ready" when the clock starts, or "late": it frames the clock's windows
# only once the alert window has been made (it is stopped until then).
cases=(
  "1024x600|1|ready|[MainWindow]|600 235 400 360|200 200 400 300|623 235 400 360"
  "1366x768|1|ready|[MainWindow];mainWindowX=900;mainWindowY=400;[AlertWindow];alertwindowPosX=1200;alertwindowPosY=600|900 400 400 360|965 463 400 300|965 403 400 360"
  "1366x768|1|late|[MainWindow];mainWindowX=900;mainWindowY=400;[AlertWindow];alertwindowPosX=1200;alertwindowPosY=600|900 400 400 360|965 463 400 300|965 403 400 360"
  "2560x1600|2|ready|[MainWindow];[AlertWindow];alertwindowPosX=1100;alertwindowPosY=700|1200 800 800 720|1758 994 800 600|1500 874 800 720"
  "2560x1600|2|late|[MainWindow];mainWindowX=2000;mainWindowY=1500;[AlertWindow];alertwindowPosX=1100;alertwindowPosY=700|1758 874 800 720|1758 994 800 600|1758 874 800 720"
  "1366x768|1|ready|[MainWindow];mainWindowX=2500;mainWindowY=300;[AlertWindow];alertwindowPosX=-2000;alertwindowPosY=900|965 300 400 360|1 463 400 300|965 403 400 360"
  "320x240|1|ready|[MainWindow]|-|1 20 318 215|-"
)

# alert_made: whether the alert window exists, mapped or not.
alert_made() { [ -n "$(xdotool search --name '^Time to ID!$' 2> /dev/null)" ]; }

for entry in "${cases[@]}"; do
  IFS='|' read -r size scale wm stored main_expected alert_expected settings_expected <<< "$entry"
  label="$size at ${scale}x, window manager $wm, stored: ${stored//;/ }"
  read -r screen_w screen_h <<< "${size/x/ }"
  run=$(mktemp -d "$E2E_DIR/screen.XXXXXX")
  TAVREL_SCREEN_SIZE=$size start_x_server "$run" --window-manager
  wm_pid=${server_pids[-1]}
  { tr ';' '\n' <<< "$stored" | sed '/^\[MainWindow\]$/a timerActive=true\ntimerMinutes=1'; } | write_ini

  if [ "$wm" = late ]; then
    # The alert is due two seconds after the start; the window manager goes on once the clock
    # has made the alert window, and frames both windows then.
    set_clock "2026-12-18 10:29:58"
    kill -STOP "$wm_pid"
    { wait_for 20 alert_made; kill -CONT "$wm_pid"; } &
    resume_pid=$!
  else
    set_clock "2026-12-18 10:29:30"
  fi
  QT_SCALE_FACTOR=$scale start_clock
  main=$(wait_window_pid "$APP_PID" 5)
  if [ -n "$resume_pid" ]; then
    wait "$resume_pid"
    resume_pid=
  fi
  [ "$main_expected" = - ] || check "main window" "$main" "$main_expected" "$screen_w" "$screen_h"

  [ "$wm" = late ] || set_clock "2026-12-18 10:29:58"
  alert=$(wait_window "Time to ID!" 10) || fail "$label: no alert window at 10:30:00"
  check "alert window" "$alert" "$alert_expected" "$screen_w" "$screen_h"
  screenshot "placement-$size-${scale}x-$wm-alert" > /dev/null
  click_window "$alert" 20 20
  wait_window_gone "Time to ID!" 5 || fail "$label: a click did not dismiss the alert window"

  if [ "$settings_expected" != - ]; then
    y=$(wait_button_y "$main" 1 || true)
    [ -n "$y" ] || fail "$label: no Settings button in the main window"
    read -r _ _ main_w _ <<< "$(geometry "$main")"
    click_window "$main" "$((main_w / 2))" "$y"
    settings=$(wait_window "Settings Menu" 5) || fail "$label: no settings window"
    check "settings window" "$settings" "$settings_expected" "$screen_w" "$screen_h"
    screenshot "placement-$size-${scale}x-$wm-settings" > /dev/null
  fi
  pass "$label: main $main_expected, alert $alert_expected, settings $settings_expected"
  stop_clock
  servers_stop
  server_pids=()
done
