#!/usr/bin/env bash
# Regenerates the hicolor theme icons that an install puts in share/icons, one PNG per size,
# scaled down from the artwork icons/Tavrel.png (made by scripts/make-assets.sh).
#
#   scripts/make-icon-sizes.sh [OUTPUT_DIR]    default: icons/hicolor of the checkout
#
# The files are committed, so a build needs no image tools. Run it again after the artwork
# changes; the same ImageMagick gives byte-identical files (no timestamps are written).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/icons/hicolor}"
name=invalid.tavrel.Tavrel
sizes=(16 32 48 64 128 256 512)

command -v convert > /dev/null || { echo "make-icon-sizes: 'convert' (ImageMagick) not found" >&2; exit 1; }

for n in "${sizes[@]}"; do
  dir="$out/${n}x${n}/apps"
  mkdir -p "$dir"
  convert "$root/icons/Tavrel.png" -filter Lanczos -resize "${n}x${n}" -strip \
    -define png:exclude-chunk=date,time "PNG32:$dir/$name.png"
done
echo "make-icon-sizes: wrote ${sizes[*]} pixel icons to $out"
