#!/usr/bin/env bash
# Builds the clock and runs every test on a private X server (with a window manager) and a private
# PulseAudio server whose null sink the end-to-end tests record.
# Usage: scripts/test.sh [ctest arguments...]      Build directory: $BUILD_DIR (default build-tests).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-tests}

"$root/scripts/install-deps.sh" --test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel

run=$(mktemp -d /tmp/tavrel-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$run/xdg" "$run/pulse" "$run/home"
export XDG_RUNTIME_DIR=$run/xdg
export XDG_CONFIG_HOME=$run/home/.config

# X server on the first free display, and a window manager for decorations and stays-on-top.
exec 3> "$run/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$run/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
[ -s "$run/display" ] || { echo "Xvfb did not start"; cat "$run/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$run/display")
HOME=$run/home openbox --sm-disable > "$run/openbox.log" 2>&1 &
pids+=($!)

# PulseAudio with a null sink; a silent stream keeps the sink running so recordings start at once.
export PULSE_SERVER=unix:$run/pulse/native
export TAVREL_TEST_SINK=tavrel_null
HOME=$run/home PULSE_RUNTIME_PATH=$run/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disable-shm=yes --log-target=file:"$run/pulseaudio.log" \
  --load="module-null-sink sink_name=$TAVREL_TEST_SINK" \
  --load="module-native-protocol-unix socket=$run/pulse/native auth-anonymous=1" \
  --load="module-always-sink" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
pactl info > /dev/null 2>&1 || { echo "PulseAudio did not start"; cat "$run/pulseaudio.log"; exit 1; }
pactl set-default-sink "$TAVREL_TEST_SINK"
pacat --playback --latency-msec=20 --device="$TAVREL_TEST_SINK" --format=s16le --rate=44100 --channels=2 < /dev/zero &
pids+=($!)

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
