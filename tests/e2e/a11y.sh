#!/usr/bin/env bash
# Shared helpers of the tests that meet the clock as a screen reader user does: the accessibility
# bus of a private session bus, and Orca speaking through speech-dispatcher into a log.
# Source it after lib.sh, from a script that runs under its own session bus (see a11y_session).

ATSPI=("/usr/bin/python3" "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/atspi.py")
A11Y_PIDS=()

# a11y_session "$0" "$@": runs the calling script again under a session bus of its own, unless it
# already runs under one. Call it first thing.
a11y_session() {
  if [ -z "${TAVREL_A11Y_SESSION:-}" ]; then
    export TAVREL_A11Y_SESSION=1
    exec dbus-run-session -- bash "$@"
  fi
}

# Ends what start_a11y_bus and start_orca started; what has not ended 5 s after SIGTERM (Orca may
# not) is killed.
a11y_cleanup() {
  local pid
  for pid in "${A11Y_PIDS[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait_for 5 a11y_ended || true
  for pid in "${A11Y_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null || true; done
  for pid in "${A11Y_PIDS[@]}"; do wait "$pid" 2> /dev/null || true; done
  A11Y_PIDS=()
}

a11y_ended() {
  local pid
  for pid in "${A11Y_PIDS[@]}"; do ! kill -0 "$pid" 2> /dev/null || return 1; done
}

# start_a11y_bus: the accessibility bus and its registry, and Qt told to speak to it.
start_a11y_bus() {
  local launcher
  # The whole list is read: a grep that stops at its first match ends dpkg with SIGPIPE, which
  # pipefail takes as a failure when dpkg had more to write.
  launcher=$(dpkg -L at-spi2-core | awk '/\/at-spi-bus-launcher$/ && !found { print; found = 1 }')
  [ -n "$launcher" ] || fail "at-spi2-core is not installed"
  "$launcher" --launch-immediately > "$E2E_DIR/a11y-bus.log" 2>&1 &
  A11Y_PIDS+=($!)
  wait_for 10 registry_ready || "${ATSPI[@]}" ready || fail "the accessibility registry does not answer"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

registry_ready() { "${ATSPI[@]}" ready 2> /dev/null; }

# start_orca: speech-dispatcher with only its generic module, whose command appends every text it
# is given to SPOKEN (one utterance a line), and Orca with its default settings speaking through
# it. Returns once Orca has said that it is on.
start_orca() {
  SPOKEN=$E2E_DIR/spoken.log
  local conf=$E2E_DIR/speechd
  mkdir -p "$conf/modules" "$E2E_DIR/speechd-log" "$E2E_DIR/orca-home"
  : > "$SPOKEN"
  cat > "$conf/speechd.conf" << CONF
LogLevel 3
LogDir "$E2E_DIR/speechd-log"
AudioOutputMethod "pulse"
AddModule "log" "sd_generic" "log.conf"
DefaultModule log
CONF
  # $DATA is the text, put in single quotes by the module's own quoting of quotes; as it came, in
  # UTF-8, for each language Orca may ask for (Latin-1 where none is named).
  cat > "$conf/modules/log.conf" << CONF
GenericExecuteSynth "echo \'\$DATA\' >> $SPOKEN"
AddVoice "en" "MALE1" "log"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "en-us" "en-us" "utf-8"
GenericLanguage "en-gb" "en-gb" "utf-8"
GenericLanguage "de" "de" "utf-8"
CONF
  speech-dispatcher --run-single --timeout 0 --config-dir "$conf" --communication-method unix_socket \
    --socket-path "$E2E_DIR/speechd.sock" > "$E2E_DIR/speechd.out" 2>&1 &
  A11Y_PIDS+=($!)
  export SPEECHD_ADDRESS=unix_socket:$E2E_DIR/speechd.sock
  wait_for 5 test -S "$E2E_DIR/speechd.sock" || fail "speech-dispatcher did not open its socket: $(tail -n 5 "$E2E_DIR/speechd.out")"
  # Orca looks for other Orcas of this user with pgrep, machine-wide: --replace kills them, also
  # those of test runs beside this one (in other checkouts or in a Debian root), and without it
  # Orca will not start beside them. Orca runs in a session of its own, and its pgrep looks only in
  # its own session, so it meets no Orca but itself.
  local pgrep
  pgrep=$(command -v pgrep) || fail "pgrep is not installed"
  mkdir -p "$E2E_DIR/orca-bin"
  printf '#!/bin/sh\nexec %s --session 0 "$@"\n' "$pgrep" > "$E2E_DIR/orca-bin/pgrep"
  chmod +x "$E2E_DIR/orca-bin/pgrep"
  HOME=$E2E_DIR/orca-home XDG_DATA_HOME=$E2E_DIR/orca-home/.local/share \
    XDG_CONFIG_HOME=$E2E_DIR/orca-home/.config PATH="$E2E_DIR/orca-bin:$PATH" \
    setsid orca --replace --debug-file="$E2E_DIR/orca-debug.txt" > "$E2E_DIR/orca.out" 2>&1 &
  A11Y_PIDS+=($!)
  wait_for 15 grep -q "Screen reader on" "$SPOKEN" && return 0
  fail "Orca did not start: $(tail -n 20 "$E2E_DIR/orca.out") $(tail -n 5 "$E2E_DIR/speechd.out")"
}

# tree: the clock's accessibility tree, once every window asked for is in it (TREE holds it).
# Usage: tree WINDOW_NAME...
tree() {
  wait_for 10 tree_has "$@" && return 0
  fail "the accessibility tree lacks a window of $*: $TREE $(cat "$E2E_DIR/atspi.log")"
}

tree_has() {
  local window
  TREE=$("${ATSPI[@]}" tree "$APP_PID" 2> "$E2E_DIR/atspi.log" || true)
  for window in "$@"; do grep -q -P "^\Q$window\E\tframe\t" <<< "$TREE" || return 1; done
}

# read_line: READ := the main window's line as the accessibility tree has it: its first label
# whose text matches the extended regular expression LINE_START (set by the test); empty when none.
read_line() {
  tree Tavrel
  READ=$(awk -F '\t' -v start="$LINE_START" '$1 == "Tavrel" && $2 == "label" && $3 ~ start { print $3; exit }' <<< "$TREE")
}

reads() {
  read_line
  grep -q -E -x "$1" <<< "$READ"
}

# wait_read PATTERN: waits until the line reads as the extended regular expression PATTERN.
wait_read() {
  wait_for 8 reads "$1" && return 0
  fail "the line reads \"$READ\", not /$1/; the tree:
$TREE"
}
