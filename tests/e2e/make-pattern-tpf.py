#!/usr/bin/env python3
"""Writes a 24-bit picture in the test plug-ins' format (TPF): pixel (x, y) is red x % 251,
green y % 241, blue 200. Usage: make-pattern-tpf.py OUT WIDTH HEIGHT [VARIANT]; the variant byte
chooses a test plug-in's behaviour (0, the plain picture, when left out)."""
import struct
import sys

path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
variant = int(sys.argv[4]) if len(sys.argv) > 4 else 0
pixels = bytearray()
for y in range(height):
    for x in range(width):
        pixels += bytes((200, y % 241, x % 251))
with open(path, "wb") as f:
    f.write(b"TPF1" + struct.pack("<BBHH", 24, variant, width, height) + pixels)
