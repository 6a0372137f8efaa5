#!/usr/bin/env bash
# Smoke test of the Windows zip under Wine, on a private X server with a window manager and a
# fresh Wine prefix: the zip unpacked into a new folder, the clock started as a user starts it,
# read back through the screen (OCR) and the settings file beside Tavrel.exe.
#
# Usage: scripts/windows/test.sh [ZIP]
#   ZIP                 default: build-windows/Tavrel-<version>-windows-x86_64.zip
#   TAVREL_WINE_AUDIO   "pulse" (default) gives Wine a private PulseAudio server with a null sink;
#                       "off" runs Wine without a sound driver (the last checks run so in any
#                       case)
#   DISPLAY             an X server (with a window manager) to run on; without one, a private
#                       Xvfb with openbox
#   TMPDIR              where its run folder (the Wine prefix, the unpacked zip) goes (default /tmp)
# Screenshots and logs go to TAVREL_WINE_ARTIFACTS (default build-windows/wine-artifacts).
# Not part of scripts/test.sh: it needs the Qt for Windows of scripts/windows/build-qt.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# One OpenMP thread for tesseract: its threads spin while they wait, which beside other work (a
# test suite) makes each reading take minutes (see tests/e2e/lib.sh).
export OMP_THREAD_LIMIT=1
version=$(sed -nE 's/^project\(Tavrel VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
zip=$(readlink -f "${1:-$root/build-windows/Tavrel-$version-windows-x86_64.zip}")
art=${TAVREL_WINE_ARTIFACTS:-$root/build-windows/wine-artifacts}
audio=${TAVREL_WINE_AUDIO:-pulse}
[ -f "$zip" ] || { echo "no zip at $zip: run scripts/windows/build.sh first"; exit 1; }

want=(wine wine64 xvfb xauth xdotool wmctrl imagemagick tesseract-ocr tesseract-ocr-eng
  tesseract-ocr-deu openbox unzip libfaketime faketime bc e2fsprogs sox xclip x11-utils libhamlib-utils)
[ "$audio" = pulse ] && want+=(pulseaudio pulseaudio-utils)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-wine.XXXXXX")
rm -rf "$art"
mkdir -p "$art"
source "$root/scripts/servers.sh"
locked=()
# Wine keeps its server's folder for the prefix in TMPDIR, as wine-XXXXXX/server-DEV-INODE (the
# prefix's device and inode in hex), and leaves it there when the server ends.
wine_server_dirs() {
  local id d
  [ -d "$run/prefix" ] || return 0
  id=$(printf 'server-%s-%x' "$(stat -c %D "$run/prefix")" "$(stat -c %i "$run/prefix")")
  for d in "${TMPDIR:-/tmp}"/wine-*/"$id"; do
    if [ -d "$d" ]; then dirname "$d"; fi
  done
}
cleanup() {
  local d server_dirs
  for d in "${locked[@]}"; do chattr -i "$d" 2> /dev/null || true; done
  server_dirs=$(wine_server_dirs)
  WINEPREFIX=$run/prefix wineserver -k 2> /dev/null || true
  WINEPREFIX=$run/prefix wineserver -w 2> /dev/null || true
  servers_stop
  for d in $server_dirs; do rm -rf "$d"; done
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}" ]; then
  xdpyinfo > /dev/null 2>&1 || { echo "the X server DISPLAY=$DISPLAY does not answer"; exit 1; }
  echo "on the given display $DISPLAY"
else
  start_x_server "$run" --window-manager
fi
export WINEPREFIX=$run/prefix WINEARCH=win64 WINEDEBUG=-all
overrides="mscoree,mshtml="
case "$audio" in
  off) overrides+=";winepulse.drv,winealsa.drv,wineoss.drv=d" ;;
  pulse) start_sound_server "$run" ;;
  *) echo "TAVREL_WINE_AUDIO is off or pulse"; exit 1 ;;
esac
export WINEDLLOVERRIDES=$overrides
FAKETIME_LIB=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); shot "failure-$failures" > /dev/null || true; }
pass() { echo "ok: $*"; }
note() { echo "-- $*"; }
shot() { import -window "${2:-root}" "$art/$1.png" && echo "$art/$1.png"; }

started=$SECONDS
wine wineboot --init > "$run/wineboot.log" 2>&1
wineserver -w
# A crash ends the process with its backtrace in the log instead of waiting in a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
# Windows' own frames, drawn by Wine with Windows' measures, instead of the window manager's, which
# Windows programs cannot see: what the clock knows of its frames is then what it knows on Windows.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f > /dev/null 2>&1
note "Wine $(wine --version) prefix made in $((SECONDS - started)) s; audio: $audio"

