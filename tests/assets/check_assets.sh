#!/usr/bin/env bash
# Checks the packaged alert sounds and icons against the formats the program
# and the installers rely on. Usage: check_assets.sh REPO_ROOT
# Prints one line per passed check; exits non-zero after reporting every
# failure, each naming the file and the property that is wrong.
set -euo pipefail

if [ "$#" -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 REPO_ROOT" >&2
  exit 2
fi
root=$1

for tool in sox soxi identify od md5sum awk; do
  command -v "$tool" >/dev/null || { echo "FAIL: required tool '$tool' not found" >&2; exit 2; }
done

failures=0
pass() { echo "ok: $1: $2"; }
fail() { echo "FAIL: $1: $2" >&2; failures=$((failures + 1)); }

# expect FILE PROPERTY ACTUAL WANTED
expect() {
  if [ "$3" = "$4" ]; then
    pass "$1" "$2 is $4"
  else
    fail "$1" "$2 is '$3', expected '$4'"
  fi
}

# stat_value FILE FIELD [EFFECTS...]: one value from `sox FILE -n EFFECTS stat`.
stat_value() {
  local file=$1 field=$2
  shift 2
  { sox "$file" -n "$@" stat 2>&1 || true; } | awk -v f="$field" -F: '$1 ~ "^" f { gsub(/ /, "", $2); print $2; exit }'
}

# check_wav NAME CHANNELS SECONDS
check_wav() {
  local name=$1 channels=$2 seconds=$3
  local file="$root/sounds/$name"
  if [ ! -f "$file" ]; then
    fail "sounds/$name" "file is missing"
    return
  fi
  local label="sounds/$name"
  local type encoding bits rate ch dur
  type=$(soxi -t "$file" 2>/dev/null || echo "unreadable")
  expect "$label" "container" "$type" "wav"
  encoding=$(soxi -e "$file" 2>/dev/null || echo "unreadable")
  expect "$label" "encoding" "$encoding" "Signed Integer PCM"
  bits=$(soxi -b "$file" 2>/dev/null || echo "unreadable")
  expect "$label" "bits per sample" "$bits" "16"
  ch=$(soxi -c "$file" 2>/dev/null || echo "unreadable")
  expect "$label" "channels" "$ch" "$channels"
  rate=$(soxi -r "$file" 2>/dev/null || echo "unreadable")
  expect "$label" "sample rate" "$rate" "44100"

  dur=$(soxi -D "$file" 2>/dev/null || echo "unreadable")
  if awk -v d="$dur" -v s="$seconds" 'BEGIN { exit !(d + 0 == d && d >= s - 0.15 && d <= s + 0.15) }'; then
    pass "$label" "duration ${dur}s is within 0.15s of ${seconds}s"
  else
    fail "$label" "duration is '${dur}'s, expected ${seconds}s +/- 0.15s"
  fi

  # Clipping: a full-scale sample means the sound was not normalised.
  local max min
  max=$(stat_value "$file" "Maximum amplitude")
  min=$(stat_value "$file" "Minimum amplitude")
  if awk -v a="$max" -v b="$min" 'BEGIN {
        if (a == "" || b == "") exit 1
        if (b < 0) b = -b
        p = (a > b) ? a : b
        exit !(p < 0.999)
      }'; then
    pass "$label" "peak (max $max, min $min) is below full scale"
  else
    fail "$label" "peak (max '$max', min '$min') reaches full scale (clipping)"
  fi

  # The alert has to be heard the moment it is triggered: no leading silence.
  local span rms
  for span in 0.01 0.02; do
    rms=$(stat_value "$file" "RMS     amplitude" trim 0 "$span")
    if awk -v r="$rms" 'BEGIN { exit !(r != "" && r + 0 > 0.01) }'; then
      pass "$label" "RMS $rms of the first ${span}s is above 0.01 (starts at once)"
    else
      fail "$label" "RMS of the first ${span}s is '$rms', expected above 0.01 (leading silence)"
    fi
  done
}

check_wav bell.wav 2 2.0
check_wav chime.wav 1 3.0
check_wav ping.wav 1 2.0
# The tones, each of its own pitch: sox's rough frequency within 2 % of it.
for pitch in 500 1000 2000; do
  check_wav "tone$pitch.wav" 1 1.0
  rough=$(stat_value "$root/sounds/tone$pitch.wav" "Rough   frequency")
  if awk -v r="$rough" -v p="$pitch" 'BEGIN { exit !(r != "" && r >= p * 0.98 && r <= p * 1.02) }'; then
    pass "sounds/tone$pitch.wav" "pitch $rough Hz is within 2 % of $pitch Hz"
  else
    fail "sounds/tone$pitch.wav" "pitch is '$rough' Hz, expected $pitch Hz +/- 2 %"
  fi
done

# The six choices must really be six different sounds.
sounds=(bell.wav chime.wav ping.wav tone500.wav tone1000.wav tone2000.wav)
sums=()
for name in "${sounds[@]}"; do
  [ -f "$root/sounds/$name" ] && sums+=("$(md5sum <"$root/sounds/$name" | awk '{ print $1 }')")
done
if [ "${#sums[@]}" -eq "${#sounds[@]}" ]; then
  distinct=$(printf '%s\n' "${sums[@]}" | sort -u | wc -l)
  if [ "$distinct" -eq "${#sounds[@]}" ]; then
    pass "sounds/" "${sounds[*]} are distinct"
  else
    fail "sounds/" "${sounds[*]} are not distinct (only $distinct different md5sums)"
  fi
