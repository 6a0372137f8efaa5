#!/usr/bin/env bash
# The Debian package: CPack builds it from the built tree; its metadata and contents are checked;
# it is unpacked into a tree made read-only and the clock is started from there by an ordinary
# user, as an installed clock runs. It shows the time, reads and writes its settings in the
# per-user directory, raises the armed alert with its sound, and everything it loads at run time
# belongs to a package the .deb depends on.
# Usage: test_deb.sh BUILD_DIR VERSION APP_ID "ICON_SIZES"   (run by scripts/test.sh)
build=$(readlink -f "$1")
version=$2
app_id=$3
read -r -a sizes <<< "$4"
source "$(dirname "$0")/../e2e/lib.sh" "$build/Tavrel"

chmod 755 "$E2E_DIR"
arch=$(dpkg --print-architecture)

# --- the package ------------------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$E2E_DIR/cpack" > "$E2E_DIR/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$E2E_DIR/cpack.log")"
deb=$E2E_DIR/cpack/tavrel_${version}_$arch.deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$E2E_DIR/cpack")"

field() { dpkg-deb -f "$deb" "$1"; }
for check in "Package tavrel" "Version $version" "Architecture $arch" "Section utils" \
             "Priority optional"; do
  read -r key value <<< "$check"
  [ "$(field "$key")" = "$value" ] || fail "control field $key is '$(field "$key")', expected '$value'"
done
[ "$(field Description | head -n 1)" = "Desktop clock with an interval alert" ] ||
  fail "the package's synopsis is '$(field Description | head -n 1)'"
[ -n "$(field Maintainer)" ] || fail "the package has no Maintainer"
dpkg-deb -I "$deb" > "$E2E_DIR/info.txt" || fail "dpkg-deb -I failed"
pass "dpkg-deb -I: $(field Package) $(field Version) $arch, section $(field Section)"

# Depends as "name constraint" lines.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
grep -q '|' <<< "$depends" && fail "Depends has alternatives: $depends"
depends_names=$(sed 's/ .*//' <<< "$depends" | sort -u)

