#!/usr/bin/env bash
# The desktop tests: the clock's alert on the real GNOME Shell and KDE Plasma (KWin), each started
# headless on Wayland by its test. Not part of scripts/test.sh: the two desktops add some 1.5 GB
# of packages and take about a minute each to run.
# Usage: tests/desktops/run.sh [gnome] [kde]      (both by default; build directory: $BUILD_DIR,
# default build-tests; screenshots go to <build>/e2e-artifacts/desktops)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD_DIR:-$root/build-tests}

"$root/scripts/install-deps.sh" --desktops
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON > /dev/null
cmake --build "$build" --parallel --target Tavrel

run=$(mktemp -d /tmp/tavrel-desktops.XXXXXX)
source "$root/scripts/servers.sh"
trap 'servers_stop; rm -rf "$run"' EXIT
trap 'exit 130' INT TERM
start_sound_server "$run"

failed=()
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(gnome kde)
for desktop in "${desktops[@]}"; do
  echo "=== $desktop"
  if bash "$root/tests/desktops/test_$desktop.sh" "$build/Tavrel"; then
    echo "=== $desktop: passed"
  else
    echo "=== $desktop: FAILED"
    failed+=("$desktop")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
echo "all passed: ${desktops[*]}"
