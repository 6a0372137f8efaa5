#!/usr/bin/env bash
# A settings file beside the executable that its user cannot replace (the file read-only, or the
# directory read-only) is still read: the clock shows its values, and changes are kept in the
# per-user file, which starts as a copy of it. Run as an ordinary user, since permissions do not
# bind root.
source "$(dirname "$0")/lib.sh" "$1"
AS_USER=$(dirname "$0")/../as_user.sh

# ini_value FILE GROUP KEY
ini_value() {
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { in_group = ($0 == group); next }
    in_group { i = index($0, "="); if (i && substr($0, 1, i - 1) == key) { print substr($0, i + 1); exit } }
  ' "$1"
}

# wait_value FILE GROUP KEY VALUE
value_stored() { [ -f "$1" ] && [ "$(ini_value "$@")" = "$4" ]; }
wait_value() { wait_for 5 value_stored "$@"; }

# titled_window TITLE SECONDS: the id of the clock's visible window of that title. Windows are
# found by class: the main window has no title of its own, so its name (the application's) is in
# _NET_WM_NAME only and WM_NAME, which xdotool's title search reads, is empty; and the clock runs
# under another process id than the one started here.
window_titled() {
  local id
  for id in $(xdotool search --onlyvisible --class Tavrel 2> /dev/null || true); do
    [ "$(xdotool getwindowname "$id" 2> /dev/null)" = "$1" ] && { FOUND=$id; return 0; }
  done
  return 1
}
titled_window() { wait_for "$2" window_titled "$1" && echo "$FOUND"; }

chmod 755 "$E2E_DIR"
for layout in read-only-file read-only-directory; do
  place=$E2E_DIR/$layout
  program_dir=$place/bin
  home=$place/home
  mkdir -p "$program_dir" "$home"
  cp "$E2E_BIN/Tavrel" "$program_dir/Tavrel"
  printf '[MainWindow]\nuse24HourClock=true\ntimerMinutes=15\n\n[Sound]\nVolume=40\n' > "$program_dir/Selvane.ini"
  cp "$program_dir/Selvane.ini" "$place/original.ini"
  # The user owns the directory and the file, so only their modes stand in the way.
  [ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$program_dir" "$home"
  case $layout in
    read-only-file) chmod 444 "$program_dir/Selvane.ini" ;;
    read-only-directory) chmod 644 "$program_dir/Selvane.ini"; chmod 555 "$program_dir" ;;
  esac
  user_ini=$home/.config/Tavrel/Tavrel/Selvane.ini

  set_clock "2026-12-18 14:30:05"
  bash "$AS_USER" env HOME="$home" LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 "$program_dir/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
  main=$(titled_window Tavrel 15) || fail "$layout: the clock's window did not appear"
  shows_24_hours() { grep -q '14:3[01]:[0-9][0-9]' <<< "$1" && ! grep -q 'PM' <<< "$1"; }
  reads_24_hours() { text=$(ocr_window "$main"); shows_24_hours "$text"; }
  wait_for 5 reads_24_hours || fail "$layout: the stored 24-hour clock is not shown; the window reads: $text"

  # The clock runs as another user, who cannot reach the test's buses: "Settings" is the first
  # blue button, and the interval is clicked where its label is shown.
  y=$(wait_button_y "$main" 1 || true)
  [ -n "$y" ] || fail "$layout: no Settings button in the main window"
  click_window "$main" 200 "$y"
  settings=$(titled_window "Settings Menu" 5) || fail "$layout: no settings window"
  shows_stored() { grep -q 'Interval: 15 Min' <<< "$1" && grep -q '24 Hour' <<< "$1"; }
  reads_stored() { text=$(ocr_window "$settings"); shows_stored "$text"; }
  wait_for 5 reads_stored || fail "$layout: the settings window does not show the stored values; it reads: $text"
  pass "$layout: the stored 24-hour clock and 15-minute interval are shown"

  click_text "$settings" "Interval: 15 Min" # 15 -> 20
  wait_value "$user_ini" MainWindow timerMinutes 20 ||
    fail "$layout: the change is not in the per-user file ($(cat "$user_ini" 2> /dev/null || echo none))"
  stop_clock
  [ "$(ini_value "$user_ini" Sound Volume)" = 40 ] && [ "$(ini_value "$user_ini" MainWindow use24HourClock)" = true ] ||
    fail "$layout: the per-user file did not start as a copy of the stored values: $(cat "$user_ini")"
  cmp -s "$program_dir/Selvane.ini" "$place/original.ini" || fail "$layout: the file beside the executable changed"
  pass "$layout: the change went to the per-user file, which kept the stored values"
done
! grep -Eq "TypeError|Error:" "$E2E_DIR/app.log" || fail "errors while running: $(cat "$E2E_DIR/app.log")"
