#!/usr/bin/python3
"""Checks a saved cut-out against the source picture zoomed to WIDTH x HEIGHT, the cut-out's
top left at (LEFT, TOP) of the zoomed picture:
  compare-zoomed.py CUT SOURCE WIDTH HEIGHT LEFT TOP smooth|nearest
smooth: within 42 dB PSNR and 8 levels of Pillow's Lanczos resize; nearest: exactly the pixels
the nearest-neighbour rule picks (source x·sw/dw, y·sh/dh, rounded down)."""
import math
import sys

from PIL import Image

cut_path, source_path, mode = sys.argv[1], sys.argv[2], sys.argv[7]
width, height, left, top = map(int, sys.argv[3:7])
cut = Image.open(cut_path).convert("RGB")
source = Image.open(source_path).convert("RGB")
box = (left, top, left + cut.width, top + cut.height)
if mode == "smooth":
    # Only the cut-out's part of the source, with the filter's reach around it (three lobes,
    # widened when shrinking): the pixels of the whole resize there, without making the whole.
    sw, sh = source.size
    sx0, sx1 = left * sw / width, (left + cut.width) * sw / width
    sy0, sy1 = top * sh / height, (top + cut.height) * sh / height
    reach_x, reach_y = 3 * max(1, sw / width) + 2, 3 * max(1, sh / height) + 2
    cx0, cy0 = max(0, math.floor(sx0 - reach_x)), max(0, math.floor(sy0 - reach_y))
    cx1, cy1 = min(sw, math.ceil(sx1 + reach_x)), min(sh, math.ceil(sy1 + reach_y))
    expected = source.crop((cx0, cy0, cx1, cy1)).resize(
        cut.size, Image.LANCZOS, box=(sx0 - cx0, sy0 - cy0, sx1 - cx0, sy1 - cy0))
else:
    sw, sh = source.size
    expected = Image.new("RGB", cut.size)
    src, out = source.load(), expected.load()
    for y in range(cut.height):
        for x in range(cut.width):
            out[x, y] = src[(left + x) * sw // width, (top + y) * sh // height]

got, want = cut.tobytes(), expected.tobytes()
squares = sum((a - b) ** 2 for a, b in zip(got, want))
largest = max(abs(a - b) for a, b in zip(got, want))
psnr = 99.0 if squares == 0 else 10 * math.log10(255 * 255 * len(got) / squares)
print(f"{mode}: PSNR {psnr:.1f} dB, largest difference {largest}")
if mode == "smooth" and (psnr < 42 or largest > 8):
    sys.exit(f"{cut_path} is not Pillow's Lanczos resize (PSNR {psnr:.1f} dB, largest difference {largest})")
if mode == "nearest" and largest != 0:
    sys.exit(f"{cut_path} is not the nearest-neighbour picture (PSNR {psnr:.1f} dB, largest difference {largest})")
