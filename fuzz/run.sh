#!/usr/bin/env bash
# Fuzzes the settings-file input of the sound service under AddressSanitizer and UBSan for a fixed
# budget. Usage: fuzz/run.sh [seconds]   (default 120; build in fuzz/build, findings in
# fuzz/findings; each crash is also saved under tests/reliability/fuzz-crashes/ for the regression
# test that replays it).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
seconds=${1:-120}
build=$here/build

"$root/scripts/install-deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build"

corpus=$build/corpus
findings=$here/findings
mkdir -p "$corpus" "$findings"
cp "$here"/corpus/* "$corpus"/

# No network and no sound: a fuzzed custom-sound URL must not reach out, and the player has
# nowhere to play.
isolate=()
if unshare --net true 2>/dev/null; then isolate=(unshare --net); fi
export QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

set +e
"${isolate[@]}" "$build/settings_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
  -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" 2>&1 | tee "$build/fuzz.log" |
  grep -E '^#[0-9]+.*(pulse|DONE)|ERROR|SUMMARY|stat::' || true
rc=${PIPESTATUS[0]}
set -e

crashes=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
if [ "$crashes" -gt 0 ]; then
  mkdir -p "$root/tests/reliability/fuzz-crashes"
  cp "$findings"/crash-* "$findings"/timeout-* "$findings"/oom-* "$root/tests/reliability/fuzz-crashes/" 2>/dev/null || true
  echo "fuzzer findings: $crashes (copied to tests/reliability/fuzz-crashes/)"
  exit 1
fi
[ "$rc" -eq 0 ] || { echo "the fuzzer ended with $rc"; tail -n 30 "$build/fuzz.log"; exit "$rc"; }
echo "clean: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz.log") in ${seconds}s"
