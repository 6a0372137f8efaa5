#!/usr/bin/env bash
# Small screens (panels of single-board computers): on 320x240 and 480x320 the main window and the
# settings window lie wholly on the screen with every control in view, and their buttons work.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/../../scripts/servers.sh"

screen_cleanup() {
  stop_clock
  servers_stop
  e2e_cleanup
}
trap screen_cleanup EXIT

# frame WIN: x y width height of the window with the window manager's frame.
frame() {
  local x y w h extents left right top bottom
  read -r x y w h <<< "$(geometry "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ' ')
  IFS=, read -r left right top bottom <<< "${extents:-0,0,0,0}"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# framed_on_screen WIN: whether the window manager has framed the window and the window with its
# frame lies wholly on the screen.
framed_on_screen() {
  local fx fy fw fh
  xprop -id "$1" _NET_FRAME_EXTENTS | grep -q = || return 1
  read -r fx fy fw fh <<< "$(frame "$1")"
  [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$screen_w" ] && [ $((fy + fh)) -le "$screen_h" ]
}

# on_screen WIN WHAT: the window is framed and lies wholly on the screen, at once or soon after
# (a window mapped is framed a moment later, and the clock then brings it, with its frame, onto
# the screen).
on_screen() {
  local fx fy fw fh
  wait_for 10 framed_on_screen "$1" && return 0
  xprop -id "$1" _NET_FRAME_EXTENTS | grep -q = || fail "$size: $2 has no frame"
  read -r fx fy fw fh <<< "$(frame "$1")"
  fail "$size: $2 (${fw}x${fh}+${fx}+${fy} with its frame) is not wholly on the screen"
}

# unhovered WIN X: whether no button down column X shows the border of a hovered button.
unhovered() {
  import -window "$1" "$E2E_DIR/hover.png"
  ! convert "$E2E_DIR/hover.png" -crop "1x+$2+0" -depth 8 txt:- | grep -q "#FFFFE0"
}

# point_away WIN X: moves the pointer off every button and waits until none down column X is drawn
# hovered.
point_away() {
  xdotool mousemove "$((screen_w - 1))" "$((screen_h - 1))"
  wait_for 5 unhovered "$1" "$2" || fail "$size: a button down column $2 still shows the pointer over it"
}

# stored GROUP KEY VALUE: whether the settings file holds that value.
stored() { [ "$(ini_get "$1" "$2")" = "$3" ]; }

# bands WIN X COLOUR: "start end" of each run of that colour down the window's column X.
bands() {
  import -window "$1" "$E2E_DIR/bands.png"
  convert "$E2E_DIR/bands.png" -crop "1x+$2+0" -depth 8 txt:- |
    awk -v c="$3" '/^0,/ { split($1, p, "[,:]"); y = p[2]; hit = index($0, c) > 0
                           if (hit && start == "") start = y
                           if (!hit && start != "") { print start, y - 1; start = "" } }
                   END { if (start != "") print start, y }'
}

# edges_in_view WIN X COUNT: whether COUNT buttons down column X show the upper and the lower edge
# of their grey border, the lowest one above the window's last row; the edges found are in $found.
edges_in_view() {
  local height
  found=$(bands "$1" "$2" "#A9A9A9")
  height=$(geometry "$1" | cut -d' ' -f4)
  [ "$(grep -c . <<< "$found")" -eq $(($3 * 2)) ] && [ "$(tail -n 1 <<< "$found" | cut -d' ' -f2)" -lt $((height - 1)) ]
}

# whole_buttons WIN X COUNT WHAT: COUNT buttons down column X, each with the upper and the lower
# edge of its grey border in view (text inside a button breaks its fill, never its border), with
# no button hovered (a hovered one's border takes another colour). A window that has just been
# brought onto the screen at another size draws its content anew a moment later.
whole_buttons() {
  point_away "$1" "$2"
  wait_for 5 edges_in_view "$1" "$2" "$3" && return 0
  [ "$(grep -c . <<< "$found")" -eq $(($3 * 2)) ] ||
    fail "$size: $4: $(grep -c . <<< "$found") edges of buttons in view, not $(($3 * 2)) ($(tr '\n' ' ' <<< "$found"))"
  fail "$size: $4: the lowest button is cut off ($(tr '\n' ' ' <<< "$found"))"
}

# button_middle WIN X N: the y of the middle of the Nth button down column X, between its edges.
button_middle() {
  bands "$1" "$2" "#A9A9A9" | awk -v n="$3" 'NR == 2 * n - 1 { top = $2 } NR == 2 * n { print int((top + $1) / 2) }'
}

for size in 320x240 480x320; do
  screen_w=${size%x*}
  screen_h=${size#*x}
  mkdir -p "$E2E_DIR/x-$size"
  TAVREL_SCREEN_SIZE=$size start_x_server "$E2E_DIR/x-$size" --window-manager
  rm -f "$INI"
  start_clock
  main=$(wait_window_pid "$APP_PID" 5)
  on_screen "$main" "the main window"
  main_w=$(geometry "$main" | cut -d' ' -f3)
  whole_buttons "$main" $((main_w / 2)) 2 "the main window (Settings, Display Alert)"
  [ -n "$(bands "$main" $((main_w / 2)) "#FE5602")" ] || fail "$size: no Activate Timer button in view"
  screenshot "small-screen-$size-main" > /dev/null

  click_window "$main" $((main_w / 2)) "$(button_middle "$main" $((main_w / 2)) 2)"
  alert=$(wait_window "Time to ID!" 5) || fail "$size: Display Alert opened no alert"
  on_screen "$alert" "the alert window"
  click_window "$alert" 20 20
  wait_window_gone "Time to ID!" 5 || fail "$size: the alert window did not close on a click"

  click_window "$main" $((main_w / 2)) "$(button_middle "$main" $((main_w / 2)) 1)"
  settings=$(wait_window "Settings Menu" 5) || fail "$size: Settings opened no settings window"
  on_screen "$settings" "the settings window"
  settings_w=$(geometry "$settings" | cut -d' ' -f3)
  whole_buttons "$settings" $((settings_w / 4)) 5 "the settings window's left column"
  whole_buttons "$settings" $((settings_w * 3 / 4)) 5 "the settings window's right column"
  screenshot "small-screen-$size-settings" > /dev/null
  on_screen "$settings" "the settings window, a moment later"
  # The fourth button of the right column (Auto / Manual) works.
  click_window "$settings" $((settings_w * 3 / 4)) "$(button_middle "$settings" $((settings_w * 3 / 4)) 4)"
  wait_for 3 stored MainWindow autoCloseEnabled false ||
    fail "$size: Auto / Manual, low in the settings window, did not work"
  # So does the lowest (the count's drop-down, found with no button hovered: a hovered button's
  # border takes another colour). The click gives it the focus and opens its list (where the
  # window is small, the list may open over the pointer); Escape closes it, Home and Down choose
  # "From Start".
  point_away "$settings" $((settings_w * 3 / 4))
  click_window "$settings" $((settings_w * 3 / 4)) "$(button_middle "$settings" $((settings_w * 3 / 4)) 5)"
  xdotool key --delay 100 Escape Home Down
  wait_for 3 stored MainWindow alertMode FromStart ||
    fail "$size: the lowest button of the settings window did not work"
  stop_clock
  servers_stop
  server_pids=()
  pass "$size: the main, alert and settings windows lie on the screen with every button in view, and they work"
done
