#!/usr/bin/env bash
# Shared helpers of the end-to-end tests: a private copy of the clock with its own settings file,
# its wall clock moved by libfaketime, recordings of the test sink, and windows found by title.
# Source it as: source "$(dirname "$0")/lib.sh" "$1"   ($1 is the Tavrel executable).
# Each test that sources it gets servers of its own, so tests run side by side: an X server with
# a window manager, a D-Bus session bus (unless it already runs under one of its own, see a11y.sh),
# a PulseAudio server with the null sink TAVREL_TEST_SINK, and its own runtime, home and temporary
# directories; all of them end, and their files go, when the test ends, however it ends. A test
# that brings its own display and sound server (the desktop tests) sets TAVREL_E2E_SERVERS=given
# first, and DISPLAY and PULSE_SERVER are then the ones it gives.
set -euo pipefail

E2E_EXE=$(readlink -f "$1")
# In the test suite, the tests keep their folders in the run's directory, and mark the programs
# they start with its name, where its last check (tests/leftovers.sh) looks for what they left.
# (Paths stay short: the settings window shows the settings file's path, which tests read.)
TAVREL_TEST_TMP=${TAVREL_TEST_TMP:-${TAVREL_TEST_TMP_DEFAULT:-}}
if [ -n "$TAVREL_TEST_TMP" ]; then
  export TAVREL_TEST_TMP
  export TAVREL_SUITE=${TAVREL_TEST_TMP##*/}
  E2E_DIR=$(mktemp -d "$TAVREL_TEST_TMP/e2e.XXXXXX")
else
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-e2e.XXXXXX")
fi
E2E_BIN=$E2E_DIR/bin
INI=$E2E_BIN/Selvane.ini
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$E2E_EXE")/e2e-artifacts}
mkdir -p "$E2E_BIN" "$E2E_ARTIFACTS"
cp "$E2E_EXE" "$E2E_BIN/Tavrel"
APP_PID=
REC_PID=
REC_FILE=
REC_START=
E2E_SERVER_PIDS=()
E2E_SERVER_DISPLAYS=()

# e2e_cleanup's own part: the servers of start_e2e_servers, after any the test started itself.
e2e_stop_servers() {
  if declare -F servers_stop > /dev/null; then
    servers_stop
    server_pids=("${E2E_SERVER_PIDS[@]}")
    server_displays=("${E2E_SERVER_DISPLAYS[@]}")
    servers_stop
  fi
  E2E_SERVER_PIDS=()
  E2E_SERVER_DISPLAYS=()
}

# start_e2e_servers: the test's own servers and directories (see above). Those a test starts
# later with scripts/servers.sh (another screen size, a sound server it stops) come on top and
# are its own to stop; the ones here stay out of its server_pids.
start_e2e_servers() {
  source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/servers.sh"
  local run=$E2E_DIR/own-servers
  mkdir -m 700 "$run" "$E2E_DIR/own-runtime" "$E2E_DIR/own-home"
  # Open to all, as /tmp is: some tests run the clock as another user.
  mkdir -m 1777 "$E2E_DIR/tmp"
  export XDG_RUNTIME_DIR=$E2E_DIR/own-runtime HOME=$E2E_DIR/own-home TMPDIR=$E2E_DIR/tmp
  export XDG_CONFIG_HOME=$HOME/.config
  if [ -z "${TAVREL_A11Y_SESSION:-}" ]; then start_session_bus "$run" || exit 1; fi
  start_x_server "$run" --window-manager || exit 1
  start_sound_server "$run" || exit 1
  E2E_SERVER_PIDS=("${server_pids[@]}")
  E2E_SERVER_DISPLAYS=("${server_displays[@]}")
  server_pids=()
  server_displays=()
}

# wait_for comes with the servers' helpers.
declare -F wait_for > /dev/null || source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/servers.sh"

# tesseract recognises on as many OpenMP threads as there are cores, which wait for each other by
# spinning: with tests side by side, each reading then took minutes and starved everything else
# (a load of over 100 on 15 cores). One thread each reads as quickly and adds up.
export OMP_THREAD_LIMIT=1

FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep -m1 '/libfaketime\.so\.1$' || true)
[ -n "$FAKETIME_LIB" ] || { echo "libfaketime is not installed"; exit 1; }
FAKETIME_FILE=$E2E_DIR/faketime
echo "+0" > "$FAKETIME_FILE"

