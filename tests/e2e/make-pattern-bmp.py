#!/usr/bin/env python3
"""Writes a 24-bit BMP whose pixel (x, y) is red x % 251, green y % 241, blue 200 (or the
blue given as a fourth argument)."""
import struct
import sys

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
blue = int(sys.argv[4]) if len(sys.argv) > 4 else 200
stride = (width * 3 + 3) & ~3
# One row made once: blue and red are the same in every row, only green changes.
template = bytearray(stride)
template[0 : width * 3 : 3] = bytes([blue]) * width
template[2 : width * 3 : 3] = bytes(x % 251 for x in range(width))
header = struct.pack("<2sIHHI", b"BM", 54 + stride * height, 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 0, 0, 0, 0)
with open(path, "wb") as f:
    f.write(header + info)
    for y in reversed(range(height)):  # bottom row first
        template[1 : width * 3 : 3] = bytes([y % 241]) * width
        f.write(template)
