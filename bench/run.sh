#!/usr/bin/env bash
# Benchmark of the clock against its floors: installs what is missing, builds the clock in Release
# and the floor program (bench/floor), then runs bench/bench.py on private X servers and a private
# PulseAudio server. Arguments go to bench.py (see bench/bench.py --help), e.g. a smoke run:
#   bench/run.sh --runs 1 --idle 10 --alerts 12 --long-alerts 2 --paplay 1
# An earlier version measured beside it in the same run, from a git ref of this checkout or from
# a source tree (where the checkout is a copy without its history):
#   bench/run.sh --old main [bench.py arguments]
#   bench/run.sh --old-source DIR [bench.py arguments]
# Build directory: $BUILD_DIR (default build-bench); results in $BUILD_DIR/bench/ unless --out.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}

old_ref=
old_source=
case "${1:-}" in
  --old) old_ref=$2; shift 2 ;;
  --old-source) old_source=$(cd "$2" && pwd); shift 2 ;;
esac

# The build, a headless X server and what the benchmark itself runs (the window manager, the sound
# server and its tools, the clock's wall-clock mover, xclock, python3 with its X library, rigctld).
"$root/scripts/install-deps.sh" --bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" --parallel
cmake -S "$root/bench/floor" -B "$build/floor" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/floor" --parallel

old=()
if [ -n "$old_ref" ]; then
  old_source=$build/old-source
  rm -rf "$old_source"
  mkdir -p "$old_source"
  git -C "$root" archive "$old_ref" | tar -C "$old_source" -xf -
fi
if [ -n "$old_source" ]; then
  cmake -S "$old_source" -B "$build/old" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
  cmake --build "$build/old" --parallel
  old=(--old-build "$build/old")
fi

exec /usr/bin/python3 "$root/bench/bench.py" --build "$build" "${old[@]}" "$@"