# owner FILE: the installed package that holds the file (paths as packaged or behind merged /usr).
owner() {
  local path
  for path in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr${1#/usr}"; do
    dpkg -S "$path" 2> /dev/null | sed -n '1s/:.*//p' | grep . && return 0
  done
  return 1
}

contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents failed"
stage=$E2E_DIR/stage
dpkg-deb -x "$deb" "$stage" || fail "dpkg-deb -x failed"
exe=$stage/usr/bin/Tavrel

# Every library the executable names comes with a version from dpkg-shlibdeps.
while read -r lib path; do
  [ -n "$path" ] || fail "$lib is not found on this system"
  package=$(owner "$path") || fail "no package holds $path"
  grep -qx "$package (>= .*)" <<< "$depends" ||
    fail "$lib ($package) is not in Depends with a version: $depends"
done < <(ldd "$exe" | awk 'NR == FNR { needed[$0] = 1; next } $2 == "=>" && ($1 in needed) { print $1, $3 }' \
           <(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') -)
pass "dpkg-shlibdeps' Depends cover every library Tavrel links: $(grep '(>=' <<< "$depends" | tr '\n' ' ')"

# --- the contents -----------------------------------------------------------------------------
expected=(
  "-rwxr-xr-x ./usr/bin/Tavrel"
  "-rw-r--r-- ./usr/share/applications/$app_id.desktop"
  "-rw-r--r-- ./usr/share/metainfo/$app_id.metainfo.xml"
  "-rw-r--r-- ./usr/share/man/man1/Tavrel.1.gz"
  "-rw-r--r-- ./usr/share/doc/tavrel/copyright"
  "-rw-r--r-- ./usr/share/doc/tavrel/changelog.gz"
)
for n in "${sizes[@]}"; do expected+=("-rw-r--r-- ./usr/share/icons/hicolor/${n}x${n}/apps/$app_id.png"); done
got=$(awk '$1 !~ /^d/ { print $1, $6 }' <<< "$contents" | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got" = "$want" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got") || true)"
owners=$(awk '{ print $2 }' <<< "$contents" | sort -u)
[ "$owners" = "root/root" ] || fail "entries not owned by root: $owners"
readelf -d "$exe" | grep -q 'R\(UN\)\?PATH' && fail "the packaged executable has a library search path"
desktop-file-validate "$stage/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate rejects the packaged menu entry"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml" > "$E2E_DIR/as.log" 2>&1 ||
  fail "appstreamcli rejects the packaged metainfo: $(cat "$E2E_DIR/as.log")"
pass "dpkg-deb --contents: ${#expected[@]} files owned by root in /usr, the menu entry and metainfo valid"

# Debian's own check of the package: no error and no warning (notes and pedantic tags are advice).
lintian --tag-display-limit 0 --fail-on error,warning "$deb" > "$E2E_DIR/lintian.log" 2>&1 ||
  fail "lintian reports: $(cat "$E2E_DIR/lintian.log")"
man -l "$stage/usr/share/man/man1/Tavrel.1.gz" 2> "$E2E_DIR/man.err" | grep -q -- '--locale' ||
  fail "the manual page does not show the --locale option: $(cat "$E2E_DIR/man.err")"
pass "lintian accepts the package; man Tavrel shows its options"

# --- the unpacked clock, run by an ordinary user ----------------------------------------------
home=$E2E_DIR/home
runtime=$E2E_DIR/runtime
pulse=$E2E_DIR/pulse
user_ini=$home/.config/Tavrel/Tavrel/Selvane.ini
mkdir -p "$(dirname "$user_ini")" "$runtime" "$pulse"
chmod 700 "$runtime"
# Armed for a quarter-hour alert with sound and window, so the alert at 10:15 shows that the
# clock read this file.
cat > "$user_ini" << 'INI'
[Sound]
Type=0
[MainWindow]
mainWindowX=100
mainWindowY=100
timerActive=true
timerMinutes=15
audioActive=true
visualActive=true
INI
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # Permissions do not bind root: the clock runs as an ordinary user, with a home of its own.
  chown -R nobody:nogroup "$home" "$runtime" "$pulse"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod -R a-w "$stage"

# run_log_tail: the unpacked clock's last messages, without the import trace.
run_log_tail() { grep -v '^qt\.qml\.import:' "$E2E_DIR/run.log" | tail -n 20; }

# "${as_the_user[@]}" COMMAND...: runs it as that user, in its home, with no configuration
# directory set. Every step execs the next, so a background job's $! is the command's own pid.
as_the_user=(env -u XDG_CONFIG_HOME -u XAUTHORITY HOME="$home" XDG_RUNTIME_DIR="$runtime"
             PULSE_SERVER="unix:$pulse/native" LANG=C.UTF-8 LC_ALL=C.UTF-8 "${as_user[@]}")

out=$("${as_the_user[@]}" "$exe" --version 2>&1) || fail "the unpacked clock's --version exited with $?: $out"
[ "$out" = "Tavrel $version" ] || fail "--version printed '$out', expected 'Tavrel $version'"
pass "the unpacked clock's --version prints \"$out\""

# The user's own sound server (the test command's one is private to root), with a null sink
# whose monitor is recorded.
"${as_the_user[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
  --log-target=file:"$pulse/log" --load="module-null-sink sink_name=tavrel_deb" \
  --load="module-native-protocol-unix socket=$pulse/native auth-anonymous=1" > /dev/null 2>&1 &
PULSE_PID=$!
pkg_cleanup() {
  kill "$PULSE_PID" 2> /dev/null || true
  wait "$PULSE_PID" 2> /dev/null || true
  chmod -R u+w "$stage" 2> /dev/null || true
  e2e_cleanup
}
trap pkg_cleanup EXIT
export PULSE_SERVER=unix:$pulse/native TAVREL_TEST_SINK=tavrel_deb
pulse_answers() { pactl info > /dev/null 2>&1; }
wait_for 5 pulse_answers || fail "the user's PulseAudio did not start: $(cat "$pulse/log" 2> /dev/null)"

set_clock "2026-12-18 10:14:56"
start_recording
# libfaketime is preloaded only after the change of user, so its shared state belongs to it.
"${as_the_user[@]}" env LD_PRELOAD="$FAKETIME_LIB" FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 QML_IMPORT_TRACE=1 "$exe" > "$E2E_DIR/run.log" 2>&1 &
APP_PID=$!
main=$(wait_window_pid "$APP_PID" 15) || fail "the unpacked clock's window did not appear: $(run_log_tail)"
want_user=$(id -un)
[ ${#as_user[@]} -eq 0 ] || want_user=nobody
[ "$(stat -c %U /proc/"$APP_PID")" = "$want_user" ] || fail "the clock does not run as $want_user"

# The clock on screen, read back as text, once it is drawn.
wait_drawn "$main"
import -window "$main" "$E2E_ARTIFACTS/package-deb-main.png"
convert "$E2E_ARTIFACTS/package-deb-main.png" -colorspace gray -negate -threshold 60% "$E2E_DIR/ocr.png"
text=$(tesseract "$E2E_DIR/ocr.png" - -l eng 2> /dev/null)
grep -qE "10:14:5[6-9] AM" <<< "$text" || fail "no time near 10:14:56 AM on screen: $text"
grep -qE "Friday, (18 December|December 18,) 2026" <<< "$text" || fail "no date on screen: $text"
wm_class=$(xprop -id "$main" WM_CLASS)
grep -q '"Tavrel", "Tavrel"$' <<< "$wm_class" || fail "the window's class ($wm_class) is not the entry's StartupWMClass"
pass "the unpacked clock shows \"$(grep -oE '10:14:5[0-9] AM' <<< "$text" | head -n 1)\" and the date; its window class matches the menu entry"

alert=$(wait_window "Time to ID!" 8) || fail "no alert at 10:15:00: the armed timer in $user_ini was not read"
# The bell heard in the recording (the check below says when it is not).
wait_for 5 sound_heard || true
stop_recording
shot=$(screenshot package-deb-clock)
onset=$(onset_after 0.1)
[ -n "$onset" ] || fail "the alert played no sound"
pass "the settings in ~/.config/Tavrel/Tavrel/Selvane.ini were read: at 10:15:00 the alert window opened and the bell sounded (screenshot $shot)"

# The settings window and the file dialog of the custom sound, whose modules load only then.
click_window "$alert" 100 100
wait_window_gone "Time to ID!" 5 || fail "the alert window did not close on a click"
click_window "$main" 200 250 # "Settings"
settings=$(wait_window "Settings Menu" 5) || fail "\"Settings\" opened no settings window"
wait_drawn "$settings"
click_window "$settings" 105 42 # the sound combo box
sleep 0.5
click_window "$settings" 85 197 # its "Custom WAV..." entry
wait_window "Select a WAV File" 5 > /dev/null || fail "choosing the custom sound opened no file dialog"
sleep 0.5

# Everything the running clock loaded that no linker saw: Qt and QML plugins, the QML modules
# whose definitions it read, GStreamer plugins.
loaded=$( { grep -o '/[^ ]*\.so[^ ]*$' /proc/"$APP_PID"/maps |
              grep -E '/qt6/(plugins|qml)/|/gstreamer-1\.0/'
            grep -oE '(qmldir found at|loaded) "/[^"]*/qmldir"' "$E2E_DIR/run.log" | grep -o '/[^"]*'
          } | sort -u)
[ -n "$loaded" ] || fail "found nothing the clock loaded at run time"
# What the package provides: its Depends and what they depend on in turn.
provided=$depends_names
for package in $depends_names; do
  provided+=$'\n'$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" | tr ',' '\n' | sed 's/^ *//; s/[ :].*//')
done
# GStreamer loads the plugins the system has besides (PipeWire's, on a desktop that has it, for its
# device monitor): those are optional, and a run with only the dependencies' plugins below shows
# that the clock does not need them.
needed=
optional=
while read -r file; do
  package=$(owner "$file") || fail "no package holds $file, which the clock loaded"
  if ! grep -qx "$package" <<< "$provided"; then
    [[ $file == */gstreamer-1.0/* ]] || fail "the clock loaded $file of $package, which the package does not depend on"
    optional+="$package ($(basename "$file"))"$'\n'
    continue
  fi
  needed+=$package$'\n'
done <<< "$loaded"
needed=$(sort -u <<< "$needed")
optional=$(sort -u <<< "$optional" | grep . || true)
# And every dependency added by hand (those without a version) is something the clock loaded.
for package in $(grep -v '(' <<< "$depends"); do
  grep -qx "$package" <<< "$needed" || fail "Depends names $package, but the clock loaded nothing of it"
done
pass "every run-time plugin and QML module the clock loaded ($(wc -l <<< "$loaded") files) is in a dependency: $(tr '\n' ' ' <<< "$needed")${optional:+; optional GStreamer plugins the system has: $(tr '\n' ' ' <<< "$optional")}"

# Ended like a logout; choosing the custom sound was saved in the per-user file, none was
# written next to the executable.
stop_clock
[ -e "$stage/usr/bin/Selvane.ini" ] && fail "a settings file appeared next to the unpacked executable"
awk '/^\[Sound\]/ { s = 1; next } /^\[/ { s = 0 } s && $0 == "Type=3" { found = 1 } END { exit !found }' "$user_ini" ||
  fail "the custom sound was not saved in $user_ini: $(cat "$user_ini")"
grep -q '^timerActive=true$' "$user_ini" || fail "the armed timer was lost: $(cat "$user_ini")"
errors=$(grep -v '^qt\.qml\.import:' "$E2E_DIR/run.log" | grep -iE 'error|not installed|cannot|failed' || true)
[ -z "$errors" ] || fail "the unpacked clock reported: $errors"
pass "the unpacked, read-only clock keeps its settings in ~/.config/Tavrel/Tavrel/Selvane.ini"

# With only the GStreamer plugins of the package's dependencies, the armed alert still sounds.
if [ -n "$optional" ]; then
  gst_dir=$E2E_DIR/gst-plugins
  mkdir -p "$gst_dir"
  while read -r plugin; do
    ln -sf "$plugin" "$gst_dir/"
  done < <(while read -r package; do dpkg -L "$package" 2>/dev/null || true; done <<< "$provided" |
             grep '/gstreamer-1\.0/[^/]*\.so$' || true)
  [ -n "$(ls "$gst_dir")" ] || fail "the package's dependencies hold no GStreamer plugin"
  cat > "$user_ini" << 'INI'
[Sound]
Type=0
[MainWindow]
timerActive=true
timerMinutes=15
INI
  [ ${#as_user[@]} -eq 0 ] || chown -R nobody:nogroup "$home" "$E2E_DIR/gst-plugins"
  set_clock "2026-12-18 10:29:56"
  start_recording
  "${as_the_user[@]}" env GST_PLUGIN_SYSTEM_PATH_1_0="$gst_dir" GST_PLUGIN_PATH_1_0= \
    GST_REGISTRY_1_0="$home/gst-registry.bin" LD_PRELOAD="$FAKETIME_LIB" \
    FAKETIME_TIMESTAMP_FILE="$FAKETIME_FILE" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$exe" > "$E2E_DIR/run-needed.log" 2>&1 &
  APP_PID=$!
  wait_window_pid "$APP_PID" 15 > /dev/null || fail "the clock with only its dependencies' GStreamer plugins did not start"
  wait_window "Time to ID!" 8 > /dev/null || fail "no alert at 10:30:00 with only the dependencies' GStreamer plugins"
  wait_for 5 sound_heard || true
  stop_recording
  [ -n "$(onset_after 0.1)" ] || fail "with only the dependencies' GStreamer plugins the alert is silent: $(tail -n 5 "$E2E_DIR/run-needed.log")"
  stop_clock
  pass "with only the GStreamer plugins of its dependencies ($(ls "$gst_dir" | wc -l) files) the alert sounds: $(tr '\n' ' ' <<< "$optional")are optional"
fi
