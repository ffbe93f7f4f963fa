#!/usr/bin/env bash
# Writes a fuzz target's seed corpus of small AVIF or HEIF files of each kind the decoder meets,
# made by Debian's avifenc or heif-enc from pictures drawn by ImageMagick.
#   make-tool-seeds.sh avif|heif FOLDER
set -euo pipefail
kind=$1 out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 37x29 gradient:red-blue -depth 8 "PNG24:$tmp/rgb.png"
convert -size 40x24 gradient:green-yellow \( -size 40x24 gradient:white-none \) -compose copy-opacity -composite \
  -depth 16 "PNG64:$tmp/rgba16.png"
if [ "$kind" = avif ]; then
  n=0
  for options in "-y 420" "-d 10 -y 422" "-d 12 -y 444" "-y 400" "-l --irot 1 --imir 0" "--crop 2,2,20,16" \
                 "-y 420 --grid 2x1"; do
    for input in rgb.png rgba16.png; do
      n=$((n + 1))
      avifenc -s 10 $options "$tmp/$input" "$out/seed$n.avif" >/dev/null 2>&1 || rm -f "$out/seed$n.avif"
    done
  done
  avifenc -s 10 "$tmp/rgb.png" "$tmp/rgb.png" "$out/animation.avif" >/dev/null 2>&1 || true
else
  heif-enc -q 50 "$tmp/rgb.png" -o "$out/rgb.heic" >/dev/null
  heif-enc -q 50 "$tmp/rgba16.png" -o "$out/rgba.heic" >/dev/null
  heif-enc -q 50 -b 10 "$tmp/rgba16.png" -o "$out/rgba10.heic" >/dev/null
  heif-enc -L -p chroma=444 "$tmp/rgb.png" -o "$out/lossless.heic" >/dev/null
fi
ls "$out" | grep -q . || { echo "make-tool-seeds.sh: no seed was made" >&2; exit 1; }
