#!/usr/bin/env bash
# A settings file that holds only some keys keeps them: the keys present survive a start and
# the ones missing are added with their defaults.
source "$(dirname "$0")/lib.sh" "$1"

# group|stored keys (';'-separated)|key that must read back|value
cases=(
  "MainWindow|timerMinutes=1;autoCloseEnabled=false|timerMinutes|1"
  "MainWindow|timerMinutes=1;autoCloseEnabled=false|autoCloseEnabled|false"
  "MainWindow|useUtcTime=true|useUtcTime|true"
  "MainWindow|mainWindowX=300;timerActive=true|timerActive|true"
  "AlertWindow|alertwindowVertY=250|alertwindowVertY|250"
  "AlertWindow|alertwindowPosY=120;alertwindowHighX=500|alertwindowHighX|500"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r group keys key value <<< "$entry"
  { echo "[$group]"; tr ';' '\n' <<< "$keys"; } | write_ini
  start_clock
  # The settings elements add the missing keys half a second after the start.
  wait_for 5 ini_has MainWindow visualActive || fail "[$group] $keys: missing keys were not added"
  close_main_window
  [ "$(ini_get "$group" "$key")" = "$value" ] ||
    fail "[$group] $keys: $key reads '$(ini_get "$group" "$key")' after a start, not '$value'"
  [ -n "$(ini_get MainWindow visualActive)" ] || fail "[$group] $keys: missing keys were not added"
  pass "[$group] $keys keeps $key=$value"
done
