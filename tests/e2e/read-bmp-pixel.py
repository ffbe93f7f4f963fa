#!/usr/bin/env python3
"""Prints pixel (x, y) of an uncompressed 24- or 32-bit BMP as "r,g,b" and its size as "WxH"."""
import struct
import sys

path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
assert data[:2] == b"BM", "not a bitmap"
offset = struct.unpack_from("<I", data, 10)[0]
width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
step = bits // 8
stride = (width * step + 3) & ~3
row = height - 1 - y if height > 0 else y
b, g, r = data[offset + row * stride + x * step: offset + row * stride + x * step + 3]
print(f"{width}x{abs(height)} {r},{g},{b}")
