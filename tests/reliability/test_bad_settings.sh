#!/usr/bin/env bash
# The real clock over bad settings files: it starts, shows the time, keeps running and quits
# cleanly on SIGTERM, whatever the file holds or whatever is in its place.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

# A settings file beside the executable that cannot be used sends the clock to the per-user one.
export XDG_CONFIG_HOME=$E2E_DIR/config

# time_shown CASE: whether the time on screen reads 10:20:3x or 10:20:4x (12- or 24-hour form);
# TEXT is what it read. shows_time CASE: fails the test otherwise.
time_shown() {
  local shot=$E2E_ARTIFACTS/bad-settings-$1.png
  import -window "$(wait_window_pid "$APP_PID" 5)" "$shot"
  convert "$shot" -colorspace gray -negate -threshold 60% "$E2E_DIR/ocr.png"
  TEXT=$(tesseract "$E2E_DIR/ocr.png" - -l eng 2> /dev/null)
  grep -Eq '10:20:[34][0-9]' <<< "$TEXT"
}
shows_time() {
  time_shown "$1" || fail "$1: the clock shows no time: $TEXT"
}

# prepare CASE: puts the case's file (or what stands in its place) beside the executable.
prepare() {
  rm -rf "$INI"
  case $1 in
    empty) : > "$INI" ;;
    garbage) head -c 65536 /dev/urandom > "$INI" ;;
    huge) { printf '[MainWindow]\ntimerMinutes=15\n[Junk]\n'
            awk 'BEGIN { v = sprintf("%80s", ""); gsub(/ /, "x", v)
                         for (i = 0; i < 120000; i++) print "key" i "=" v }'; } > "$INI" ;;
    invalid-utf8) printf '[Sound]\nWavFile=file:///tmp/\xff\xfe.wav\nType=3\n[Main\xffWindow]\n[MainWindow]\nuse24HourClock=\xc0\xaf\n' > "$INI" ;;
    wrong-types) printf '[Sound]\nVolume=abc\nType=99\n[MainWindow]\ntimerActive=maybe\ntimerMinutes=@Variant(\\0\\0\\0\\x7f)\nmainWindowWidth=-5\nmainWindowX=1e99\n[AlertWindow]\nalertwindowHighX=abc\n' > "$INI" ;;
    duplicate-groups) printf '[Sound]\nVolume=10\n[MainWindow]\ntimerMinutes=5\n[Sound]\nVolume=20\n[MainWindow]\ntimerMinutes=10\n' > "$INI" ;;
    directory) mkdir "$INI" ;;
    unreadable)
      if [ "$(id -u)" -eq 0 ]; then ln -s "$INI" "$INI" # no open succeeds, even for root
      else printf '[Sound]\nVolume=30\n' > "$INI"; chmod 000 "$INI"; fi ;;
  esac
}

for name in empty garbage huge invalid-utf8 wrong-types duplicate-groups directory unreadable; do
  prepare "$name"
  set_clock "2026-12-18 10:20:30"
  start_clock
  # Once it shows the time it has read the file; it then still runs, and shows the time.
  wait_for 10 time_shown "$name" || true
  alive "$name"
  shows_time "$name"
  end_clock "$name"
  pass "$name: the clock starts, shows the time and quits cleanly"
done
