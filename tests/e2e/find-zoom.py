#!/usr/bin/python3
"""Prints the magnification, 10 to 200 %, at which a saved cut-out is exactly the source picture
zoomed by nearest neighbour with its top left at (LEFT, TOP) of the zoomed picture; prints
nothing when none is:
  find-zoom.py CUT SOURCE LEFT TOP
The zoomed size is each side × percent / 100, rounded half to even, as the zoom window makes it."""
import sys

from PIL import Image

cut = Image.open(sys.argv[1]).convert("RGB")
source = Image.open(sys.argv[2]).convert("RGB")
left, top = int(sys.argv[3]), int(sys.argv[4])
got, src = cut.load(), source.load()
sw, sh = source.size


def matches(percent, points):
    width, height = round(sw * percent / 100), round(sh * percent / 100)
    return all(got[x, y] == src[(left + x) * sw // width, (top + y) * sh // height] for x, y in points)


# A few pixels across the cut-out first, then every pixel for the magnifications left.
corners = [(x, y) for x in (0, cut.width // 2, cut.width - 1) for y in (0, cut.height // 2, cut.height - 1)]
every = [(x, y) for y in range(cut.height) for x in range(cut.width)]
for percent in range(10, 201):
    if matches(percent, corners) and matches(percent, every):
        print(percent)
        break
