#!/usr/bin/env bash
# Settings files that cannot take a change: on a full disk, behind a link into a missing folder,
# and one far larger than any the clock writes (one 50 MB line). The settings window says that
# changes cannot be saved and where, what the user sets holds for the run, and the file is left
# byte for byte as it was; the oversized file is not read and the settings go to the per-user file,
# which the settings window says.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"
use_accessibility_tree

export XDG_CONFIG_HOME=$E2E_DIR/config

disk=
unsaved_cleanup() {
  stop_clock
  [ -n "$disk" ] && umount "$disk" 2>/dev/null
  e2e_cleanup
}
trap unsaved_cleanup EXIT

# --- A full disk: the program's folder, the settings file in it, no room left. ---------------
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=8m tmpfs "$E2E_BIN" 2>/dev/null; then
  disk=$E2E_BIN
  cp "$E2E_EXE" "$E2E_BIN/Tavrel"
  write_ini << 'INI'
[MainWindow]
timerActive=false
timerMinutes=15
use24HourClock=true
INI
  cp "$INI" "$E2E_DIR/ini-before"
  dd if=/dev/zero of="$E2E_BIN/filler" bs=64k 2>/dev/null || true
  set_clock "2026-12-18 10:14:40"
  start_clock
  win=$(wait_window_pid "$APP_PID" 5)
  arm_by_keyboard "$win"
  wait_control activate checked 3
  told "$(settings_text full-disk)" "/bin/Selvane.ini"
  alert_at "2026-12-18 10:15:00"
  dismiss
  end_clock "full disk"
  cmp -s "$INI" "$E2E_DIR/ini-before" || fail "full disk: the settings file changed: $(cat "$INI")"
  pass "full disk: the settings window says changes cannot be saved, the armed timer holds for the run (10:15 alerted), the file is unchanged"
  umount "$disk"
  disk=
  cp "$E2E_EXE" "$E2E_BIN/Tavrel"
else
  echo "skipped the full disk: no tmpfs can be mounted here"
fi

# --- A settings file that is a link into a folder that does not exist. ----------------------
rm -f "$INI"
ln -s "$E2E_DIR/unplugged/Selvane.ini" "$INI"
set_clock "2026-12-18 10:59:40"
start_clock
arm_by_keyboard "$(wait_window_pid "$APP_PID" 5)"
wait_control activate checked 3
told "$(settings_text dangling-link)" "unplugged/Selvane.ini"
alert_at "2026-12-18 11:00:00" # no file: every hour only
dismiss
end_clock "dangling link"
[ -L "$INI" ] && [ ! -e "$E2E_DIR/unplugged" ] || fail "dangling link: the link or its missing folder changed"
pass "a link into a missing folder: the settings window says changes cannot be saved and names the link's target; the armed timer holds for the run"

# --- One line of 50 MB beside the executable. ---------------------------------------------
rm -f "$INI"
{ printf '[MainWindow]\ntimerMinutes=15\njunk='; head -c 50000000 /dev/zero | tr '\0' x; echo; } > "$INI"
sum_before=$(sha1sum < "$INI")
set_clock "2026-12-18 10:20:30"
start_clock
win=$(wait_window_pid "$APP_PID" 5)
arm_by_keyboard "$win"
wait_control activate checked 3
grep -q "larger than" "$E2E_DIR/app.log" || fail "50 MB line: nothing in the log about the oversized file"
user_ini=$XDG_CONFIG_HOME/Tavrel/Tavrel/Selvane.ini
armed_in_user_file() { grep -q '^timerActive=true$' "$user_ini" 2> /dev/null; }
wait_for 2 armed_in_user_file ||
  fail "50 MB line: the armed timer did not reach the per-user file: $(head -c 300 "$user_ini" 2>&1)"
[ "$(stat -c %s "$user_ini")" -lt 10000 ] || fail "50 MB line: the per-user file is a copy of the oversized one"
text=$(settings_text oversized)
grep -qi "cannot be saved" <<< "$text" && fail "50 MB line: the per-user file is writable, yet the window says: $text"
grep -qiE "not +read" <<< "$text" && grep -qiE "instead" <<< "$text" ||
  fail "50 MB line: the settings window does not say that the file is not read, and where the settings go instead: $text"
alive "50 MB line"
end_clock "50 MB line"
[ "$(sha1sum < "$INI")" = "$sum_before" ] || fail "50 MB line: the oversized file was rewritten"
pass "a settings file of one 50 MB line: logged and said in the settings window, left as it is, and the settings go to the per-user file"
