#!/usr/bin/env bash
# Times our decoders (Google Benchmark) beside djpeg, dwebp and Python's Pillow, where present, on
# the same pictures: 6000 x 4000, WebP 4000 x 3000 (the benchmark's CopyRows12MP is the floor for
# those: one copy of the rows' bytes), and a 4000 x 3000 GIF that Pillow writes, decoded by ours
# with trapella_spi_decode_file beside its own floor. Build build/native first (scripts/build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/native/spi/bench/trapella_spi_bench"
[ -x "$bench" ] || { echo "no $bench: build build/native first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$bench" --write-pictures="$dir" --benchmark_min_time=2

# Best of five runs, in milliseconds.
best_of() {
  local best=999999 t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

echo
if command -v djpeg >/dev/null; then
  # PPM is written row by row as decoded; BMP (bottom-up, as our rows) first keeps the whole picture.
  for name in photo.jpg photo-progressive.jpg; do
    echo "djpeg (PPM), $name: $(best_of djpeg -outfile /dev/null "$dir/$name") ms (process start included)"
    echo "djpeg -bmp,  $name: $(best_of djpeg -bmp -outfile /dev/null "$dir/$name") ms"
  done
fi
if command -v dwebp >/dev/null; then
  # dwebp -v times the decoding alone, without reading the file or starting the process.
  for name in photo.webp photo-alpha.webp photo-lossless.webp; do
    best=$(for _ in 1 2 3 4 5; do dwebp -v "$dir/$name" 2>&1; done |
           sed -n 's/^Time to decode picture: \([0-9.]*\)s$/\1/p' | sort -n | head -1)
    echo "dwebp -v, $name: $(awk -v s="$best" 'BEGIN { printf "%.0f", s * 1000 }') ms decoding"
  done
fi
# Debian's Pillow (python3-pil) lives with the system's Python, which may not be the first python3.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import PIL' 2>/dev/null; then python=$candidate; break; fi
done
if [ -n "$python" ]; then
  "$python" - "$dir" <<'PY'
import sys, timeit
from PIL import Image
folder = sys.argv[1]
# A real GIF, LZW-compressed by Pillow's encoder: the photo cut to 4000 x 3000 and 256 colours.
Image.open(f"{folder}/photo.png").crop((0, 0, 4000, 3000)).quantize(256).save(f"{folder}/photo.gif")
for name in ("photo.jpg", "photo-progressive.jpg", "photo.png", "photo.webp", "photo-lossless.webp", "photo.gif"):
    path = f"{folder}/{name}"
    best = min(timeit.repeat(lambda: Image.open(path).load(), number=1, repeat=5))
    print(f"Pillow {Image.__version__} open+load, {name}: {best * 1000:.0f} ms")
PY
  # Ours on the same GIF, the whole file in memory as the plug-in has it.
  "$(dirname "$bench")/trapella_spi_decode_file" gif "$dir/photo.gif" 5
fi