e2e_cleanup() {
  stop_recording
  stop_clock
  # The screen reader's programs (a11y.sh) go before the display and buses they use.
  if declare -F a11y_cleanup > /dev/null; then a11y_cleanup; fi
  e2e_stop_servers
  if [ -z "${KEEP_E2E:-}" ]; then rm -rf "$E2E_DIR"; else echo "kept $E2E_DIR"; fi
}
trap e2e_cleanup EXIT

if [ "${TAVREL_E2E_SERVERS:-}" = given ]; then
  : "${DISPLAY:?the test gives no X display}"
  : "${PULSE_SERVER:?the test gives no PulseAudio server}"
  TAVREL_TEST_SINK=${TAVREL_TEST_SINK:-tavrel_null}
else
  start_e2e_servers
fi

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$E2E_DIR/app.log" ]; then echo "--- clock's output:" >&2; tail -n 20 "$E2E_DIR/app.log" >&2; fi
  screenshot "failure-$(basename "$0" .sh)" > /dev/null 2>&1 || true
  exit 1
}
pass() { echo "ok: $*"; }

# Real time now, in seconds with nanoseconds.
now() { date +%s.%N; }

# write_ini < text: the settings file next to the private executable.
write_ini() { cat > "$INI"; }

# ini_get GROUP KEY: the value as stored in the settings file, empty when absent.
ini_get() {
  [ -f "$INI" ] || return 0
  awk -v group="[$1]" -v key="$2" '
    /^\[/ { in_group = ($0 == group); next }
    in_group { i = index($0, "="); if (i && substr($0, 1, i - 1) == key) { print substr($0, i + 1); exit } }
  ' "$INI"
}

# set_clock "YYYY-MM-DD hh:mm:ss[.fff]": from now on the clock's wall time runs from that instant
# (also while it runs; monotonic time is never faked, so timers and playback are undisturbed).
set_clock() {
  local target
  target=$(date -d "$1" +%s.%N)
  echo "+$(echo "$target - $(now)" | bc)" | sed 's/^+-/-/' > "$FAKETIME_FILE.new"
  mv "$FAKETIME_FILE.new" "$FAKETIME_FILE"
}

# fake_epoch "YYYY-MM-DD hh:mm:ss": the instant as seconds since the epoch (in the test's TZ).
fake_epoch() { date -d "$1" +%s; }

# start_clock [arguments...]: starts the private clock under libfaketime; output goes to app.log.
start_clock() {
  LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$FAKETIME_FILE FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$E2E_BIN/Tavrel" "$@" >> "$E2E_DIR/app.log" 2>&1 &
  APP_PID=$!
  wait_window_pid "$APP_PID" 15 > /dev/null ||
    fail "the clock's window did not appear ($(clock_state))"
}

# clock_state: whether the clock still runs, or how it ended.
clock_state() {
  if kill -0 "$APP_PID" 2>/dev/null; then echo "it is running"; return; fi
  local rc=0
  wait "$APP_PID" 2>/dev/null || rc=$?
  echo "it ended with exit code $rc"
}

# stop_clock: ends the clock the way a session logout does and waits for it.
stop_clock() {
  [ -n "$APP_PID" ] || return 0
  kill -TERM "$APP_PID" 2>/dev/null || true
  wait_for 5 process_gone "$APP_PID" || kill -KILL "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
}

# close_main_window: closes the clock's main window through the window manager (the clock then
# quits on its own, as when the user closes it) and waits for the process to end.
close_main_window() {
  local win
  win=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Tavrel$' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && wmctrl -i -c "$win" 2>/dev/null || true
  wait_for 10 process_gone "$APP_PID" || fail "the clock did not quit when its window was closed ($win; $(wmctrl -l))"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
}

# wait_window_pid PID SECONDS: prints the id of the process's main window once it is mapped.
# (xdotool search matches any of its conditions unless told --all.)
window_of_pid() {
  FOUND=$(xdotool search --all --onlyvisible --pid "$1" --name '^Tavrel$' 2>/dev/null | head -n 1 || true)
  [ -n "$FOUND" ]
}
wait_window_pid() { wait_for "$2" window_of_pid "$1" && echo "$FOUND"; }

# find_window TITLE: ids of the visible windows with exactly that title.
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# geometry WIN: x y width height of the window's content, as the X server has it.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                           /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# wait_window TITLE SECONDS: prints the id once such a window is visible; fails the wait otherwise.
window_shown() { FOUND=$(find_window "$1" | head -n 1); [ -n "$FOUND" ]; }
wait_window() { wait_for "$2" window_shown "$1" && echo "$FOUND"; }

# wait_window_gone TITLE SECONDS
window_gone() { [ -z "$(find_window "$1")" ]; }
wait_window_gone() { wait_for "$2" window_gone "$1"; }

# click_window ID X Y: a left click at that point of the window.
click_window() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# start_recording: records the test sink's monitor to a new REC_FILE; returns once it records.
start_recording() {
  REC_FILE=$E2E_DIR/rec-$(date +%s%N).wav
  parecord --latency-msec=20 --device="$TAVREL_TEST_SINK.monitor" --file-format=wav \
    --rate=44100 --channels=1 "$REC_FILE" &
  REC_PID=$!
  # A new stream delivers its first samples a moment after it is made (here up to about 2 s),
  # and what plays before that is not in the file: the recording runs once they are written.
  local ok=0
  wait_for 15 recording_runs && ok=1
  kill -0 "$REC_PID" 2> /dev/null || fail "the recording of $TAVREL_TEST_SINK.monitor ended at once"
  [ $ok = 1 ] && return 0
  fail "the recording of $TAVREL_TEST_SINK.monitor got no samples within 15 s"
}

# recording_runs: samples are in the recording's file, or its recorder has ended.
recording_runs() { [ "$(stat -c %s "$REC_FILE" 2> /dev/null || echo 0)" -gt 44 ] || ! kill -0 "$REC_PID" 2> /dev/null; }

# stop_recording: ends the recording; REC_FILE stays. A new stream may take a moment to deliver
# its first samples, but the last ones arrive at once, so REC_START, the real instant of the
# file's first sample, is reckoned back from the end.
stop_recording() {
  [ -n "$REC_PID" ] || return 0
  local stopped
  stopped=$(now)
  kill -INT "$REC_PID" 2>/dev/null || true
  wait "$REC_PID" 2>/dev/null || true
  REC_PID=
  REC_START=$(echo "$stopped - $(soxi -D "$REC_FILE")" | bc)
}

# rms_between FROM TO: RMS amplitude of the recording between two offsets (seconds from its start).
rms_between() {
  sox "$REC_FILE" -n trim "$1" "=$2" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}

# onset_after FROM: seconds from the recording's start to the first 10 ms block after FROM that
# is clearly not silent; empty when there is none.
onset_after() {
  { sox "$REC_FILE" -t raw -e signed -b 16 -c 1 -r 44100 - trim "$1" 2>/dev/null |
      od -An -v -td2 -w882 |
      awk -v from="$1" '{ s = 0; for (i = 1; i <= NF; i++) s += $i * $i;
                          if (NF && sqrt(s / NF) > 300) { printf "%.3f\n", from + (NR - 1) * 0.01; exit } }'
  } || true
}

