#!/usr/bin/env bash
# The running clock's wall time changes under an armed timer: set forward past a qualifying minute
# it raises nothing for that minute and the next one alerts on time; set back within a minute, or
# back an hour and forward again into a minute that has alerted, it repeats no alert; across
# Berlin's daylight-saving changes and in Kathmandu (UTC+5:45) it alerts at the right local minutes
# in local mode and the right UTC minutes in UTC mode.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"

utc() { TZ=UTC date -d "$1" +@%s; }

# armed INTERVAL UTC_MODE: a settings file with the timer armed, windows only, no auto-close.
armed() {
  write_ini << INI
[MainWindow]
timerActive=true
timerMinutes=$1
useUtcTime=$2
use24HourClock=true
audioActive=false
autoCloseEnabled=false
INI
}

armed 15 false
set_clock "2026-12-18 10:14:50"
start_clock
set_clock "2026-12-18 10:16:10"
no_alert_until "2026-12-18 10:16:13"
set_clock "2026-12-18 10:15:30"
no_alert_until "2026-12-18 10:15:33"
pass "set forward past 10:15:00 (to 10:16:10, then back to 10:15:30): no alert for 10:15"
alert_at "2026-12-18 10:30:00"
pass "the next qualifying minute, 10:30, alerts on time (${ALERT_DELAY}s)"
# Set back once the minute is well past.
wait_past "2026-12-18 10:30:00" 1.5
dismiss
set_clock "2026-12-18 10:29:58"
no_alert_until "2026-12-18 10:30:03"
pass "set back from 10:30:02 to 10:29:58: 10:30 does not alert again"
alert_at "2026-12-18 10:45:00"
dismiss
pass "and 10:45 alerts on time after it (${ALERT_DELAY}s)"
# Back an hour (an alert comes in between), then forward again into the minute that alerted.
alert_at "2026-12-18 09:45:00"
dismiss
pass "set back an hour: 09:45 alerts (${ALERT_DELAY}s)"
set_clock "2026-12-18 10:44:58"
no_alert_until "2026-12-18 10:45:03"
pass "forward again into 10:45, which has alerted: no second alert"
alert_at "2026-12-18 11:00:00"
dismiss
end_clock "set forward and back"
pass "and 11:00 alerts on time after it (${ALERT_DELAY}s)"

# Berlin, local mode, every 30 minutes: 01:30 CET, then 03:00 CEST (02:00 never comes); in
# October 02:30 CEST, 02:00 CET (the hour again) and 02:30 CET.
armed 30 false
set_clock "$(utc '2026-03-29 00:20:00')"
TZ=Europe/Berlin start_clock
for at in '2026-03-29 00:30:00' '2026-03-29 01:00:00' '2026-03-29 01:30:00' \
          '2026-10-25 00:30:00' '2026-10-25 01:00:00' '2026-10-25 01:30:00'; do
  alert_at "$(utc "$at")"
  local_time=$(TZ=Europe/Berlin date -d "@$(fake_epoch "$(utc "$at")")" '+%H:%M %Z')
  dismiss
  pass "Berlin, local mode: alert at $local_time ($at UTC, ${ALERT_DELAY}s)"
done
# Local 02:15 CEST (00:15 UTC) and 02:15 CET (01:15 UTC) are no multiples of 30: silence.
set_clock "$(utc '2026-10-25 01:14:58')"
no_alert_until "$(utc '2026-10-25 01:15:03')"
end_clock "Berlin local mode"

# Berlin, UTC mode, every hour only: 00:00 and 01:00 UTC, whatever the local hour.
armed 0 true
set_clock "$(utc '2026-10-24 23:50:00')"
TZ=Europe/Berlin start_clock
for at in '2026-10-25 00:00:00' '2026-10-25 01:00:00'; do
  alert_at "$(utc "$at")"
  dismiss
  pass "Berlin, UTC mode: alert at $at UTC (${ALERT_DELAY}s)"
done
end_clock "Berlin UTC mode"

# Kathmandu, every hour only: local full hours are UTC hh:15; in UTC mode UTC hh:00.
armed 0 false
set_clock "$(utc '2026-06-01 04:50:00')"
TZ=Asia/Kathmandu start_clock
set_clock "$(utc '2026-06-01 04:59:58')"
no_alert_until "$(utc '2026-06-01 05:00:03')"
alert_at "$(utc '2026-06-01 05:15:00')"
dismiss
end_clock "Kathmandu local mode"
pass "Kathmandu, local mode: nothing at 05:00 UTC, alert at 11:00 local (05:15 UTC, ${ALERT_DELAY}s)"
armed 0 true
set_clock "$(utc '2026-06-01 05:50:00')"
TZ=Asia/Kathmandu start_clock
set_clock "$(utc '2026-06-01 06:14:58')"
no_alert_until "$(utc '2026-06-01 06:15:03')"
alert_at "$(utc '2026-06-01 07:00:00')"
dismiss
end_clock "Kathmandu UTC mode"
pass "Kathmandu, UTC mode: nothing at 12:00 local, alert at 07:00 UTC (${ALERT_DELAY}s)"