# unpack DIR: the zip into a fresh folder; prints the folder that holds Tavrel.exe.
unpack() {
  mkdir -p "$1"
  unzip -q "$zip" -d "$1"
  echo "$1/Tavrel-$version-windows-x86_64"
}

# start DIR [args...]: Tavrel.exe from DIR as Explorer starts it (working folder DIR); sets PID.
# CLOCK_ENV may hold environment assignments for this start.
start() {
  local dir=$1
  shift
  (cd "$dir" && exec env ${CLOCK_ENV:-} wine "$dir/Tavrel.exe" "$@") >> "$art/clock.log" 2>&1 &
  PID=$!
}

visible() { xdotool search --onlyvisible --name "^$1\$" 2> /dev/null || true; }
# wait_for TITLE SECONDS: prints the window's id once it is shown.
wait_for() {
  local end=$((SECONDS + $2)) ids
  while [ $SECONDS -lt "$end" ]; do
    ids=$(visible "$1")
    [ -n "$ids" ] && { echo "$ids" | head -n 1; return 0; }
    sleep 0.2
  done
  return 1
}
wait_gone() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt "$end" ]; do
    [ -z "$(visible "$1")" ] && return 0
    sleep 0.2
  done
  return 1
}
# wait_exit PID SECONDS: sets RC to the process's exit code, or to "running". (Not in a command
# substitution: only this shell can wait for its children.)
wait_exit() {
  local end=$((SECONDS + $2))
  RC=running
  while [ $SECONDS -lt "$end" ]; do
    if ! kill -0 "$1" 2> /dev/null; then
      RC=0
      wait "$1" || RC=$?
      return 0
    fi
    sleep 0.2
  done
}

# ocr WINDOW [LANG]: the window's text with each word's centre, "word x y" in window pixels. The
# screenshot is enlarged, turned grey and stretched to full contrast for the OCR (the buttons'
# small dark text on blue reads badly otherwise).
ocr() {
  local png=$run/ocr.png
  import -window "$1" "$png"
  convert "$png" -resize 400% -colorspace Gray -normalize "$run/ocr-big.png"
  tesseract "$run/ocr-big.png" - -l "${2:-eng}" --psm 11 tsv 2> /dev/null |
    awk -F'\t' 'NR > 1 && $12 ~ /[^ ]/ && $11 > 20 {
      printf "%s %d %d\n", $12, ($7 + $9 / 2) / 4, ($8 + $10 / 2) / 4 }'
}
ocr_text() { ocr "$@" | awk '{ printf "%s ", $1 } END { print "" }'; }
# ocr_time WINDOW: the time the main window shows ("h:mm:ss"), read as one line of digits from the
# box its orange type (#FE4B17) covers in the band of rows it covers first from the top, so neither
# the title bar, the labels below nor the window's frame at the sides come into it (word-by-word
# reading of the whole window mistakes digits of the large type, and the frame's edge beside the
# first digit reads as a "1").
ocr_time() {
  import -window "$1" "$run/time.png"
  local box
  box=$(convert "$run/time.png" -depth 8 txt:- | awk -F'[,: ]+' 'index($0, "#FE4B17") {
      count[$2]++; if (!($2 in left) || $1 < left[$2]) left[$2] = $1; if ($1 > right[$2]) right[$2] = $1 }
    END { for (y = 0; y < 4000; y++) {
            if (count[y] >= 3) {
              if (top == "") { top = y; x0 = left[y]; x1 = right[y] }
              bottom = y; gap = 0
              if (left[y] < x0) x0 = left[y]; if (right[y] > x1) x1 = right[y] }
            else if (top != "" && ++gap > 4) break }
          if (top != "") printf "%d %d %d %d\n", top, bottom, x0, x1 }')
  [ -n "$box" ] || return 0
  set -- $box
  convert "$run/time.png" -crop "$(($4 - $3 + 17))x$(($2 - $1 + 17))+$(($3 > 8 ? $3 - 8 : 0))+$(($1 > 8 ? $1 - 8 : 0))" \
    +repage -resize 200% -colorspace Gray -normalize "$run/time-big.png"
  tesseract "$run/time-big.png" - --psm 7 -c tessedit_char_whitelist='0123456789:APM ' 2> /dev/null |
    grep -oE '[0-9]{1,2}:[0-9]{2}:[0-9]{2}' | head -n 1 || true
}

