#!/usr/bin/env bash
# Without sound the clock still alerts: with no audio server at all, and with a custom sound that
# is missing, empty, not a WAV file, a WAV file with a broken header or a file far larger than any
# sound, the alert windows open on time, nothing is heard, and the clock goes on to the next alert.
source "$(dirname "$0")/../e2e/lib.sh" "$1"
source "$(dirname "$0")/rlib.sh"
use_accessibility_tree

sounds=$E2E_DIR/sounds
mkdir -p "$sounds"
: > "$sounds/empty.wav"
echo "this is not a sound" > "$sounds/text.wav"
head -c 65536 /dev/urandom > "$sounds/noise.wav"
# A real WAV file whose format chunk is garbage (channels, rate and sizes all 0xff).
cp "$(dirname "$0")/../../sounds/bell.wav" "$sounds/broken.wav"
printf '\xff%.0s' $(seq 20) | dd of="$sounds/broken.wav" bs=1 seek=16 conv=notrunc status=none
# A WAV header that promises far more data than the file holds.
head -c 44 "$(dirname "$0")/../../sounds/bell.wav" > "$sounds/truncated.wav"
# A playable bell followed by 60 MB of nothing: no alert sound is that large.
cp "$(dirname "$0")/../../sounds/bell.wav" "$sounds/huge.wav"
truncate -s 60M "$sounds/huge.wav"

# two_alerts CASE TYPE WAVFILE [PULSE_SERVER]: two interval alerts in a row, each opening on time.
two_alerts() {
  local name=$1 type=$2 wav=$3 server=${4:-$PULSE_SERVER}
  write_ini << INI
[Sound]
Type=$type
WavFile=$wav
Volume=100
[MainWindow]
timerActive=true
timerMinutes=1
autoCloseEnabled=false
INI
  set_clock "2026-05-04 09:29:30"
  PULSE_SERVER=$server start_clock
  [ -n "${RECORD:-}" ] && start_recording
  alert_at "2026-05-04 09:30:00"
  local first=$ALERT_DELAY
  wait_past "2026-05-04 09:30:00" 1
  dismiss
  alert_at "2026-05-04 09:31:00"
  local second=$ALERT_DELAY
  wait_past "2026-05-04 09:31:00" 1.5
  alive "$name"
  if [ -n "${RECORD:-}" ]; then
    stop_recording
    is_silent 0.3 "$(soxi -D "$REC_FILE")" || fail "$name: something sounded"
  fi
  dismiss
  end_clock "$name"
  pass "$name: alert windows ${first}s and ${second}s after their minutes, no crash, no hang"
}

# settings_text [PULSE_SERVER]: what the settings window says, opened from a clock started
# with that audio server.
settings_text() {
  local server=${1:-$PULSE_SERVER} win
  write_ini < /dev/null
  PULSE_SERVER=$server start_clock
  click_control settings
  win=$(wait_window "Settings Menu" 15) || fail "the settings window did not open"
  control test_sound
  wait_drawn "$win"
  ocr_window "$win" | tr '\n' ' '
  stop_clock
}

# No audio server: the stream has nowhere to go (and no sound card exists here either).
two_alerts "no audio server" 0 "" "unix:$E2E_DIR/no-such-server"
# The settings window says that no sound can be played, and says nothing of the kind otherwise.
text=$(settings_text "unix:$E2E_DIR/no-such-server")
grep -q "No sound device" <<< "$text" || fail "no audio server: the settings window reads '$text'"
text=$(settings_text)
grep -qi "sound device" <<< "$text" && fail "with an audio server the settings window reads '$text'"
grep -q "Audio Volume Control" <<< "$text" || fail "the settings window's text was not read: '$text'"
pass "the settings window says \"No sound device\" with no audio server only"

RECORD=1
while read -r name file; do
  two_alerts "custom sound $name" 3 "file://$sounds/$file"
done << 'CASES'
missing       missing.wav
empty         empty.wav
not-a-wav     text.wav
random-bytes  noise.wav
broken-header broken.wav
truncated     truncated.wav
oversized     huge.wav
CASES
grep -q "huge\.wav.*not played" "$E2E_DIR/app.log" || fail "the oversized sound was not logged"
pass "the oversized sound is logged: $(grep -m1 'huge\.wav' "$E2E_DIR/app.log")"
