#!/usr/bin/env bash
# The command line: help, an unknown option, the locale option, and a main window that cannot load.
source "$(dirname "$0")/lib.sh" "$1"

# The module's registration function is exported from the executable.
exports=$(nm -DC --defined-only "$E2E_EXE")
grep -q ' T qml_register_types_ovrin_lumetra()$' <<< "$exports" ||
  fail "qml_register_types_ovrin_lumetra is not exported"
pass "the executable exports qml_register_types_ovrin_lumetra"

# --help prints the parser's help with the locale option and exits without a window.
out=$("$E2E_BIN/Tavrel" --help 2>&1) || fail "--help exited with $?"
grep -q -- "--locale <locale>" <<< "$out" || fail "help does not list --locale <locale>: $out"
grep -q "Locale to be used in the user interface" <<< "$out" || fail "help lacks the option's description"
grep -q -- "--help" <<< "$out" || fail "help does not list --help"
# Under the usage line, the one-line description of the program.
[ "$(sed -n '/^Usage: /{n;p;q}' <<< "$out")" = "Desktop clock with an interval alert" ] ||
  fail "help does not describe the program on the line after the usage: $out"
pass "--help lists the locale option and exits 0"

# An unknown option: the parser's error, a failing exit code, no window.
set +e
out=$("$E2E_BIN/Tavrel" --bogus 2>&1)
rc=$?
set -e
[ $rc -ne 0 ] || fail "an unknown option exited 0"
grep -q "Unknown option 'bogus'" <<< "$out" || fail "no parser error for an unknown option: $out"
pass "--bogus is refused with \"$(head -n 1 <<< "$out")\" (exit $rc)"

# Without any display (no X server, no Wayland compositor, no platform named) the help, the version
# and a refused option are answered all the same, with their exit codes, and Qt's own options
# among them are taken as the GUI application takes them.
while IFS='|' read -r arguments code expected; do
  set +e
  # shellcheck disable=SC2086 # the arguments are words
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$E2E_DIR" \
    timeout 10 "$E2E_BIN/Tavrel" $arguments 2>&1)
  rc=$?
  set -e
  [ $rc -eq "$code" ] || fail "without a display, $arguments exited with $rc, not $code: $out"
  grep -qF -- "$expected" <<< "$out" || fail "without a display, $arguments answered: $out"
  pass "without a display, $arguments answers \"$expected\" (exit $rc)"
done << 'CASES'
--version|0|Tavrel 1.
--help|0|--locale <locale>
-platform xcb -v|0|Tavrel 1.
--bogus|1|Unknown option 'bogus'
-platform wayland --locale|1|Missing value after '--locale'
CASES

# --locale de_DE: one log line, and the date in German on screen.
ocr_screen() {
  local shot
  shot=$(screenshot "$1")
  convert "$shot" -colorspace gray -negate -threshold 60% "$E2E_DIR/ocr.png"
  tesseract "$E2E_DIR/ocr.png" - -l "$2" 2> /dev/null
}
# screen_shows NAME LANGUAGE PATTERN: whether the screen, read in that language, shows text
# matching the extended regular expression; text is what was read. Once the window is drawn
# it does; the checks below tell what it shows.
screen_shows() { text=$(ocr_screen "$1" "$2"); grep -qE "$3" <<< "$text"; }
write_ini << 'INI'
[MainWindow]
mainWindowX=100
mainWindowY=100
INI
set_clock "2026-12-18 10:00:10"
start_clock --locale de_DE
wait_for 10 screen_shows locale-de deu "Freitag, 18. Dezember 2026" || true
# The window icon: the sizes desktops show, made from the packaged image, none over 256 pixels
# (each size is copied into every window), and not blank.
xprop -len 100000000 -id "$(wait_window_pid "$APP_PID" 5)" -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //' |
  tr -d ' ' | tr ',' '\n' > "$E2E_DIR/icon.txt"