# button WINDOW COLOUR [N]: "x y" of the middle of the Nth (default first) button face of that
# colour (#RRGGBB) from the top of the window: rows where the colour covers 40 pixels or more,
# consecutive ones taken together. The clock's buttons: the timer button #FE5602 while disarmed,
# #00B200 while armed; "Settings" and "Display Alert" the first and second #4490ED.
button() {
  import -window "$1" "$run/buttons.png"
  convert "$run/buttons.png" -depth 8 txt:- |
    awk -v c="$2" -v n="${3:-1}" -F'[,: ]+' '
      index($0, c) { count[$2]++; sum[$2] += $1 }
      END {
        for (y = 0; y < 4000; y++) {
          if (count[y] >= 40) { if (start == "") start = y; xs += sum[y]; ns += count[y]; last = y }
          else if (start != "") {
            if (++found == n) { printf "%d %d\n", xs / ns, (start + last) / 2; exit }
            start = ""; xs = 0; ns = 0
          }
        }
      }'
}
# click_button WINDOW COLOUR [N]: clicks that button.
click_button() {
  local at
  at=$(button "$@")
  [ -n "$at" ] || return 1
  # shellcheck disable=SC2086
  xdotool mousemove --window "$1" $at click 1
}
blue='#4490ED'
disarmed='#FE5602'
armed='#00B200'

close_window() { wmctrl -i -c "$1" || true; }

# ini_get FILE GROUP KEY
ini_get() {
  [ -f "$1" ] || return 0
  tr -d '\r' < "$1" | awk -v group="[$2]" -v key="$3" '
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }'
}

# seconds_of TEXT: the first h:mm:ss in the text as seconds after midnight or noon.
seconds_of() {
  { grep -oE '[0-9]{1,2}:[0-9]{2}:[0-9]{2}' <<< "$1" || true; } | head -n 1 |
    awk -F: '{ print (($1 % 12) * 3600 + $2 * 60 + $3) }'
}
# near SECONDS_A SECONDS_B TOLERANCE: on a 12-hour dial.
near() {
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d;
    if (d > 21600) d = 43200 - d; exit !(d <= t) }'
}
now_on_dial() { date +%s | awk '{ print $1 % 43200 }'; }

# start_recording NAME / stop_recording: the null sink's monitor recorded into NAME.wav. A new
# stream may take a moment to deliver its first samples, but the last ones arrive at once, so
# REC_START, the real instant of the file's first sample, is reckoned back from the end.
now() { date +%s.%N; }
start_recording() {
  REC_FILE=$art/$1.wav
  parecord --latency-msec=20 --device="$TAVREL_TEST_SINK.monitor" --file-format=wav --rate=44100 \
    --channels=1 "$REC_FILE" &
  REC_PID=$!
  sleep 0.5
}
stop_recording() {
  local stopped
  stopped=$(now)
  kill -INT "$REC_PID" 2> /dev/null || true
  wait "$REC_PID" 2> /dev/null || true
  REC_START=$(echo "$stopped - $(soxi -D "$REC_FILE")" | bc)
}
# rms: the RMS amplitude of the whole recording.
rms() { sox "$REC_FILE" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
# onset: the real instant of the recording's first 10 ms block that is clearly not silent; empty
# when there is none.
onset() {
  sox "$REC_FILE" -t raw -e signed -b 16 -c 1 -r 44100 - 2> /dev/null | od -An -v -td2 -w882 |
    awk -v start="$REC_START" '{ s = 0; for (i = 1; i <= NF; i++) s += $i * $i
                                 if (NF && sqrt(s / NF) > 300) { printf "%.3f\n", start + (NR - 1) * 0.01; exit } }' || true
}
# heard WHAT FROM: the recording holds a sound whose onset comes at the real instant FROM or up
# to 1.5 s later (the alert sound starts on its minute or its click, not before, not late).
heard() {
  local level at
  level=$(rms)
  at=$(onset)
  if [ -n "$at" ] && awk -v r="${level:-0}" -v a="$at" -v f="$2" \
    'BEGIN { exit !(r > 0.01 && a >= f - 0.02 && a <= f + 1.5) }'; then
    pass "$1: heard on the null sink, onset $(echo "$at - $2" | bc) s after it (RMS $level)"
  else
    fail "$1: onset ${at:-none} for $2 (RMS ${level:-none}) in $REC_FILE"
  fi
}

# box_text WINDOW: the text of a Windows message box. Ctrl+C copies a message box's title, text
# and buttons to the clipboard (on Windows as in Wine), and Wine hands its clipboard to X, where
# xclip reads it: the text as the program wrote it, no OCR.
box_text() {
  # xclip stays to serve what it was given: its output goes nowhere, or this would wait for it.
  printf '' | xclip -selection clipboard > /dev/null 2>&1
  xdotool windowactivate --sync "$1" > /dev/null 2>&1 || true
  sleep 0.3
  # Through XTEST, as a keyboard types: Wine leaves out keys sent to a window as X events.
  xdotool key ctrl+c
  local text=
  for _ in $(seq 25); do
    text=$(xclip -o -selection clipboard 2> /dev/null | tr -d '\r' || true)
    [ -n "$text" ] && break
    sleep 0.2
  done
  echo "$text"
}

