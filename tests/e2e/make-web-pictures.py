#!/usr/bin/env python3
"""Writes the web formats' pictures of the plugin-formats flow into FOLDER, each 400 x 300, and
beside each NAME the picture Trapella must show, as NAME.expected.ppm (8-bit RGB):

  a.webp  lossy, photo-like: as dwebp decodes it
  b.gif   an animated GIF with a global palette and a transparent index: its first frame, the
          transparent pixels white
  c.webp  lossless with an alpha ramp: as dwebp decodes it, composited over white

Needs Pillow (the system's python3), cwebp and dwebp.
Usage: make-web-pictures.py FOLDER
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

folder = sys.argv[1]
W, H = 400, 300


def over_white(v, a):
    return (v * a + 255 * (255 - a) + 127) // 255


def write_ppm(path, image):
    image.convert("RGB").save(path, format="PPM")


def dwebp_rgba(path):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "out.png")
        subprocess.run(["dwebp", "-quiet", path, "-o", png], check=True)
        return Image.open(png).convert("RGBA")


def composited(rgba):
    out = Image.new("RGB", rgba.size)
    out.putdata([(over_white(r, a), over_white(g, a), over_white(b, a)) for r, g, b, a in rgba.getdata()])
    return out


# Photo-like: smooth colours with some detail, so a wrong decoder or upsampling shows.
photo = Image.new("RGB", (W, H))
photo.putdata([((x * 3 + y) % 256, (y * 5 + (x * y) // 97) % 256, (x ^ y) & 0xFF) for y in range(H) for x in range(W)])
with tempfile.TemporaryDirectory() as tmp:
    png = os.path.join(tmp, "photo.png")
    photo.save(png)
    subprocess.run(["cwebp", "-quiet", "-q", "80", png, "-o", os.path.join(folder, "a.webp")], check=True)
write_ppm(os.path.join(folder, "a.webp.expected.ppm"), dwebp_rgba(os.path.join(folder, "a.webp")))

# Two frames on a 16-colour global palette; index 5 transparent in the first.
palette = []
for i in range(16):
    palette += [(i * 37) % 256, (i * 91) % 256, (i * 53 + 40) % 256]
first = Image.new("P", (W, H))
first.putpalette(palette)
first.putdata([((x // 10) + (y // 10)) % 16 for y in range(H) for x in range(W)])
second = Image.new("P", (W, H), 3)
second.putpalette(palette)
first.save(os.path.join(folder, "b.gif"), save_all=True, append_images=[second], transparency=5, duration=100,
           loop=0, optimize=False, disposal=1)
colours = [tuple(palette[3 * i:3 * i + 3]) for i in range(16)]
shown = Image.new("RGB", (W, H))
shown.putdata([(255, 255, 255) if i == 5 else colours[i] for i in first.getdata()])
write_ppm(os.path.join(folder, "b.gif.expected.ppm"), shown)

# Lossless with alpha from opaque at the left to clear at the right.
rgba = Image.new("RGBA", (W, H))
rgba.putdata([(x % 256, y % 256, (x * y) & 0xFF, 255 - x * 255 // (W - 1)) for y in range(H) for x in range(W)])
with tempfile.TemporaryDirectory() as tmp:
    png = os.path.join(tmp, "alpha.png")
    rgba.save(png)
    subprocess.run(["cwebp", "-quiet", "-lossless", png, "-o", os.path.join(folder, "c.webp")], check=True)
write_ppm(os.path.join(folder, "c.webp.expected.ppm"), composited(dwebp_rgba(os.path.join(folder, "c.webp"))))
