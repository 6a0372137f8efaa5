#!/usr/bin/env bash
# Private servers for running the clock where no desktop exists: an X server (with a window
# manager when asked) and a PulseAudio server with a null sink. Source it; the caller traps EXIT
# with servers_stop. Each function takes the run directory the servers keep their files in.

server_pids=()

servers_stop() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

# start_x_server RUN_DIR [--window-manager]: Xvfb on the first free display; exports DISPLAY.
# The screen is TAVREL_SCREEN_SIZE (WIDTHxHEIGHT) when set, else 1280x1024.
start_x_server() {
  local run=$1
  exec 3> "$run/display"
  Xvfb -displayfd 3 -screen 0 "${TAVREL_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp > "$run/xvfb.log" 2>&1 &
  server_pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
  [ -s "$run/display" ] || { echo "Xvfb did not start"; cat "$run/xvfb.log"; return 1; }
  export DISPLAY=:$(cat "$run/display")
  if [ "${2:-}" = --window-manager ]; then
    mkdir -p "$run/home"
    HOME=$run/home openbox --sm-disable > "$run/openbox.log" 2>&1 &
    server_pids+=($!)
    # Ready once it has announced itself on the root window: a window mapped before that is
    # placed and framed by nobody.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
  fi
}

# start_sound_server RUN_DIR: PulseAudio with the null sink TAVREL_TEST_SINK as default; exports
# PULSE_SERVER. A silent low-latency stream keeps the sink running, so recordings of its monitor
# start at once and sounds reach it without delay.
start_sound_server() {
  local run=$1
  mkdir -p -m 700 "$run/pulse" "$run/home"
  export PULSE_SERVER=unix:$run/pulse/native
  export TAVREL_TEST_SINK=tavrel_null
  HOME=$run/home PULSE_RUNTIME_PATH=$run/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes --log-target=file:"$run/pulseaudio.log" \
    --load="module-null-sink sink_name=$TAVREL_TEST_SINK" \
    --load="module-native-protocol-unix socket=$run/pulse/native auth-anonymous=1" \
    --load="module-always-sink" > /dev/null 2>&1 &
  server_pids+=($!)
  for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
  pactl info > /dev/null 2>&1 || { echo "PulseAudio did not start"; cat "$run/pulseaudio.log"; return 1; }
  pactl set-default-sink "$TAVREL_TEST_SINK"
  pacat --playback --latency-msec=20 --device="$TAVREL_TEST_SINK" --format=s16le --rate=44100 \
    --channels=2 < /dev/zero &
  server_pids+=($!)
}