stop_clock
sizes=$(awk 'NR == next_size { w = $1 } NR == next_size + 1 { printf "%dx%d ", w, $1; next_size += 2 + w * $1 }
  BEGIN { next_size = 1 }' "$E2E_DIR/icon.txt")
[ "$sizes" = "256x256 128x128 64x64 48x48 32x32 24x24 16x16 " ] || fail "the window icon's sizes: ${sizes:-none}"
opaque=$(awk 'NR > 2 && NR <= 2 + 256 * 256 && $1 >= 2 ^ 31 { ++n } END { print n + 0 }' "$E2E_DIR/icon.txt")
[ "$opaque" -gt 10000 ] || fail "the 256-pixel icon is nearly blank ($opaque opaque pixels)"
[ "$(grep -c 'Setting locale to "de_DE"' "$E2E_DIR/app.log")" -eq 1 ] ||
  fail "expected one 'Setting locale to \"de_DE\"' line, log: $(cat "$E2E_DIR/app.log")"
grep -q "Freitag, 18. Dezember 2026" <<< "$text" || fail "no German long date on screen: $text"
pass "--locale de_DE logs once and shows \"Freitag, 18. Dezember 2026\"; the window icon has sizes $sizes"

: > "$E2E_DIR/app.log"
LANG=C.UTF-8 LC_ALL=C.UTF-8 start_clock
wait_for 10 screen_shows locale-default eng "Friday, (18 December|December 18,) 2026" || true
stop_clock
grep -q "Setting locale" "$E2E_DIR/app.log" && fail "logged a locale without the option"
grep -qE "Friday, (18 December|December 18,) 2026" <<< "$text" || fail "no English long date on screen: $text"
pass "without the option nothing is logged and the date is in the system locale"

# A main window that cannot be created ends the run with exit code -1. A QtQuick.Layouts module
# found first on the import path, whose ColumnLayout is not valid QML, makes the window fail.
mkdir -p "$E2E_DIR/imports/QtQuick/Layouts"
printf 'module QtQuick.Layouts\nColumnLayout 6.0 Broken.qml\nRowLayout 6.0 Broken.qml\n' \
  > "$E2E_DIR/imports/QtQuick/Layouts/qmldir"
echo "this is not QML {" > "$E2E_DIR/imports/QtQuick/Layouts/Broken.qml"
set +e
QML_IMPORT_PATH=$E2E_DIR/imports timeout 20 "$E2E_BIN/Tavrel" > "$E2E_DIR/broken.log" 2>&1
rc=$?
set -e
[ $rc -eq 255 ] || fail "a main window that fails to load exited with $rc, not -1: $(cat "$E2E_DIR/broken.log")"
pass "a main window that fails to load exits with -1"

# The renderer: Qt Quick's software renderer unless QT_QUICK_BACKEND (or QSG_RHI_BACKEND) chooses;
# QT_QUICK_BACKEND=rhi gives the hardware renderer. Either way the clock draws its window. The
# expected log lines are extended regular expressions: Qt 6.4 logs "Using QRhi with backend ...",
# Qt 6.8 "Creating QRhi with backend ...".
while IFS='|' read -r setting expected; do
  : > "$E2E_DIR/app.log"
  [ -z "$setting" ] || export "${setting?}"
  QSG_INFO=1 start_clock
  wait_for 10 screen_shows "renderer-${setting:-default}" eng "[0-9]{1,2}:[0-9]{2}:[0-9]{2}" || true
  stop_clock
  [ -z "$setting" ] || unset "${setting%%=*}"
  grep -qE "$expected" "$E2E_DIR/app.log" || fail "${setting:-no setting}: expected \"$expected\", log: $(cat "$E2E_DIR/app.log")"
  grep -qE "[0-9]{1,2}:[0-9]{2}:[0-9]{2}" <<< "$text" || fail "${setting:-no setting}: no time on screen: $text"
  pass "${setting:-no setting}: \"$expected\", the time on screen"
done << 'CASES'
|Loading backend software
QT_QUICK_BACKEND=rhi|(Using|Creating) QRhi with backend
QSG_RHI_BACKEND=opengl|(Using|Creating) QRhi with backend OpenGL
CASES
