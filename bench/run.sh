#!/usr/bin/env bash
# Benchmark of the clock against its floors: installs what is missing, builds the clock in Release
# and the floor program (bench/floor), then runs bench/bench.py on private X servers and a private
# PulseAudio server. Arguments go to bench.py (see bench/bench.py --help), e.g. a smoke run:
#   bench/run.sh --runs 1 --idle 10 --alerts 12 --long-alerts 2 --paplay 1
# Build directory: $BUILD_DIR (default build-bench); results in $BUILD_DIR/bench/ unless --out.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}

"$root/scripts/install-deps.sh" --headless

# What the benchmark itself runs: the window manager, the sound server and its tools, the clock's
# wall-clock mover, the clicker, xclock (a floor) and Debian's python3 with its X library (the
# damage events).
bench_packages=(openbox pulseaudio pulseaudio-utils libfaketime xdotool x11-apps python3 python3-xlib)
missing=()
for p in "${bench_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" --parallel
cmake -S "$root/bench/floor" -B "$build/floor" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/floor" --parallel

exec /usr/bin/python3 "$root/bench/bench.py" --build "$build" "$@"