# is_silent FROM TO / is_sounding FROM TO
is_silent() { awk -v r="$(rms_between "$1" "$2")" 'BEGIN { exit !(r < 0.003) }'; }
is_sounding() { awk -v r="$(rms_between "$1" "$2")" 'BEGIN { exit !(r > 0.01) }'; }

# rec_offset REAL_EPOCH: the recording offset of a real instant.
rec_offset() { echo "$1 - $REC_START" | bc; }

# sounding_until FROM REAL_EPOCH: a sound played from the recording offset FROM until shortly
# before the real instant. silent_after REAL_EPOCH: nothing sounded in the second that begins half a
# second after it. Together: a sound that stopped then.
sounding_until() { is_sounding "$1" "$(echo "$(rec_offset "$2") - 0.3" | bc)"; }
silent_after() { is_silent "$(echo "$(rec_offset "$1") + 0.5" | bc)" "$(echo "$(rec_offset "$1") + 1.4" | bc)"; }

# text_at WINDOW TEXT: the middle of the first place where the window shows TEXT (one word, or
# words in a row on one line), as "X Y" in the window's coordinates, read from a screenshot with
# tesseract's word boxes; fails when it is not shown. Where a control sits differs between Qt
# versions and styles; its label is what a user looks for. Light text on dark and dark text on
# coloured buttons read best made black and white in different ways (and scaled up 2x), so each
# way is tried in turn; grey text on light grey and white (Qt 6.11's file dialog) only with a high
# threshold.
text_at() {
  import -window "$1" "$E2E_DIR/text-at.png"
  local way
  for way in "-negate -threshold 60% 11" "-threshold 30% 11" "-threshold 30% 3" "-threshold 40% 3" \
             "-negate -threshold 70% 11" "-threshold 25% 11" "-threshold 20% 3" "-threshold 70% 11"; do
    # shellcheck disable=SC2086 # the way's options
    convert "$E2E_DIR/text-at.png" -colorspace gray ${way% *} -resize 200% "$E2E_DIR/text-at-2x.png"
    tesseract "$E2E_DIR/text-at-2x.png" - -l eng --psm "${way##* }" tsv 2> /dev/null |
      awk -F '\t' -v want="$2" '
        # Words are compared without spaces and marks: tesseract may split a word ("Activa te")
        # or read a focus ring beside it as a quote or a bracket.
        function bare(text) { gsub(/[^A-Za-z0-9:]/, "", text); return text }
        BEGIN { target = bare(want) }
        NR == 1 || $12 == "" { next }
        { line = $3 "." $4 "." $5
          if (line != last) { count = 0; last = line }
          word[count] = bare($12); left[count] = $7; top[count] = $8; right[count] = $7 + $9; bottom[count] = $8 + $10
          count++
          if (done) next
          text = ""
          for (k = 1; k <= 6 && k <= count; k++) {
            text = word[count - k] text
            if (text != target) continue
            x0 = left[count - k]; x1 = right[count - 1]; y0 = top[count - k]; y1 = bottom[count - k]
            for (i = count - k; i < count; i++) { if (top[i] < y0) y0 = top[i]; if (bottom[i] > y1) y1 = bottom[i] }
            printf "%d %d\n", (x0 + x1) / 4, (y0 + y1) / 4; done = 1; break
          } }
        END { exit !done }' && return 0
  done
  return 1
}

