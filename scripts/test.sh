#!/usr/bin/env bash
# Builds the clock and runs every test, side by side. The end-to-end, fault and package tests each
# start their own X server, window manager, session bus and sound server (tests/e2e/lib.sh); the
# others share the private X server (with a window manager) and PulseAudio server with a null sink
# started here.
# Usage: scripts/test.sh [ctest arguments...]      Build directory: $BUILD_DIR (default build-tests).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-tests}

"$root/scripts/install-deps.sh" --test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build "$build" --parallel

run=$(mktemp -d /tmp/tavrel-test.XXXXXX)
# The folders of the tests that start their own servers, this run's own (tests/CMakeLists.txt).
TAVREL_TEST_TMP=$(mktemp -d /tmp/tavrel-XXXXXXXX)
export TAVREL_TEST_TMP
source "$root/scripts/servers.sh"
trap 'servers_stop; rm -rf "$run" "$TAVREL_TEST_TMP"' EXIT
trap 'exit 130' INT TERM

mkdir -m 700 "$run/xdg" "$run/home"
export XDG_RUNTIME_DIR=$run/xdg
export XDG_CONFIG_HOME=$run/home/.config

# A window manager gives decorations and enforces stays-on-top.
start_x_server "$run" --window-manager
start_sound_server "$run"

cd "$build"
# Each test runs once: a test that fails fails the run.
ctest --output-on-failure --parallel "$(nproc)" "$@"
