#!/usr/bin/env python3
"""Writes an 8-bit RGB PNG whose pixel (x, y) is red x % 251, green y % 241, blue 200."""
import struct
import sys
import zlib

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
raw = bytearray()
for y in range(height):
    raw.append(0)  # no filter
    for x in range(width):
        raw += bytes((x % 251, y % 241, 200))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))