# on_screen WINDOW: the window with its frame lies wholly on the screen ("x y w h" of the frame
# printed, as the window manager reports its frame).
on_screen() {
  local geometry extents screen
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' | tr -d ',' || echo "0 0 0 0")
  screen=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  # shellcheck disable=SC2086
  set -- $geometry $extents $screen
  echo "$(($1 - $5)) $(($2 - $7)) $(($3 + $5 + $6)) $(($4 + $7 + $8)) on $9x${10}"
  [ $(($1 - $5)) -ge 0 ] && [ $(($2 - $7)) -ge 0 ] && [ $(($1 + $3 + $6)) -le "$9" ] &&
    [ $(($2 + $4 + $8)) -le "${10}" ]
}

# A folder with a name outside every 8-bit code page: the program's own path is not ASCII either.
place="$run/drive/Uhr ü 時計"
app=$(unpack "$place")
ini=$app/Selvane.ini

# --- The clock starts and shows the time.
start "$app"
first=$PID
main=$(wait_for Tavrel 90) || { fail "the main window did not appear"; cat "$art/clock.log"; exit 1; }
sleep 2
pass "Tavrel.exe from \"$place\" shows its main window (${SECONDS}s into the test)"
shot clock "$main" > /dev/null
# Read twice, a few seconds apart: the time shown is the time now, and it goes on.
readings=()
first_shown=
for _ in 1 2; do
  at=$(now_on_dial)
  time_text=$(ocr_time "$main")
  shown=$(seconds_of "$time_text")
  readings+=("${time_text:-nothing} at $(date +%T)")
  [ -n "$shown" ] && near "$shown" "$at" 3 || break
  first_shown=${first_shown:-$shown}
  sleep 3
