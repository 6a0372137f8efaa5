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
# A signal goes on to the desktop's test, which stops its desktop, before the sound server stops.
test_pid=
stop_test() {
  if [ -n "$test_pid" ]; then kill -TERM "$test_pid" 2> /dev/null || true; wait "$test_pid" || true; fi
  exit "$1"
}
trap 'stop_test 130' INT
trap 'stop_test 143' TERM
start_sound_server "$run"
# The desktops' folders, displays and programs (marked with the folder's name), for the check of
# what they left behind once they have ended (tests/leftovers.sh).
TAVREL_TEST_TMP=$(mktemp -d /tmp/tavrel-XXXXXXXX)
export TAVREL_TEST_TMP TAVREL_SUITE=${TAVREL_TEST_TMP##*/}
trap 'servers_stop; rm -rf "$run" "$TAVREL_TEST_TMP"' EXIT
bash "$root/tests/leftovers.sh" begin

failed=()
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(gnome kde)
for desktop in "${desktops[@]}"; do
  echo "=== $desktop"
  bash "$root/tests/desktops/test_$desktop.sh" "$build/Tavrel" &
  test_pid=$!
  if wait "$test_pid"; then
    echo "=== $desktop: passed"
  else
    echo "=== $desktop: FAILED"
    failed+=("$desktop")
  fi
  test_pid=
done
bash "$root/tests/leftovers.sh" check || failed+=("leftovers")
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
echo "all passed: ${desktops[*]}"
