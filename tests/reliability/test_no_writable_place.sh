#!/usr/bin/env bash
# Neither the program's directory nor the per-user one can be written: the clock runs, what the
# user sets holds for the run (an armed timer alerts), the settings window says that changes cannot
# be saved, nothing is written and nothing crashes.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

chmod 755 "$E2E_DIR"
program_dir=$E2E_DIR/opt/bin
home=$E2E_DIR/home
mkdir -p "$program_dir" "$home"
cp "$E2E_BIN/Tavrel" "$program_dir/Tavrel"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # Permissions do not bind root: the clock runs as an ordinary user, who owns neither directory.
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod 555 "$program_dir" "$home"
fi

set_clock "2026-12-18 10:59:40"
touch "$E2E_DIR/started"
"${as_user[@]}" env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR= LD_PRELOAD="$FAKETIME_LIB" \
  FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
  "$program_dir/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
APP_PID=$!
win=$(wait_window_pid "$APP_PID" 15) || fail "the clock's window did not appear"
# Armed for the hour, held only in memory. The clock runs as another user, who cannot reach the
# test's buses: armed from the keyboard, seen armed by the button's colour.
arm_by_keyboard "$win"
wait_for 3 armed_shown "$win" || fail "the timer does not show armed"
alert_at "2026-12-18 11:00:00"
pass "the timer armed in an unwritable place alerts at 11:00:00 (${ALERT_DELAY}s after)"
dismiss
told "$(settings_text nowhere-writable)" "home/.config/Tavrel/Tavrel/Selvane.ini"
pass "the settings window says that changes cannot be saved, and names the per-user file it tried"
alive "after the alert"
end_clock "no writable place"
written=$(find "$program_dir" "$home" -newer "$E2E_DIR/started" -o -name Selvane.ini | head -n 5)
[ -z "$written" ] || fail "something was written: $written"
! grep -Eq "TypeError|Error:" "$E2E_DIR/app.log" || fail "errors while running: $(cat "$E2E_DIR/app.log")"
pass "no settings file anywhere, and SIGTERM ends the clock cleanly"
