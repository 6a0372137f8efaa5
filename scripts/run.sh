#!/usr/bin/env bash
# Builds the clock in Release and starts it; arguments go to the clock (e.g. --locale de_DE).
# Where no display exists it runs on a private Xvfb, saves a screenshot once the first frame is up,
# prints its path and keeps running until interrupted.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" --parallel

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/Tavrel" "$@"
fi

# No display: a private X server, and a screenshot of the first frame.
"$root/scripts/install-deps.sh" --headless
run=$(mktemp -d /tmp/tavrel-run.XXXXXX)
source "$root/scripts/servers.sh"
trap servers_stop EXIT
trap 'exit 130' INT TERM
start_x_server "$run"

"$build/Tavrel" "$@" &
app=$!
server_pids+=($app)
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$app" --name '^Tavrel$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || { wait "$app"; exit $?; }
  sleep 0.1
done
sleep 1 # the first tick and frame
shot=$run/tavrel.png
import -window "$window" "$shot"
echo "No display here: the clock runs on Xvfb $DISPLAY. Screenshot: $shot"
echo "Press Ctrl+C to stop it."
wait "$app"