done
note "main window reads: $(ocr_text "$main")"
if [ ${#readings[@]} -eq 2 ] && [ -n "$shown" ] && [ "$shown" != "$first_shown" ]; then
  pass "the time shown is the time now, and it goes on: ${readings[*]}"
else
  fail "the time shown is not the time now: ${readings[*]}"
fi

# --- A second start while it runs: no second clock.
start "$app"
wait_exit "$PID" 60
rc=$RC
[ "$rc" = 0 ] && [ "$(visible Tavrel | wc -l)" -eq 1 ] && kill -0 "$first" &&
  pass "a second start exits 0 and the first clock runs on alone" ||
  fail "second start: exit $rc, $(visible Tavrel | wc -l) main windows"

# --- "Settings" opens "Settings Menu".
if click_button "$main" "$blue" 1 && win=$(wait_for "Settings Menu" 20); then
  sleep 1
  shot settings "$win" > /dev/null
  pass "\"Settings\" opens \"Settings Menu\": $(ocr_text "$win" | cut -c1-120)"
  close_window "$win"
  wait_gone "Settings Menu" 10 || fail "the settings window did not close"
else
  fail "\"Settings\" did not open \"Settings Menu\""
fi

# --- "Display Alert" opens "Time to ID!" with its sound, a click dismisses it.
[ "$audio" = pulse ] && start_recording display-alert
at=$(button "$main" "$blue" 2)
clicked=$(now)
# shellcheck disable=SC2086
if [ -n "$at" ] && xdotool mousemove --window "$main" $at click 1 && win=$(wait_for "Time to ID!" 20); then
  sleep 1
  shot alert "$win" > /dev/null
  pass "\"Display Alert\" opens \"Time to ID!\": $(ocr_text "$win")"
  if [ "$audio" = pulse ]; then
    sleep 2
    stop_recording
    heard "the sound of \"Display Alert\"" "$clicked"
  fi
  xdotool mousemove --window "$win" 100 80 click 1 || true
  wait_gone "Time to ID!" 10 && pass "a click dismisses the alert" ||
    fail "a click did not dismiss the alert"
else
  fail "\"Display Alert\" did not open \"Time to ID!\""
fi
kill -0 "$first" 2> /dev/null || fail "the clock ended during the alert (see clock.log)"

# --- "Activate Timer", then the window closed: the settings file beside Tavrel.exe holds it.
if click_button "$main" "$disarmed"; then
  sleep 1
  [ -n "$(button "$main" "$armed")" ] && pass "the timer button turns green (armed): $(ocr_text "$main")" ||
    fail "the timer button did not turn green: $(ocr_text "$main")"
  close_window "$main"
  wait_exit "$first" 30
  rc=$RC
  [ "$rc" = 0 ] || fail "closing the main window: exit $rc"
  [ "$(ini_get "$ini" MainWindow timerActive)" = true ] &&
    pass "closed with exit 0; Selvane.ini beside Tavrel.exe holds timerActive=true" ||
    fail "Selvane.ini beside Tavrel.exe: $(cat "$ini" 2> /dev/null || echo missing)"
else
  fail "no \"Activate Timer\" button found"
  kill -KILL "$first" 2> /dev/null || true
fi

# --- After a crash (the process killed), the next start runs; a second one still does not.
start "$app"
first=$PID
main=$(wait_for Tavrel 60) || fail "the clock did not start again"
kill -KILL "$first"
wait "$first" 2> /dev/null || true
wait_gone Tavrel 20 || fail "the killed clock's window stayed"
start "$app"
first=$PID
if main=$(wait_for Tavrel 60); then
  pass "after the clock was killed, the next start runs"
  start "$app"
  wait_exit "$PID" 60
rc=$RC
  [ "$rc" = 0 ] && [ "$(visible Tavrel | wc -l)" -eq 1 ] &&
    pass "and a second start beside it still exits 0" ||
    fail "second start after a kill: exit $rc, $(visible Tavrel | wc -l) main windows"
else
  fail "after the clock was killed, the next start showed no window (exit $(kill -0 "$first" 2> /dev/null && echo running || echo ended))"
fi

# --- The end of the Windows session: a change made just before it is in the file.
if [ -n "${main:-}" ] && sleep 1 && click_button "$main" "$armed"; then
  # The button now reads "Activate Timer" again: the click disarmed the timer.
  wine wineboot --end-session --force > "$run/endsession.log" 2>&1 || true
  wait_exit "$first" 30
  rc=$RC
  [ "$(ini_get "$ini" MainWindow timerActive)" = false ] &&
    pass "after the end of the session (exit $rc) the file holds the last change, timerActive=false" ||
    fail "after the end of the session (exit $rc): timerActive=$(ini_get "$ini" MainWindow timerActive)"
else
  fail "no timer button for the session-end check"
fi
kill -KILL "$first" 2> /dev/null || true

# --- The command line: --locale from the wide command line, and a non-ASCII option read back.
start "$app" --locale de_DE
first=$PID
CLOCK_ENV=
if main=$(wait_for Tavrel 60); then
  sleep 2
  shot clock-de_DE "$main" > /dev/null
  text=$(ocr_text "$main" deu)
  # A German weekday, or the German order of day, month and year: OCR may misread a letter of the
  # weekday (">amstag").
  grep -Eq 'Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag|[0-9]{1,2}\. (Januar|Februar|März|April|Mai|Juni|Juli|August|September|Oktober|November|Dezember) [0-9]{4}' <<< "$text" &&
    pass "--locale de_DE: the date reads in German: $text" ||
    fail "--locale de_DE: no German date in '$text'"
  close_window "$main"
  wait_exit "$first" 30
else
  fail "--locale de_DE: no window"
fi
# A GUI program has no console: Qt shows the parser's error in a message box, which holds the
# option as the program read it from the wide command line.
wait_gone Tavrel 20 || true
start "$app" --Zeitübung
first=$PID
if box=$(wait_for Tavrel 60); then
  sleep 1
  shot unknown-option "$box" > /dev/null
  text=$(box_text "$box" | tr '\n' ' ')
  read_by="the clipboard"
  if [ -z "${text// /}" ]; then
    # Where the clipboard stays empty, the screen: OCR may misread a letter or two of the option
    # ("Zeittübung"), so those letters are left open.
    text=$(ocr_text "$box" deu)
    read_by="OCR"
  fi
  # Typed to the box as the keyboard types (XTEST), with the box active. Sent to the window
  # instead (xdotool key --window), the box closes on the press and xdotool then fails on the
  # window that is gone (BadWindow) before it lets go of the key: Return stays held in the X
  # server, and every Wine window that has the focus after that is given a Return press, which
  # presses the clock's focused timer button as soon as it starts.
  xdotool windowactivate --sync "$box" key Return > /dev/null 2>&1 || true
  xdotool keyup Return || true
  wait_exit "$first" 20
  [ "$RC" = 1 ] && grep -Eq "Unknown option .?Ze.{1,3}bung" <<< "$text" &&
    pass "--Zeitübung: a message box reads \"$text\" (read by $read_by), then exit 1" ||
    fail "--Zeitübung: exit $RC, message box '$text'"
else
  fail "--Zeitübung: no message box"
fi
kill -KILL "$first" 2> /dev/null || true

wait_gone Tavrel 20 || true

# --- An armed interval alerts at its minute: libfaketime moves the clock seen inside Wine.
cat > "$ini" << 'EOF'
[MainWindow]
timerActive=true
timerMinutes=1
visualActive=true
audioActive=true
autoCloseEnabled=true
EOF
# One offset for every process of the session (Wine's server included): the wall clock reads
# 10:29:00 tomorrow as the clock starts, so the alert is due at 10:30:00, some 60 s later.
target=$(date -d "tomorrow 10:29:00" +%s)
offset=$((target - $(date +%s)))
echo "+$offset" > "$run/faketime"
CLOCK_ENV="LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$run/faketime FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1"
wineserver -k 2> /dev/null || true # a server started with the faked clock as well
start "$app"
first=$PID
CLOCK_ENV=
if main=$(wait_for Tavrel 60); then
  sleep 2 # the first frame
  time_text=$(ocr_time "$main")
  shown=$(seconds_of "$time_text")
  if [ -n "$shown" ] && [ "$shown" -ge $((10 * 3600 + 29 * 60)) ] &&
    [ "$shown" -lt $((10 * 3600 + 30 * 60)) ]; then
    pass "libfaketime reaches the clock inside Wine: it reads $time_text (faked from 10:29:00 on)"
    [ "$audio" = pulse ] && start_recording interval-alert
    if win=$(wait_for "Time to ID!" 90); then
      time_text=$(ocr_time "$main")
      shot interval-alert "$win" > /dev/null
      shot interval-alert-screen > /dev/null
      if [ "$audio" = pulse ]; then
        sleep 2
        stop_recording
        # The real instant the faked clock reads 10:30:00.
        heard "the interval alert" "$((target + 60 - offset))"
      fi
      case "$time_text" in
        10:30:0[0-9]) pass "the armed 1-minute interval opened \"Time to ID!\" at 10:30 (the clock read $time_text just after)" ;;
        *) fail "the alert opened when the clock read ${time_text:-nothing}, not at 10:30:0x" ;;
      esac
    else
      fail "no alert at 10:30:00"
    fi
  else
    note "libfaketime did not reach the clock (it reads '$time_text'); waiting for the real minute"
    if win=$(wait_for "Time to ID!" 75); then
      shot interval-alert "$win" > /dev/null
      pass "the armed 1-minute interval opened \"Time to ID!\" at the real minute"
    else
      fail "no alert within 75 s with a 1-minute interval"
    fi
  fi
  sleep 1
  kill -0 "$first" 2> /dev/null && pass "the clock runs on after the alert's sound (audio: $audio)" ||
    fail "the clock ended at the alert (audio: $audio): $(tail -n 5 "$art/clock.log")"
  close_window "$(visible Tavrel | head -n1)" 2> /dev/null || true
  wait_exit "$first" 20
  kill -KILL "$first" 2> /dev/null || true
