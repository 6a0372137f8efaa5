#!/usr/bin/env bash
# Where the settings go: beside the executable while that place is writable, otherwise the
# per-user configuration directory, so an installed clock keeps what the user set.
source "$(dirname "$0")/lib.sh" "$1"

# The clock in a directory its user cannot write, as after an install into /usr/bin.
chmod 755 "$E2E_DIR"
install_dir=$E2E_DIR/usr/bin
mkdir -p "$install_dir" "$E2E_DIR/home"
cp "$E2E_BIN/Tavrel" "$install_dir/Tavrel"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # Permissions do not bind root: run the clock as an ordinary user.
  chown -R nobody "$E2E_DIR/home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod 555 "$install_dir"
fi
user_ini=$E2E_DIR/home/.config/Tavrel/Tavrel/Selvane.ini

run_installed() {
  env -u XDG_CONFIG_HOME HOME="$E2E_DIR/home" XDG_RUNTIME_DIR= "${as_user[@]}" \
    "$install_dir/Tavrel" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
  wait_window_pid "$APP_PID" 15 > /dev/null || fail "the installed clock's window did not appear"
}

# The clock runs as another user, who cannot reach the test's buses: the timer is armed from the
# keyboard, where "Activate Timer" has the focus as the window opens.
run_installed
win=$(wait_window_pid "$APP_PID" 5)
xdotool windowactivate --sync "$win" key space
armed() { grep -q '^timerActive=true$' "$user_ini" 2> /dev/null; }
wait_for 5 armed || fail "the armed timer was not written to $user_ini"
close_main_window
[ -f "$install_dir/Selvane.ini" ] && fail "a settings file appeared in the read-only program directory"
[ -f "$user_ini" ] || fail "no settings file in the per-user directory ($user_ini)"
grep -q '^timerActive=true$' "$user_ini" || fail "the armed timer was not kept: $(cat "$user_ini")"
pass "an installed clock keeps its settings in $(sed "s|$E2E_DIR/home|~|" <<< "$user_ini")"

# The next start reads them back: the timer is still armed, and closing does not reset it.
run_installed
# Armed, "Activate Timer" is filled green.
armed_shown() { [ -n "$(button_y "$win" 1 '#00B200')" ]; }
win=$(wait_window_pid "$APP_PID" 5)
wait_for 5 armed_shown || fail "the clock started again does not show the timer armed"
close_main_window
grep -q '^timerActive=true$' "$user_ini" || fail "the setting was lost on the next start: $(cat "$user_ini")"
grep -q "TypeError\|Error" "$E2E_DIR/app.log" && fail "errors while running: $(cat "$E2E_DIR/app.log")"
pass "the next start keeps the armed timer, and closing the window ends the clock cleanly"
