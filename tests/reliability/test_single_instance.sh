#!/usr/bin/env bash
# One clock per settings file: a second start with the same file brings the running clock's window
# to the front and exits 0, also from a session with another runtime directory; a copy with a file
# of its own runs beside it; after a crash the next start runs despite the lock and socket left
# behind.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

# second_start DIR [RUNTIME_DIR]: starts the executable in DIR (with that XDG_RUNTIME_DIR when
# given) and prints its exit code (fails after 10 s).
second_start() {
  XDG_RUNTIME_DIR=${2:-$XDG_RUNTIME_DIR} "$1/Tavrel" >> "$E2E_DIR/second.log" 2>&1 &
  local pid=$!
  if ! wait_for 10 process_gone "$pid"; then
    kill -KILL "$pid"
    fail "a second start with the same settings file kept running"
  fi
  local rc=0
  wait "$pid" || rc=$?
  echo "$rc"
}

clocks_in() { pgrep -f "^$1/Tavrel" | wc -l; }

set_clock "2026-12-18 10:20:30"
start_clock
first=$(wait_window_pid "$APP_PID" 5)
xdotool windowminimize --sync "$first"
[ -z "$(wait_window_pid "$APP_PID" 1)" ] || fail "the clock's window could not be minimized"
rc=$(second_start "$E2E_BIN")
[ "$rc" -eq 0 ] || fail "the second start exited with $rc"
active_is() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$1" ]; }
wait_for 3 active_is "$first" || true # told below
[ "$(wait_window_pid "$APP_PID" 1)" = "$first" ] || fail "the running clock's window stayed minimized"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ] ||
  fail "the running clock's window was not brought to the front (active: $(xdotool getactivewindow 2>/dev/null))"
[ "$(clocks_in "$E2E_BIN")" -eq 1 ] || fail "$(clocks_in "$E2E_BIN") clocks run with one settings file"
alive "after the second start"
pass "a second start exits 0 and brings the running clock to the front"

# Another session of the same user, with a runtime directory of its own (a second login, su, a
# service): still the same clock of the same file.
other_runtime=$E2E_DIR/runtime-2
mkdir -m 700 "$other_runtime"
rc=$(second_start "$E2E_BIN" "$other_runtime")
[ "$rc" -eq 0 ] || fail "a second start with another XDG_RUNTIME_DIR exited with $rc"
[ "$(clocks_in "$E2E_BIN")" -eq 1 ] ||
  fail "$(clocks_in "$E2E_BIN") clocks run with one settings file and two runtime directories"
alive "after the second start from another runtime directory"
pass "a second start from another XDG_RUNTIME_DIR exits 0 and leaves one clock"

# A portable copy with its own settings file runs beside it.
other=$E2E_DIR/other
mkdir -p "$other"
cp "$E2E_BIN/Tavrel" "$other/Tavrel"
"$other/Tavrel" >> "$E2E_DIR/other.log" 2>&1 &
other_pid=$!
wait_window_pid "$other_pid" 15 > /dev/null || fail "a copy with its own settings file did not start"
alive "beside the copy"
kill -TERM "$other_pid"
wait "$other_pid" || fail "the copy did not end cleanly"
pass "a copy with its own settings file runs beside the first"

# A crash leaves the lock and the socket behind; the next start takes them over.
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
start_clock
alive "after the crash"
rc=$(second_start "$E2E_BIN")
[ "$rc" -eq 0 ] || fail "a second start after the restart exited with $rc"
[ "$(clocks_in "$E2E_BIN")" -eq 1 ] || fail "$(clocks_in "$E2E_BIN") clocks run after the restart"
end_clock "after the crash"
pass "after a crash the next start runs, and is again the only clock of its file"
