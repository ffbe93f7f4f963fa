#!/usr/bin/env python3
"""Writes a 24-bit picture in the test plug-ins' format (TPF): pixel (x, y) is red x % 251,
green y % 241, blue 200."""
import struct
import sys

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pixels = bytearray()
for y in range(height):
    for x in range(width):
        pixels += bytes((200, y % 241, x % 251))
with open(path, "wb") as f:
    f.write(b"TPF1" + struct.pack("<BBHH", 24, 0, width, height) + pixels)
