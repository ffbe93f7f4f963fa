#!/usr/bin/env python3
"""Writes a QOI picture whose ops include every kind (RGB, RGBA, INDEX, DIFF, LUMA, RUN):
pixel (x, y) is red x % 251, green y % 241, blue 200, except
  - rows y % 8 == 3 from the middle on: the middle pixel repeated (runs),
  - rows y % 8 == 5: red x % 4 (the same four colours again and again, from the index),
  - rows y % 8 == 7: red 3 * x % 251 (steps too big for the smallest difference),
  - the last column: blue 40 (a jump too big for a difference),
  - the top-left 8 x 8 corner: alpha 255 - 32 * ((x + y) % 8), so 31 at the most transparent.
Usage: make-qoi.py OUT.qoi WIDTH HEIGHT [--expect X Y]
With --expect it also prints the colour at (X, Y) over white as "R,G,B"."""
import argparse
import struct


def pixel(x, y, width):
    r, g, b, a = x % 251, y % 241, 200, 255
    if y % 8 == 3 and x >= width // 2:
        r = (width // 2) % 251
    elif y % 8 == 5:
        r = x % 4
    elif y % 8 == 7:
        r = 3 * x % 251
    if x == width - 1:
        b = 40
    if x < 8 and y < 8:
        a = 255 - 32 * ((x + y) % 8)
    return r, g, b, a


def over_white(r, g, b, a):
    return tuple((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))


def encode(width, height):
    """The QOI file and the number of times each op was used."""
    out = bytearray(b"qoif" + struct.pack(">IIBB", width, height, 4, 0))
    used = dict.fromkeys(("RGB", "RGBA", "INDEX", "DIFF", "LUMA", "RUN"), 0)
    index = [(0, 0, 0, 0)] * 64
    prev = (0, 0, 0, 255)
    run = 0
    total = width * height
    for i in range(total):
        px = pixel(i % width, i // width, width)
        if px == prev:
            run += 1
            if run == 62 or i == total - 1:
                out.append(0xC0 | (run - 1))
                used["RUN"] += 1
                run = 0
            continue
        if run:
            out.append(0xC0 | (run - 1))
            used["RUN"] += 1
            run = 0
        r, g, b, a = px
        h = (r * 3 + g * 5 + b * 7 + a * 11) % 64
        if index[h] == px:
            out.append(h)
            used["INDEX"] += 1
        else:
            index[h] = px
            if a != prev[3]:
                out += bytes((0xFF, r, g, b, a))
                used["RGBA"] += 1
            else:
                # Differences wrap around as the decoder's byte arithmetic does.
                dr, dg, db = (((c - p + 128) & 0xFF) - 128 for c, p in zip(px[:3], prev[:3]))
                if -2 <= dr <= 1 and -2 <= dg <= 1 and -2 <= db <= 1:
                    out.append(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2))
                    used["DIFF"] += 1
                elif -32 <= dg <= 31 and -8 <= dr - dg <= 7 and -8 <= db - dg <= 7:
                    out += bytes((0x80 | (dg + 32), (dr - dg + 8) << 4 | (db - dg + 8)))
                    used["LUMA"] += 1
                else:
                    out += bytes((0xFE, r, g, b))
                    used["RGB"] += 1
        prev = px
    out += bytes(7) + b"\x01"
    return bytes(out), used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("width", type=int)
    parser.add_argument("height", type=int)
    parser.add_argument("--expect", nargs=2, type=int, metavar=("X", "Y"))
    args = parser.parse_args()
    data, used = encode(args.width, args.height)
    # Smaller pictures would miss some of the ops they are made to show.
    missing = [op for op, count in used.items() if count == 0]
    if missing:
        parser.error("%dx%d uses no %s; take at least 16x16" % (args.width, args.height, ", ".join(missing)))
    with open(args.out, "wb") as f:
        f.write(data)
    if args.expect:
        x, y = args.expect
        print("%d,%d,%d" % over_white(*pixel(x, y, args.width)))


if __name__ == "__main__":
    main()
