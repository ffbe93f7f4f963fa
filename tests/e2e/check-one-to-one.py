#!/usr/bin/python3
"""Checks that a screen area shows the pattern picture of make-pattern-bmp.py one picture pixel to
one screen pixel (red x % 251 and green y % 241 step by exactly one from pixel to pixel, blue
200), and, with a second argument, that a saved cut-out of WIDTH x HEIGHT is the pattern's pixels
at the place its own top left tells:
  check-one-to-one.py SNAP [CUT WIDTH HEIGHT]"""
import sys

from PIL import Image

snap = Image.open(sys.argv[1]).convert("RGB")
pixels = snap.load()
w, h = snap.size
for y in range(h):
    for x in range(w):
        r, g, b = pixels[x, y]
        if b != 200 or (x + 1 < w and pixels[x + 1, y][0] != (r + 1) % 251) or (
            y + 1 < h and pixels[x, y + 1][1] != (g + 1) % 241
        ):
            sys.exit(f"the screen does not show the picture one to one at ({x}, {y}) of the area")
print(f"the screen shows the picture one to one ({w}x{h} pixels)")
if len(sys.argv) > 2:
    cut = Image.open(sys.argv[2]).convert("RGB")
    width, height = int(sys.argv[3]), int(sys.argv[4])
    if cut.size != (width, height):
        sys.exit(f"the cut-out is {cut.size[0]}x{cut.size[1]}, not {width}x{height}")
    got = cut.load()
    left, top = got[0, 0][0], got[0, 0][1]  # the pattern's place (small offsets: no wrap)
    for y in range(height):
        for x in range(width):
            if got[x, y] != ((left + x) % 251, (top + y) % 241, 200):
                sys.exit(f"the saved cut-out differs from the picture at ({x}, {y})")
    print(f"the saved {width}x{height} cut-out is the picture's pixels from ({left}, {top})")
