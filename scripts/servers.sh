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
# -noreset: by default the server resets when its last client disconnects, and drops a client that
# connects meanwhile ("Failed to open the display"); a window manager starting while the readiness
# checks below come and go is such a client.
start_x_server() {
  local run=$1
  exec 3> "$run/display"
  Xvfb -displayfd 3 -screen 0 "${TAVREL_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp -noreset \
    > "$run/xvfb.log" 2>&1 &
  server_pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
  [ -s "$run/display" ] || { echo "Xvfb did not start"; cat "$run/xvfb.log"; return 1; }
  export DISPLAY=:$(cat "$run/display")
  if [ "${2:-}" = --window-manager ]; then
    mkdir -p "$run/home"
    HOME=$run/home openbox --sm-disable > "$run/openbox.log" 2>&1 &
    local wm=$!
    server_pids+=("$wm")
    # It announces itself on the root window early in its start, while it cannot yet manage
    # windows: a window shown before it can stays unmapped (openbox on a busy machine takes the
    # redirected map request and never maps the window). Ready once a window shown for the
    # purpose is framed; until then such a window is shown again, each a fresh one.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    wait_window_manager_ready 30 || {
      echo "the window manager manages no window ($(kill -0 "$wm" 2> /dev/null && echo "it runs" || echo "it has ended")); its log:"
      tail -n 20 "$run/openbox.log"
      return 1
    }
  fi
}

# wait_window_manager_ready SECONDS: shows windows until the window manager frames one.
wait_window_manager_ready() {
  local end=$(($(date +%s) + $1)) probe win framed
  while [ "$(date +%s)" -lt "$end" ]; do
    xmessage -title tavrel-wm-probe -geometry +0+0 probe > /dev/null 2>&1 &
    probe=$!
    framed=
    for _ in $(seq 20); do
      win=$(xdotool search --name '^tavrel-wm-probe$' 2>/dev/null | head -n 1 || true)
      if [ -n "$win" ] && xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; then
        framed=1
        break
      fi
      sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    [ -n "$framed" ] && return 0
  done
  return 1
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