# wait_text_at WINDOW TEXT: text_at, once the window shows the text (up to 5 s).
text_found() { FOUND=$(text_at "$1" "$2"); }
wait_text_at() { wait_for 5 text_found "$1" "$2" && echo "$FOUND"; }

# click_text WINDOW TEXT: a left click on the text the window shows; fails the test if it is not
# shown.
click_text() {
  local place
  place=$(wait_text_at "$1" "$2") || fail "\"$2\" is not shown in window $1"
  # shellcheck disable=SC2086 # "X Y"
  click_window "$1" $place
}

# screenshot NAME: saves the screen to the artifacts directory and prints the path.
screenshot() {
  local file=$E2E_ARTIFACTS/$1.png
  import -window root "$file"
  echo "$file"
}

# button_y WINDOW N [COLOUR]: the middle of the Nth button of that fill colour (default the blue
# #4490ED) down the window's centre line; in the main window "Settings" is the first blue one,
# "Display Alert" the second, and "Activate Timer" the one filled #FE5602 (#00B200 while armed).
button_y() {
  local shot=$E2E_DIR/buttons.png width
  import -window "$1" "$shot"
  width=$(identify -format %w "$shot")
  convert "$shot" -crop "1x+$((width / 2))+0" -depth 8 txt:- |
    awk -v n="$2" -v colour="${3:-#4490ED}" '/^0,/ && !done { split($1, p, "[,:]"); y = p[2]; hit = index($0, colour) > 0
                                    if (hit && start == "") start = y
                                    if (!hit && start != "") { if (++count == n) { print int((start + y) / 2); done = 1 }
                                                               start = "" } }'
}

# ocr_window ID: the text a window shows, read from a screenshot of it: two readings, one after
# the other. The screenshot made black and white and then scaled reads light type on dark and
# grey type best; scaled first, small type keeps the shapes of its letters (made black and white
# first, a word of the settings window's red message beside a random folder name was misread now
# and then: "home" as "hame" or "home;").
ocr_window() {
  import -window "$1" "$E2E_DIR/ocr-window.png"
  convert "$E2E_DIR/ocr-window.png" -colorspace gray -negate -threshold 60% -resize 200% "$E2E_DIR/ocr.png"
  tesseract "$E2E_DIR/ocr.png" - -l eng 2> /dev/null
  convert "$E2E_DIR/ocr-window.png" -resize 300% -colorspace gray -negate -threshold 60% "$E2E_DIR/ocr.png"
  tesseract "$E2E_DIR/ocr.png" - -l eng 2> /dev/null
}

