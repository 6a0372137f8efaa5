#!/usr/bin/env bash
# Regenerates the packaged alert sounds and the application icon.
#
#   sounds/bell.wav  chime.wav  ping.wav   (sox)
#   sounds/tone500.wav  tone1000.wav  tone2000.wav
#   icons/Tavrel.png  Tavrel.ico           (ImageMagick)
#
# The output is deterministic: no noise sources, no dither, no timestamps in
# the images, so running it again gives byte-identical files.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

for tool in sox soxi convert identify awk; do
  command -v "$tool" >/dev/null || { echo "make-assets: '$tool' not found" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p sounds icons

RATE=44100
# Intermediate files are 32-bit float so nothing gets dithered or clipped
# before the final normalisation.
FLOAT=(-e floating-point -b 32)
# Final files: 16-bit signed PCM, peak normalised to -1 dBFS, no dither.
PCM16=(-e signed-integer -b 16)

# tone OUT CHANNELS LENGTH DECAY AMP FREQ [FREQ_RIGHT]
# A sine partial that starts at full level (3 ms attack so it does not click)
# and decays exponentially, reaching -60 dB after DECAY seconds, where it is
# cut off. The result is padded with silence up to LENGTH seconds.
tone() {
  local out=$1 ch=$2 len=$3 decay=$4 amp=$5 f=$6 fr=${7:-$6}
  local tones=(sine "$f")
  [ "$ch" -eq 2 ] && tones+=(sine "$fr")
  local span cut pad
  # sox's logarithmic fade falls by 100 dB over its length; stretch it so
  # that -60 dB lands at DECAY.
  read -r span cut pad < <(awk -v l="$len" -v d="$decay" 'BEGIN {
    c = (d < l) ? d : l
    printf "%.4f %.4f %.4f\n", d * 100 / 60, c, l - c
  }')
  sox -R -D -n -r "$RATE" -c "$ch" "${FLOAT[@]}" "$out" \
    synth "$span" "${tones[@]}" \
    fade q 0.003 fade l 0 "$span" "$span" trim 0 "$cut" \
    vol "$amp" pad 0 "$pad"
}

# delayed IN OUT DELAY LENGTH: shift IN by DELAY seconds, exactly LENGTH long.
delayed() {
  local tail
  tail=$(awk -v l="$4" -v s="$3" -v d="$(soxi -D "$1")" 'BEGIN { printf "%.6f", l - s - d }')
  case "$tail" in
    -*) sox -R -D "$1" "${FLOAT[@]}" "$2" pad "$3" trim 0 "$4" ;;
    *) sox -R -D "$1" "${FLOAT[@]}" "$2" pad "$3" "$tail" ;;
  esac
}

# mixdown OUT LENGTH CHANNELS IN...: sum the inputs, normalise, write 16-bit.
mixdown() {
  local out=$1 len=$2 ch=$3
  shift 3
  if [ "$#" -gt 1 ]; then
    sox -R -D -m "$@" "${FLOAT[@]}" "$work/mix.wav"
  else
    cp "$1" "$work/mix.wav"
  fi
  # A short half-sine fade at the very end tidies up whatever is still ringing.
  sox -R -D "$work/mix.wav" -r "$RATE" -c "$ch" "${PCM16[@]}" "$out" \
    trim 0 "$len" fade h 0 "$len" 0.08 gain -n -1
  rm -f "$work/mix.wav"
}

# --- bell: struck bell, stereo -------------------------------------------
# Inharmonic partials of a church-bell-like spectrum (hum, prime, minor
# tierce, quint, nominal and a few upper partials). The right channel is
# detuned by a fraction of a hertz so the partials beat slowly, which gives
# the stereo image its shimmer. Higher partials die away faster.
bell_len=2.0
base=587.33  # D5
i=0
bell_parts=()
while read -r ratio amp decay; do
  f=$(awk -v b="$base" -v r="$ratio" 'BEGIN { printf "%.3f", b * r }')
  fr=$(awk -v f="$f" -v r="$ratio" 'BEGIN { printf "%.3f", f + 0.6 * r }')
  tone "$work/bell$i.wav" 2 "$bell_len" "$decay" "$amp" "$f" "$fr"
  bell_parts+=("$work/bell$i.wav")
  i=$((i + 1))
done <<'EOF'
0.50 0.45 2.00
1.00 0.80 1.90
1.19 0.45 1.50
1.50 0.30 1.20
2.00 0.60 1.40
2.61 0.22 0.80
3.01 0.18 0.60
4.17 0.10 0.40
5.43 0.06 0.25
EOF
mixdown sounds/bell.wav "$bell_len" 2 "${bell_parts[@]}"

# --- chime: three soft descending notes, mono ----------------------------
# E6, C6, G5 struck 0.45 s apart; each note is a sine with a faint octave and
# twelfth so it sounds like a small tubular chime rather than a pure beep.
chime_len=3.0
i=0
chime_parts=()
while read -r start f decay; do
  for h in "1 0.80" "2 0.18" "3 0.06"; do
    read -r mult amp <<<"$h"
    fh=$(awk -v f="$f" -v m="$mult" 'BEGIN { printf "%.3f", f * m }')
    d=$(awk -v d="$decay" -v m="$mult" 'BEGIN { printf "%.3f", d / m }')
    tone "$work/c$i.wav" 1 "$d" "$d" "$amp" "$fh"
    delayed "$work/c$i.wav" "$work/chime$i.wav" "$start" "$chime_len"
    chime_parts+=("$work/chime$i.wav")
    i=$((i + 1))
  done
