#!/usr/bin/env python3
"""Draws Trapella's icon and writes it as a Windows .ico file.

The motif: a landscape photograph (sky, sun, hills) with a cut-out frame over part of it and
the rest dimmed, as the program's cut-out window shows it. Each size is drawn on its own grid,
so lines fall on whole pixels: 16, 32 and 48 pixels as 32-bit bitmaps (what every Windows
version reads), 256 pixels as PNG (as Windows stores large icons).

Usage: make-icon.py OUTPUT.ico [PREVIEW.png]
"""
import io
import struct
import sys

from PIL import Image, ImageDraw

SIZES = (16, 32, 48, 256)
OVERSAMPLE = 4  # drawn this many times larger, then reduced: smooth curves, crisp lines

OUTLINE = (38, 50, 72, 255)
SKY_TOP, SKY_BOTTOM = (86, 150, 226), (184, 222, 250)
SUN = (255, 196, 56, 255)
FAR_HILL, NEAR_HILL = (72, 150, 84, 255), (40, 112, 60, 255)
DIM = (0, 0, 0, 120)
FRAME, FRAME_EDGE = (255, 255, 255, 255), (20, 20, 20, 255)


def draw(size):
    """The icon at size x size pixels, RGBA."""
    unit = size / 16  # the design is laid out on a 16 x 16 grid
    scale = size * OVERSAMPLE

    def px(v):  # a grid coordinate on a whole pixel of the final size
        return round(v * unit) * OVERSAMPLE

    line = max(1, round(unit)) * OVERSAMPLE  # one grid unit, at least a pixel
    img = Image.new("RGBA", (scale, scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)

    # The photograph, 4:3 like the cut-out window's first size, drawn on its own canvas.
    left, top, right, bottom = px(0), px(2), px(16), px(14)
    g = unit * OVERSAMPLE
    photo = Image.new("RGBA", (right - left, bottom - top))
    pd = ImageDraw.Draw(photo)
    for y in range(bottom - top):
        t = y / max(1, bottom - top - 1)
        pd.line([(0, y), (right - left, y)],
                fill=tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM)) + (255,))

    def at(x, y):  # grid coordinates on the photograph's canvas
        return (x * g - left, y * g - top)

    sun = 1.7 * g
    cx, cy = at(12.4, 5.0)
    pd.ellipse([cx - sun, cy - sun, cx + sun, cy + sun], fill=SUN)
    pd.polygon([at(0, 10.5), at(4, 7.2), at(8, 10), at(11.5, 8), at(16, 10.2), at(16, 14), at(0, 14)], fill=FAR_HILL)
    pd.polygon([at(0, 12.3), at(6, 10.4), at(10, 12), at(16, 11), at(16, 14), at(0, 14)], fill=NEAR_HILL)
    img.paste(photo, (left, top))

    # Everything outside the cut-out is dimmed.
    fl, ft, fr, fb = px(2), px(4), px(10), px(10)  # 8 x 6 grid units: 4:3 again
    shade = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(shade).rectangle([left, top, right - 1, bottom - 1], fill=DIM)
    ImageDraw.Draw(shade).rectangle([fl, ft, fr - 1, fb - 1], fill=(0, 0, 0, 0))
    img = Image.alpha_composite(img, shade)
    d = ImageDraw.Draw(img)

    # The photograph's edge, then the cut-out frame: a white band, with a dark rim either side
    # where there is room for one.
    edge = max(1, round(unit / 2)) * OVERSAMPLE
    d.rectangle([left, top, right - 1, bottom - 1], outline=OUTLINE, width=edge)
    band = max(1, round(unit * 0.6)) * OVERSAMPLE
    rim = (max(1, round(unit / 5)) if size >= 32 else 0) * OVERSAMPLE
    inside = img.crop((fl, ft, fr, fb))
    d.rectangle([fl - band - rim, ft - band - rim, fr + band + rim - 1, fb + band + rim - 1], fill=FRAME_EDGE)
    d.rectangle([fl - band, ft - band, fr + band - 1, fb + band - 1], fill=FRAME)
    img.paste(inside, (fl, ft))
    if rim:
        d.rectangle([fl, ft, fr - 1, fb - 1], outline=FRAME_EDGE, width=rim)
    return img.resize((size, size), Image.BOX)


def bitmap_entry(img):
    """An icon image as a DIB: header with doubled height, BGRA rows bottom-up, AND mask."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = img.load()
    rows = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        bits = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = pixels[x, y]
            rows += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(rows) + bytes(mask)


def png_entry(img):
    out = io.BytesIO()
    img.save(out, format="PNG", optimize=True)
    return out.getvalue()


def write_ico(path, images):
    entries = [png_entry(img) if img.size[0] >= 256 else bitmap_entry(img) for img in images]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for img, data in zip(images, entries):
        w, h = img.size
        directory += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(directory + b"".join(entries))


def main():
    images = [draw(size) for size in SIZES]
    write_ico(sys.argv[1], images)
    if len(sys.argv) > 2:  # all sizes side by side, for looking at
        sheet = Image.new("RGBA", (sum(SIZES) + 8 * len(SIZES), 256), (255, 255, 255, 255))
        x = 0
        for img in images:
            sheet.alpha_composite(img, (x, 0))
            x += img.size[0] + 8
        sheet.save(sys.argv[2])


if __name__ == "__main__":
    main()
