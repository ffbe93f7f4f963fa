#!/usr/bin/python3
"""Writes a 24-bit BMP of thin lines and rings, the picture that nearest-neighbour shrinking
turns into a moiré: make-line-art.py PATH WIDTH HEIGHT VARIANT (0 or 1 give other drawings)."""
import sys

from PIL import Image, ImageDraw

path, width, height, variant = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
picture = Image.new("RGB", (width, height), "white")
draw = ImageDraw.Draw(picture)
ink = ("black", (200, 30, 30))[variant]
for x in range(variant * 4, width, 9 + variant * 2):
    draw.line([(x, 0), (x, height)], fill=ink)
cx, cy = width * (2 + variant) // 5, height // 2
for r in range(10, max(width, height), 13 - variant * 2):
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(30, 30, 160))
picture.save(path)
