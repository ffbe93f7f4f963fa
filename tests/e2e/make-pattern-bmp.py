#!/usr/bin/env python3
"""Writes a 24-bit BMP whose pixel (x, y) is red x % 251, green y % 241, blue 200 (or the
blue given as a fourth argument)."""
import struct
import sys

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
blue = int(sys.argv[4]) if len(sys.argv) > 4 else 200
stride = (width * 3 + 3) & ~3
rows = bytearray()
for y in reversed(range(height)):  # bottom row first
    row = bytearray()
    for x in range(width):
        row += bytes((blue, y % 241, x % 251))
    rows += row + bytes(stride - len(row))
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
with open(path, "wb") as f:
    f.write(header + info + rows)