else
  fail "sounds/" "cannot compare the sounds, some are missing"
fi

# --- icons -----------------------------------------------------------------
png="$root/icons/Tavrel.png"
if [ -f "$png" ]; then
  label="icons/Tavrel.png"
  # The channels come last: ImageMagick 7 follows their names with their count ("srgba 4.0").
  read -r fmt geom depth imgtype channels _ < <(identify -format '%m %wx%h %z %[type] %[channels]\n' "$png" 2>/dev/null | head -n 1 || true) || true
  expect "$label" "format" "${fmt:-unreadable}" "PNG"
  expect "$label" "size" "${geom:-unreadable}" "1024x1024"
  expect "$label" "bit depth" "${depth:-unreadable}" "8"
  expect "$label" "channels" "${channels:-unreadable}" "srgba"
  expect "$label" "image type" "${imgtype:-unreadable}" "TrueColorAlpha"
  # IHDR straight from the file: bit depth at byte 24, colour type at byte 25
  # (6 = truecolour with alpha).
  sig=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  expect "$label" "PNG signature" "$sig" "89504e470d0a1a0a"
  ihdr_depth=$(od -An -tu1 -j24 -N1 "$png" | tr -d ' \n')
  expect "$label" "IHDR bit depth" "$ihdr_depth" "8"
  ihdr_type=$(od -An -tu1 -j25 -N1 "$png" | tr -d ' \n')
  expect "$label" "IHDR colour type" "$ihdr_type" "6"
  # The background around the dial must be see-through.
  corner=$(identify -format '%[fx:p{0,0}.a]' "$png" 2>/dev/null || echo "unreadable")
  expect "$label" "corner pixel alpha" "$corner" "0"
else
  fail "icons/Tavrel.png" "file is missing"
fi

ico="$root/icons/Tavrel.ico"
if [ -f "$ico" ]; then
  label="icons/Tavrel.ico"
  fmt=$(identify -format '%m\n' "$ico" 2>/dev/null | sort -u | tr '\n' ' ' | sed 's/ $//' || true)
  # The 256 px image is stored PNG-compressed, the rest as ICO bitmaps.
  case " $fmt " in
    *" ICO "*) pass "$label" "format is ICO" ;;
    *) fail "$label" "format is '${fmt:-unreadable}', expected a Windows icon" ;;
  esac
  sizes=$(identify -format '%wx%h\n' "$ico" 2>/dev/null | sort -t x -k1,1nr | tr '\n' ' ' | sed 's/ $//' || true)
  expect "$label" "image sizes" "${sizes:-unreadable}" "256x256 128x128 64x64 48x48 32x32 16x16"
  # The icon directory itself, as Windows reads it: ICONDIR (reserved, type 1,
  # count) followed by 16-byte entries whose bit count sits at offset 6.
  read -r _ icotype count < <(od -An -tu2 -N6 --endian=little "$ico") || true
  case "${count:-}" in '' | *[!0-9]*) count=0 ;; esac
  expect "$label" "directory type" "${icotype:-unreadable}" "1"
  expect "$label" "directory entry count" "${count:-unreadable}" "6"
  # Only walk the entries of something that looks like an icon directory.
  [ "${icotype:-}" = "1" ] && [ "$count" -le 64 ] || count=0
  bad_depth=""
  for ((i = 0; i < count; i++)); do
    w="" bpp=""
    read -r w < <(od -An -tu1 -j$((6 + 16 * i)) -N1 "$ico") || true
    read -r bpp < <(od -An -tu2 -j$((6 + 16 * i + 6)) -N2 --endian=little "$ico") || true
    [ "$w" = "0" ] && w=256
    [ "$bpp" = "32" ] || bad_depth+=" ${w}px:${bpp}bit"
  done
  if [ "$count" -gt 0 ] && [ -z "$bad_depth" ]; then
    pass "$label" "every directory entry is 32-bit"
  else
    fail "$label" "directory entries not 32-bit:${bad_depth:- no readable entries}"
  fi
  # Every image needs an alpha channel so the icon is not drawn on a box.
  alphas=$(identify -format '%A\n' "$ico" 2>/dev/null | sort -u | tr '\n' ' ' | sed 's/ $//' || true)
  case "$alphas" in
    True | Blend) pass "$label" "every image has an alpha channel" ;;
    *) fail "$label" "alpha channel flags are '${alphas:-unreadable}', expected every image to have alpha" ;;
  esac
else
  fail "icons/Tavrel.ico" "file is missing"
fi

rc="$root/icons/Tavrel.rc"
if [ -f "$rc" ]; then
  if grep -Eq '^[[:space:]]*IDI_ICON1[[:space:]]+ICON[[:space:]]+"Tavrel\.ico"[[:space:]]*$' "$rc"; then
    pass "icons/Tavrel.rc" "declares IDI_ICON1 ICON \"Tavrel.ico\""
  else
    fail "icons/Tavrel.rc" "does not declare IDI_ICON1 ICON \"Tavrel.ico\""
  fi
else
  fail "icons/Tavrel.rc" "file is missing"
fi

if [ "$failures" -gt 0 ]; then
  echo "asset check FAILED: $failures problem(s)" >&2
  exit 1
fi
echo "all asset checks passed"
