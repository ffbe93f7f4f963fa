#!/usr/bin/env python3
"""Where the red, green and blue of a test picture lie in a piece of the screen (8-bit RGB):
prints "layout" for green at the top left of a red left half beside a blue right half,
"mirrored" for the same flipped left to right, "other" when the three are placed otherwise,
and nothing while any of them is missing (fewer than 500 pixels).
Usage: find-layout.py FILE.rgb WIDTH
"""
import sys

data, width = open(sys.argv[1], "rb").read(), int(sys.argv[2])
colours = {"green": (0, 255, 0), "red": (255, 0, 0), "blue": (0, 0, 255)}
found = {name: [0, 0, 0] for name in colours}  # count, sum of x, sum of y
for i in range(0, len(data) - 2, 3):
    pixel = tuple(data[i:i + 3])
    for name, colour in colours.items():
        if all(abs(a - b) <= 40 for a, b in zip(pixel, colour)):
            spot = found[name]
            spot[0] += 1
            spot[1] += (i // 3) % width
            spot[2] += (i // 3) // width
if all(spot[0] >= 500 for spot in found.values()):
    x = {name: s[1] / s[0] for name, s in found.items()}
    y = {name: s[2] / s[0] for name, s in found.items()}
    if y["green"] >= y["red"]:
        print("other")
    elif x["green"] < x["red"] < x["blue"]:
        print("layout")
    elif x["blue"] < x["red"] < x["green"]:
        print("mirrored")
    else:
        print("other")