# wait_button_y WINDOW N: button_y, once the window has drawn its buttons (up to 5 s).
button_drawn() { FOUND=$(button_y "$1" "$2"); [ -n "$FOUND" ]; }
wait_button_y() { wait_for 5 button_drawn "$1" "$2" && echo "$FOUND"; }

# The clock's controls as its accessibility tree has them: window, role and name, the name a
# shell pattern where it carries the control's value or follows the state its text shows
# ("Visual Active"/"Visual Muted", "UTC"/"Local Time", "Manual"/"Auto", "Activate Timer"/"Timer
# Active"). Tests name a control only by its key here.
declare -A CONTROL=(
  [activate]="Tavrel|check box|*Timer*"
  [settings]="Tavrel|push button|Settings"
  [display_alert]="Tavrel|push button|Display Alert"
  [identified]="Tavrel|push button|Identified"
  [sound]="Settings Menu|combo box|Alert Sound: *"
  [custom_sound]="Settings Menu|list item|Custom WAV..."
  [test_sound]="Settings Menu|push button|Test Sound"
  [volume]="Settings Menu|slider|Audio Volume Control"
  [visual]="Settings Menu|push button|Visual *"
  [audio]="Settings Menu|push button|Audio *"
  [clock_format]="Settings Menu|push button|[12][24] Hour Format"
  [utc]="Settings Menu|push button|[UL][To]*"
  [interval]="Settings Menu|push button|Interval: *"
  [auto_close]="Settings Menu|push button|[MA][au][nt][uo]*"
  [both_times]="Settings Menu|push button|Show Both Times"
  [count_from]="Settings Menu|combo box|Count: *"
  [rig_address]="Settings Menu|text|Rig address*"
)

# use_accessibility_tree: the accessibility bus of the test's session bus, which the clock then
# speaks to, so that its controls are found by name (control, click_control). Before start_clock.
use_accessibility_tree() {
  declare -F start_a11y_bus > /dev/null || source "$(dirname "${BASH_SOURCE[0]}")/a11y.sh"
  start_a11y_bus
}

# control_found WINDOW ROLE NAME: CONTROL_BOX ("X Y WIDTH HEIGHT" on the screen), CONTROL_STATES
# (comma-separated), CONTROL_NAME and CONTROL_VALUE of the first such control that is shown.
control_found() {
  local line width height
  line=$("${ATSPI[@]}" find "$APP_PID" "$1" "$2" "$3" 2>> "$E2E_DIR/atspi.log") || return 1
  IFS=$'\t' read -r CONTROL_BOX CONTROL_STATES CONTROL_NAME CONTROL_VALUE <<< "$line"
  read -r _ _ width height <<< "$CONTROL_BOX"
  [[ ",$CONTROL_STATES," == *,showing,* ]] && [ "$width" -gt 0 ] && [ "$height" -gt 0 ]
}

# control KEY: control_found for the control of that key, once it is shown (up to 10 s); fails
# the test otherwise.
control() {
  local window role name
  IFS='|' read -r window role name <<< "${CONTROL[$1]:?no control called $1}"
  wait_for 10 control_found "$window" "$role" "$name" ||
    fail "no $role \"$name\" is shown in the window \"$window\"; the tree:
$("${ATSPI[@]}" tree "$APP_PID" 2>&1)"
}

# control_middle KEY: the middle of the control on the screen, as "X Y".
control_middle() {
  local x y width height
  control "$1"
  read -r x y width height <<< "$CONTROL_BOX"
  echo "$((x + width / 2)) $((y + height / 2))"
}

# click_control KEY [CLICK OPTIONS...]: a left click at the middle of the control, as the user
# clicks it (options as xdotool's click takes them: --repeat 2 for a double click). The X server
# moves the pointer before it clicks, in the order asked; (xdotool's --sync would wait up to 15 s
# for a move to a place the pointer is at already.)
click_control() {
  local x y key=$1
  shift
  read -r x y <<< "$(control_middle "$key")"
  xdotool mousemove "$x" "$y" click "$@" 1
}