else
  fail "the clock did not start under libfaketime"
fi
wineserver -k 2> /dev/null || true
wineserver -w 2> /dev/null || true
# The faked day left the prefix's files dated a day ahead, which can make the next Wine start
# update the prefix while the clock starts (a "being updated" window, settings redone): it is
# brought up to date here, with nothing else running, and waited for.
wine wineboot -u > "$run/wineboot-update.log" 2>&1 || true
wineserver -w 2> /dev/null || true

# --- "On the Air" against a Linux rigctld on 127.0.0.1 (Hamlib's dummy rig), keyed by rigctl:
# the main window says it is off the air, then on the air once keyed, and alerts one interval (a
# minute, in real time) after the key-down, not before.
rig_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rigctld -m 1 -P RIG -T 127.0.0.1 -t "$rig_port" >> "$art/rigctld.log" 2>&1 &
server_pids+=($!)
rig_up=
for _ in $(seq 50); do rigctl -m 2 -r "127.0.0.1:$rig_port" f > /dev/null 2>&1 && { rig_up=1; break; }; sleep 0.1; done
printf '[MainWindow]\ntimerActive=true\ntimerMinutes=1\nalertMode=OnTheAir\nrigAddress=127.0.0.1:%s\nvisualActive=true\naudioActive=false\nautoCloseEnabled=false\nuse24HourClock=true\n' \
  "$rig_port" > "$ini"
start "$app"
first=$PID
# read_air PATTERN SECONDS: the main window's text (OCR) once it matches the extended regular
# expression PATTERN; fails when it does not within that time.
read_air() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt "$end" ]; do
    air_text=$(ocr_text "$main")
    grep -qE "$1" <<< "$air_text" && return 0
    sleep 0.5
  done
  return 1
}
if [ -z "$rig_up" ]; then
  fail "rigctld did not answer on 127.0.0.1:$rig_port: $(tail -n 3 "$art/rigctld.log")"
elif ! main=$(wait_for Tavrel 60); then
  fail "On the Air: the main window did not appear"
elif ! read_air "Off the air" 30; then
  fail "On the Air: the main window does not say \"Off the air\" with the rig answering: $air_text"
