#!/usr/bin/env python3
"""Finds the 16-pixel image of an .ico file in a raw RGB screenshot: prints "x,y" of its first
place there, or nothing. Only the image's opaque rows are compared, exactly.

Usage: find-icon.py ICON.ico SHOT.rgb WIDTH HEIGHT
"""
import struct
import sys

ico, shot_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(ico, "rb").read()
icon = None
for i in range(struct.unpack_from("<H", data, 4)[0]):
    w, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    if w == 16:
        icon = data[offset:offset + size]
assert icon, "no 16-pixel image"
rows = []  # top-down lists of (r, g, b), None for a row with any transparency
for y in range(16):
    at = 40 + (15 - y) * 16 * 4
    pixels = [icon[at + 4 * x: at + 4 * x + 4] for x in range(16)]
    rows.append(None if any(p[3] != 255 for p in pixels) else bytes(b for p in pixels for b in (p[2], p[1], p[0])))
opaque = [(y, row) for y, row in enumerate(rows) if row]
assert len(opaque) >= 8, "the icon has too few opaque rows to look for"
shot = open(shot_path, "rb").read()
for top in range(-opaque[0][0], height - 16 + 1):
    for left in range(0, width - 16 + 1):
        if all(0 <= top + y < height and
               shot[((top + y) * width + left) * 3:((top + y) * width + left + 16) * 3] == row
               for y, row in opaque):
            print(f"{left},{top}")
            sys.exit(0)
