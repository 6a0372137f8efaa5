#!/usr/bin/env bash
# Long run: drives the real clock through many interval alerts by setting its wall clock to just
# before successive qualifying minutes and dismissing each window. Every alert must come exactly
# once and on time, the settings file must stay valid throughout, and the resident memory after
# warm-up must stay flat; it is reported every 50 alerts.
# Usage: tests/reliability/soak.sh [ALERTS (default 200)] [path/to/Tavrel (default build-tests)]
# It runs on servers of its own (an X server with openbox, PulseAudio), as every end-to-end test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
alerts=${1:-200}
exe=$(readlink -f "${2:-$here/../../build-tests/Tavrel}")

source "$here/../e2e/lib.sh" "$exe"
source "$here/rlib.sh"

# Under libfaketime every thread that ends leaves memory behind (measured: about 3 MB for each
# alert window drawn by a render thread of its own, about 15 kB per window without libfaketime).
# The clock's software renderer draws on the GUI thread; the basic loop keeps it there also when
# the soak runs with QT_QUICK_BACKEND=rhi, so that the soak measures the clock and not the tool.
export QSG_RENDER_LOOP=basic

# ini_valid: every line of the settings file is a group, a key=value or blank, and the armed
# timer and its interval are still there.
ini_valid() {
  awk '/^$/ || /^\[[A-Za-z]+\]$/ || /^[A-Za-z0-9]+=/ { next } { bad = 1; print "bad line: " $0 } END { exit bad }' "$INI" ||
    fail "the settings file is damaged after alert $1: $(cat "$INI")"
  [ "$(ini_get MainWindow timerActive)" = true ] && [ "$(ini_get MainWindow timerMinutes)" = 1 ] ||
    fail "the settings file lost the armed timer after alert $1: $(cat "$INI")"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }

write_ini << 'INI'
[Sound]
Type=2
Volume=30
[MainWindow]
timerActive=true
timerMinutes=1
autoCloseEnabled=true
INI
base=$(fake_epoch "2026-12-18 09:59:30")
set_clock "@$base"
start_clock
declare -a rss
rss[0]=$(rss_kb)
echo "alerts 0: RSS $((rss[0] / 1024)) MB"
worst=0
for i in $(seq 1 "$alerts"); do
  minute=$((base + 30 + i * 60))
  alert_at "@$minute" 1
  awk -v d="$ALERT_DELAY" -v w="$worst" 'BEGIN { exit !(d > w) }' && worst=$ALERT_DELAY
  dismiss
  # Exactly once: no second window in the rest of the minute's first five seconds (the clock is
  # moved on to its fourth second, which the alert rule treats like any other).
  set_clock "@$((minute + 4))"
  no_alert_until "@$((minute + 5))"
  alive "after alert $i"
  ini_valid "$i"
  if [ $((i % 50)) -eq 0 ] || [ "$i" -eq "$alerts" ]; then
    rss[$i]=$(rss_kb)
    echo "alerts $i: RSS $((rss[$i] / 1024)) MB"
  fi
done
pass "$alerts alerts, each exactly once, the latest ${worst}s after its minute; the settings file stayed valid"

# Flat after warm-up: from the 50th alert on, RSS grows by less than 8 MB.
if [ "$alerts" -ge 100 ]; then
  growth=$(((rss[$alerts] - rss[50]) / 1024))
  [ "$growth" -lt 8 ] || fail "RSS grew by $growth MB from alert 50 to alert $alerts"
  pass "RSS from alert 50 to alert $alerts changed by $growth MB"
fi
end_clock "after the soak"