else
  shot on-the-air-off "$main" > /dev/null
  pass "On the Air with a Linux rigctld on 127.0.0.1: the main window reads \"$air_text\""
  keyed_at=$(date +%s.%N)
  rigctl -m 2 -r "127.0.0.1:$rig_port" T 1 > /dev/null 2>&1 || fail "rigctl could not key the dummy rig"
  if read_air "On the air" 20; then
    shot on-the-air-keyed "$main" > /dev/null
    pass "keyed by rigctl, the main window reads \"$air_text\""
  else
    fail "keyed by rigctl, the main window does not say \"On the air\": $air_text"
  fi
  rigctl -m 2 -r "127.0.0.1:$rig_port" T 0 > /dev/null 2>&1 || true
  if win=$(wait_for "Time to ID!" 90); then
    after=$(echo "$(date +%s.%N) - $keyed_at" | bc)
    shot on-the-air-alert "$win" > /dev/null
    # The key-down is seen within the rig link's next poll and counted from its whole second;
    # the window is found within the wait's 0.2 s steps.
    awk -v d="$after" 'BEGIN { exit !(d >= 58.9 && d <= 63) }' &&
      pass "\"Time to ID!\" opened $after s after the key-down, one interval (1 min) after it" ||
      fail "\"Time to ID!\" opened $after s after the key-down, not one minute after it"
  else
    fail "On the Air: no alert within 90 s of the key-down"
  fi
fi
kill -KILL "$first" 2> /dev/null || true
wait "$first" 2> /dev/null || true
wineserver -k 2> /dev/null || true

# --- A folder that cannot be written: the settings go to the per-user place, starting from the
# values the folder holds.
locked_place=$run/drive/locked
locked_app=$(unpack "$locked_place")
printf '[MainWindow]\ntimerMinutes=15\n' > "$locked_app/Selvane.ini"
chattr +i "$locked_app/Selvane.ini" "$locked_app"
locked+=("$locked_app" "$locked_app/Selvane.ini")
wait_gone Tavrel 20 || true
start "$locked_app"
first=$PID
peruser=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Tavrel/Tavrel/Selvane.ini
if main=$(wait_for Tavrel 60) && sleep 1 && click_button "$main" "$disarmed"; then
  sleep 1
  close_window "$main"
  wait_exit "$first" 30
  [ "$(ini_get "$peruser" MainWindow timerActive)" = true ] &&
    [ "$(ini_get "$peruser" MainWindow timerMinutes)" = 15 ] &&
    pass "unwritable folder: the per-user Selvane.ini holds timerActive=true and the folder's timerMinutes=15" ||
    fail "unwritable folder: per-user file: $(cat "$peruser" 2> /dev/null || echo missing)"
  [ "$(tr -d '\r' < "$locked_app/Selvane.ini")" = "$(printf '[MainWindow]\ntimerMinutes=15')" ] ||
    fail "the locked settings file changed"
else
  fail "unwritable folder: the clock did not start or had no button"
  kill -KILL "$first" 2> /dev/null || true
fi

# --- Two portable copies, each with its own settings file, that stored the same place: the
# second opens cascaded from the first, so both are seen. A copy in a folder whose path is far
# longer than 260 characters starts there too.
long_place=$run/drive/$(printf 'Ordner mit sehr langem Namen %02d/' $(seq 1 10))
copy_a=$(unpack "$run/drive/copy A")
copy_b=$(unpack "$long_place")
note "the second copy's folder has $(printf '%s' "$copy_b" | wc -m) characters"
for copy in "$copy_a" "$copy_b"; do
  printf '[MainWindow]\nmainWindowX=300\nmainWindowY=200\n' > "$copy/Selvane.ini"
done
wait_gone Tavrel 20 || true
start "$copy_a"
pid_a=$PID
if win_a=$(wait_for Tavrel 60); then
  sleep 2
  start "$copy_b"
  pid_b=$PID
  win_b=
  for _ in $(seq 150); do
    win_b=$(visible Tavrel | grep -vx "$win_a" | head -n 1 || true)
    [ -n "$win_b" ] && break
    sleep 0.2
  done
  if [ -n "$win_b" ]; then
    sleep 2
    shot two-copies > /dev/null
    at_a=$(xdotool getwindowgeometry "$win_a" | awk '/Position/ { print $2 }')
    at_b=$(xdotool getwindowgeometry "$win_b" | awk '/Position/ { print $2 }')
    awk -v a="$at_a" -v b="$at_b" 'BEGIN { split(a, p, ","); split(b, q, ",")
      dx = q[1] - p[1]; dy = q[2] - p[2]; exit !(dx >= 20 && dy >= 20) }' &&
      pass "two copies that stored one place: the second opens at $at_b, cascaded from the first at $at_a (from a folder path of $(printf '%s' "$copy_b" | wc -m) characters)" ||
      fail "two copies that stored one place: at $at_a and $at_b"
  else
    fail "the second copy (folder path of $(printf '%s' "$copy_b" | wc -m) characters) showed no window"
  fi
  kill -KILL "$pid_a" "${pid_b:-}" 2> /dev/null || true
  wait "$pid_a" "${pid_b:-}" 2> /dev/null || true