done <<'EOF'
0.00 1318.51 1.60
0.45 1046.50 1.80
0.90 783.99 2.10
EOF
mixdown sounds/chime.wav "$chime_len" 1 "${chime_parts[@]}"

# --- ping: two bright pings, mono ----------------------------------------
# A6 then D7, a quarter-second apart, with a quick decay and a touch of
# second harmonic for brightness.
ping_len=2.0
i=0
ping_parts=()
while read -r start f decay; do
  for h in "1 0.85 1.0" "2 0.15 0.5"; do
    read -r mult amp dscale <<<"$h"
    fh=$(awk -v f="$f" -v m="$mult" 'BEGIN { printf "%.3f", f * m }')
    d=$(awk -v d="$decay" -v s="$dscale" 'BEGIN { printf "%.3f", d * s }')
    tone "$work/p$i.wav" 1 "$d" "$d" "$amp" "$fh"
    delayed "$work/p$i.wav" "$work/ping$i.wav" "$start" "$ping_len"
    ping_parts+=("$work/ping$i.wav")
    i=$((i + 1))
  done
done <<'EOF'
0.00 1760.00 1.40
0.25 2349.32 1.75
EOF
mixdown sounds/ping.wav "$ping_len" 1 "${ping_parts[@]}"

# --- tones: three plain beeps of one pitch, mono ---------------------------
# For ears that hear only part of the range: a low (500 Hz), a middle (1000 Hz) and a high
# (2000 Hz) tone, each three 0.25 s beeps 0.1 s apart, with 5 ms edges so they do not click.
tone_len=1.0
for f in 500 1000 2000; do
  sox -R -D -n -r "$RATE" -c 1 "${FLOAT[@]}" "$work/beep$f.wav" \
    synth 0.25 sine "$f" fade h 0.005 0.25 0.005 pad 0 0.1
  sox -R -D "$work/beep$f.wav" "$work/beep$f.wav" "$work/beep$f.wav" "${FLOAT[@]}" "$work/beeps$f.wav"
  sox -R -D "$work/beeps$f.wav" "${FLOAT[@]}" "$work/tone$f.wav" pad 0 0.1
  mixdown "sounds/tone$f.wav" "$tone_len" 1 "$work/tone$f.wav"
done

# --- icon ----------------------------------------------------------------
# A round dark dial with an orange-red (#fe4b17) rim and hands showing 10:08,
# yellow hour markers (the clock's date colour) and a transparent background.
S=1024
C=512
accent='#fe4b17'
marker='#ffd21f'
face='#141414'

draw=()
# Hour markers: long bars at 12/3/6/9, short ones elsewhere.
while read -r x1 y1 x2 y2 w; do
  draw+=(-stroke "$marker" -strokewidth "$w" -draw "stroke-linecap round line $x1,$y1 $x2,$y2")
done < <(awk -v c="$C" 'BEGIN {
  pi = atan2(0, -1)
  for (h = 0; h < 12; h++) {
    a = h * pi / 6
    outer = 390; inner = (h % 3 == 0) ? 300 : 340; w = (h % 3 == 0) ? 34 : 22
    printf "%.1f %.1f %.1f %.1f %d\n", c + inner * sin(a), c - inner * cos(a), c + outer * sin(a), c - outer * cos(a), w
  }
}')

# Hands at 10:08 (the minute hand sits between the markers): hour hand at
# 10 h 8 min, minute hand at 8 min.
read -r hx hy mx my < <(awk -v c="$C" 'BEGIN {
  pi = atan2(0, -1)
  ha = (10 + 8 / 60) * pi / 6; ma = 8 * pi / 30
  printf "%.1f %.1f %.1f %.1f\n", c + 220 * sin(ha), c - 220 * cos(ha), c + 350 * sin(ma), c - 350 * cos(ma)
}')

convert -size "${S}x${S}" xc:none \
  -fill "$face" -stroke "$accent" -strokewidth 40 \
  -draw "circle $C,$C $C,$((C - 470))" \
  -fill none "${draw[@]}" \
  -stroke "$accent" -strokewidth 56 -draw "stroke-linecap round line $C,$C $hx,$hy" \
  -stroke "$accent" -strokewidth 36 -draw "stroke-linecap round line $C,$C $mx,$my" \
  -stroke none -fill "$accent" -draw "circle $C,$C $C,$((C - 46))" \
  -fill "$face" -draw "circle $C,$C $C,$((C - 16))" \
  -strip -define png:exclude-chunks=date,time -define png:color-type=6 -define png:bit-depth=8 \
  PNG32:icons/Tavrel.png

convert icons/Tavrel.png -strip -define icon:auto-resize=256,128,64,48,32,16 icons/Tavrel.ico

# icons/Tavrel.rc, which names Tavrel.ico as IDI_ICON1 and holds the version resource, is
# written by hand.
echo "make-assets: wrote sounds/{bell,chime,ping,tone500,tone1000,tone2000}.wav icons/Tavrel.{png,ico}"