# wait_shown WINDOW ROLE NAME [SECONDS]: waits until the accessibility tree shows such an object
# (one that is not among the clock's controls, such as a file dialog's entry), with its place
# in CONTROL_BOX; fails the test otherwise.
wait_shown() {
  wait_for "${4:-10}" control_found "$1" "$2" "$3" && return 0
  echo "what the window \"$1\" shows to a screen reader:"
  "${ATSPI[@]}" tree "$APP_PID" 2>&1 | awk -F'\t' -v window="$1" '$1 == window' | head -n 80
  fail "no $2 \"$3\" is shown in the window \"$1\""
}

# control_is KEY STATE: whether the control has that state now ("checked", "focused", ...).
control_is() {
  control "$1"
  [[ ",$CONTROL_STATES," == *",$2,"* ]]
}

# wait_control KEY STATE|!STATE [SECONDS]: waits until the control has (or, with "!", lacks) the
# state; fails the test otherwise.
control_state_matches() {
  if [ "${2:0:1}" = '!' ]; then ! control_is "$1" "${2:1}"; else control_is "$1" "$2"; fi
}
wait_control() {
  wait_for "${3:-10}" control_state_matches "$1" "$2" ||
    fail "the control $1 (\"$CONTROL_NAME\") did not become $2: its states are $CONTROL_STATES"
}

# wait_control_name KEY PATTERN [SECONDS]: waits until the control's name matches the shell
# pattern (a name that carries a value: "Interval: 5 Min"); fails the test otherwise.
control_name_matches() {
  control "$1"
  # shellcheck disable=SC2053 # a pattern
  [[ "$CONTROL_NAME" == $2 ]]
}
wait_control_name() {
  wait_for "${3:-10}" control_name_matches "$1" "$2" ||
    fail "the control $1 is called \"$CONTROL_NAME\", not $2"
}

# wait_ini GROUP KEY VALUE [SECONDS]: waits until the settings file holds that value (the settings
# elements write a moment after a change); fails the test otherwise.
ini_holds() { [ "$(ini_get "$1" "$2")" = "$3" ]; }
ini_has() { [ -n "$(ini_get "$1" "$2")" ]; }
wait_ini() {
  wait_for "${4:-5}" ini_holds "$1" "$2" "$3" ||
    fail "the settings file holds $1/$2=\"$(ini_get "$1" "$2")\", not \"$3\""
}

# last_rms SECONDS: the RMS (in sample units) of the last SECONDS written to the recording so far.
last_rms() {
  tail -c "$(echo "$1 * 88200 / 1" | bc)" "$REC_FILE" | od -An -v -td2 |
    awk '{ for (i = 1; i <= NF; i++) { s += $i * $i; n++ } } END { printf "%d\n", n ? sqrt(s / n) : 0 }'
}

# wait_sound [SECONDS]: waits until the recording running now hears a sound (its last tenth of a
# second clearly not silent). wait_quiet [SECONDS]: until its last half second is silent.
sound_heard() { [ "$(last_rms 0.1)" -gt 300 ]; }
quiet_heard() { [ "$(last_rms 0.5)" -lt 100 ]; }
wait_sound() { wait_for "${1:-5}" sound_heard || fail "no sound was heard within ${1:-5} s"; }
wait_quiet() { wait_for "${1:-5}" quiet_heard || fail "the sound went on for more than ${1:-5} s"; }

# wait_until REAL_EPOCH: returns once that real instant has passed, so that a recording holds
# what sounded until then.
past() { [ "$(echo "$(now) >= $1" | bc)" = 1 ]; }
wait_until() { wait_for "$(echo "($1 - $(now)) / 1 + 2" | bc)" past "$1"; }

# wait_drawn WINDOW: waits until the window's picture holds still (two screenshots in a row the
# same), so that a window still being drawn on a busy machine is not read half-drawn.
drawn_still() {
  import -window "$1" "$E2E_DIR/drawn-now.png" 2> /dev/null || return 1
  local same=1
  [ -f "$E2E_DIR/drawn-before.png" ] &&
    [ "$(compare -metric AE "$E2E_DIR/drawn-before.png" "$E2E_DIR/drawn-now.png" null: 2>&1 | awk '{ print $1 }')" = 0 ] && same=0
  mv "$E2E_DIR/drawn-now.png" "$E2E_DIR/drawn-before.png"
  return $same
}
wait_drawn() {
  rm -f "$E2E_DIR/drawn-before.png"
  wait_for 5 drawn_still "$1" || fail "window $1 did not stop changing within 5 s"
}

# process_gone PID: whether the process has ended.
process_gone() { ! kill -0 "$1" 2> /dev/null; }