else
  fail "copy A did not start"
fi
wineserver -k 2> /dev/null || true

# --- At 100 %, 150 % and 200 % (Windows' LogPixels 96, 144, 192): every window's frame lies
# wholly on the screen, main window stored in a corner. Screenshots: dpi-*.png.
for dpi in 96 144 192; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
  wineserver -k 2> /dev/null || true
  printf '[MainWindow]\nmainWindowX=5000\nmainWindowY=5000\n[AlertWindow]\nalertwindowPosX=-300\nalertwindowPosY=5000\n' > "$ini"
  start "$app"
  first=$PID
  before=$failures
  if main=$(wait_for Tavrel 60); then
    sleep 3
    frames="main $(on_screen "$main")" || fail "$dpi dpi: the main window's frame is off the screen: $frames"
    shot "dpi-$dpi-main" > /dev/null
    if click_button "$main" "$blue" 1 && win=$(wait_for "Settings Menu" 20); then
      sleep 2
      shot "dpi-$dpi-settings" > /dev/null
      frame=$(on_screen "$win") || fail "$dpi dpi: the settings window's frame is off the screen: $frame"
      frames+="; settings $frame"
      close_window "$win"
      wait_gone "Settings Menu" 10 || true
    else
      fail "$dpi dpi: no settings window"
    fi
    if click_button "$main" "$blue" 2 && win=$(wait_for "Time to ID!" 20); then
      sleep 2
      shot "dpi-$dpi-alert" > /dev/null
      frame=$(on_screen "$win") || fail "$dpi dpi: the alert window's frame is off the screen: $frame"
      frames+="; alert $frame"
    else
      fail "$dpi dpi: no alert window"
    fi
    [ "$failures" = "$before" ] && pass "$dpi dpi: the clock's windows open wholly on the screen: $frames"
  else
    fail "$dpi dpi: no main window"
  fi
  kill -KILL "$first" 2> /dev/null || true
  wait "$first" 2> /dev/null || true
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > /dev/null 2>&1
wineserver -k 2> /dev/null || true

# --- Without any sound driver Wine has no audio endpoint enumerator, as Windows has none without
# its audio service (remote sessions, virtual machines): the clock runs, silent, says so in its
# settings window, and every alert window opens.
CLOCK_ENV="WINEDLLOVERRIDES=$overrides;winepulse.drv,winealsa.drv,wineoss.drv=d"
start "$app"
first=$PID
CLOCK_ENV=
if main=$(wait_for Tavrel 60); then
  # Qt 6.4's audio code ended the process some 6 s after the start where it was made.
  sleep 8
  kill -0 "$first" 2> /dev/null && pass "without a sound driver the clock runs ($(tail -n 1 "$art/clock.log" | cut -c1-80))" ||
    fail "without a sound driver the clock ended: $(grep -aE 'Unhandled|page fault' "$art/clock.log" | tail -n 2 | cut -c1-160)"
  if click_button "$main" "$blue" 1 && win=$(wait_for "Settings Menu" 20); then
    sleep 1
    shot settings-no-sound "$win" > /dev/null
    text=$(ocr_text "$win")
    grep -q "No sound device: alerts are silent" <<< "$text" &&
      pass "the settings window says \"No sound device: alerts are silent\"" ||
      fail "no \"No sound device\" in the settings window: $(cut -c1-160 <<< "$text")"
    close_window "$win"
    wait_gone "Settings Menu" 10 || fail "the settings window did not close"
  else
    fail "without a sound driver \"Settings\" did not open \"Settings Menu\""
  fi
  for round in 1 2; do
    at=$(button "$main" "$blue" 2)
    # shellcheck disable=SC2086
    if [ -n "$at" ] && xdotool mousemove --window "$main" $at click 1 && win=$(wait_for "Time to ID!" 20); then
      sleep 1
      shot "alert-no-sound-$round" "$win" > /dev/null
      pass "without a sound driver \"Display Alert\" opens \"Time to ID!\" ($round)"
      xdotool mousemove --window "$win" 100 80 click 1 || true
      wait_gone "Time to ID!" 10 || fail "a click did not dismiss the silent alert ($round)"
    else
      fail "without a sound driver \"Display Alert\" opened no alert window ($round)"
    fi
  done
  kill -0 "$first" 2> /dev/null || fail "without a sound driver the clock ended at an alert"
else
  fail "without a sound driver the main window did not show"
fi
kill -KILL "$first" 2> /dev/null || true

cp "$run/wineboot.log" "$art/" 2> /dev/null || true
echo "screenshots and logs: $art"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
