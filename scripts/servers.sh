#!/usr/bin/env bash
# Private servers for running the clock where no desktop exists: an X server (with a window
# manager when asked), a D-Bus session bus and a PulseAudio server with a null sink. Source it;
# the caller traps EXIT with servers_stop. Each function takes the run directory the servers keep
# their files in. Each server started is in server_pids (sourcing the file again starts a new,
# empty list); servers_stop ends those and only those.

server_pids=()
server_displays=() # "PID DISPLAY_NUMBER SOCKET_INODE" of each X server in server_pids

# wait_for SECONDS COMMAND...: runs the command until it succeeds; fails once the time is up.
wait_for() {
  local end=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

servers_stop() {
  stop_server_pids "${server_pids[@]}"
  server_pids=()
  server_displays=()
}

# stop_server_pids PID...: SIGTERM to each, SIGKILL to what has not ended 5 s later; returns once
# all have ended. An X server that could not remove its socket (one killed) leaves none behind:
# those of the displays in server_displays go with it.
stop_server_pids() {
  local pid entry number inode running spawned=()
  # What a server started goes with it: a session bus starts the services asked for by name
  # (KDE's notification service is plasma_waitforname, which waits on after the bus has gone).
  for pid in "$@"; do
    while read -r child; do [ -n "$child" ] && spawned+=("$child"); done < <(pgrep -P "$pid" 2> /dev/null || true)
  done
  for pid in "${spawned[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "$@"; do kill -TERM "$pid" 2> /dev/null || true; done
  for _ in $(seq 100); do
    running=
    for pid in "$@"; do kill -0 "$pid" 2> /dev/null && running=1; done
    [ -n "$running" ] || break
    sleep 0.05
  done
  for pid in "${spawned[@]}"; do kill -KILL "$pid" 2> /dev/null || true; done
  for pid in "$@"; do
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  for entry in "${server_displays[@]}"; do
    read -r pid number inode <<< "$entry"
    for running in "$@"; do
      if [ "$running" = "$pid" ]; then remove_x_leftovers "$number" "$pid" "$inode"; fi
    done
  done
}

# x_leftovers DISPLAY_NUMBER PID SOCKET_INODE: the socket and lock file the display's X server
# (PID) left behind, if it has ended. With -displayfd an X server makes no lock file, and takes the
# first number whose abstract socket is free, replacing the socket file of that number: a socket
# file is this server's only while it is the same file and no server holds the number.
x_leftovers() {
  local socket=/tmp/.X11-unix/X$1 lock=/tmp/.X$1-lock
  kill -0 "$2" 2> /dev/null && return 0
  if [ -f "$lock" ] && [ "$(tr -d ' \n' 2> /dev/null < "$lock")" = "$2" ]; then echo "$lock"; fi
  [ -S "$socket" ] && [ "$(stat -c %i "$socket" 2> /dev/null)" = "$3" ] || return 0
  grep -q " @$socket\$" /proc/net/unix && return 0
  echo "$socket"
}

# remove_x_leftovers DISPLAY_NUMBER PID SOCKET_INODE: removes them.
remove_x_leftovers() {
  local file
  for file in $(x_leftovers "$@"); do rm -f "$file"; done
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
  local entry
  entry="${server_pids[-1]} ${DISPLAY#:} $(stat -c %i "/tmp/.X11-unix/X${DISPLAY#:}" 2> /dev/null)"
  server_displays+=("$entry")
  # The test suite's check for what its tests left behind looks at each display started.
  if [ -n "${TAVREL_TEST_TMP:-}" ]; then echo "$entry" >> "$TAVREL_TEST_TMP/displays"; fi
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
  # Off the session bus: a server there takes the bus name org.PulseAudio1, and a second one on the
  # same bus (a test's own beside its servers') refuses to start.
  DBUS_SESSION_BUS_ADDRESS=unix:path=$run/pulse/no-bus HOME=$run/home PULSE_RUNTIME_PATH=$run/pulse \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 \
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

# start_session_bus RUN_DIR: a D-Bus session bus of its own; exports DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local run=$1
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$run/session-bus" \
    > "$run/session-bus.log" 2>&1 &
  server_pids+=($!)
  for _ in $(seq 100); do [ -S "$run/session-bus" ] && break; sleep 0.05; done
  [ -S "$run/session-bus" ] || { echo "the session bus did not start"; cat "$run/session-bus.log"; return 1; }
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$run/session-bus
}
