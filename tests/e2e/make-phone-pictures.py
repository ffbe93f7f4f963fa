#!/usr/bin/env python3
"""Writes the phone and browser formats' pictures of the plugin-formats flow into FOLDER, each
shown 400 x 300, and beside each NAME the picture Trapella must show, as NAME.expected.ppm
(8-bit RGB), and where another decoder's rounding may differ, NAME.tolerance (levels):

  a.heic  photo-like, x265 at quality 90: as Debian's heif-convert decodes it, within one level
  b.avif  lossless, an alpha ramp, stored 300 x 400, turned a quarter anticlockwise and mirrored
          left to right: the pixels it was made from, turned, mirrored and over white
  c.heif  the same file as a.heic

Needs Pillow (the system's python3), heif-enc, heif-convert and avifenc.
Usage: make-phone-pictures.py FOLDER
"""
import os
import shutil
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


photo = Image.new("RGB", (W, H))
photo.putdata([((x * 3 + y) % 256, (y * 5 + (x * y) // 97) % 256, (x ^ y) & 0xFF) for y in range(H) for x in range(W)])
heic = os.path.join(folder, "a.heic")
with tempfile.TemporaryDirectory() as tmp:
    png = os.path.join(tmp, "photo.png")
    photo.save(png)
    subprocess.run(["heif-enc", "-q", "90", png, "-o", heic], check=True, stdout=subprocess.DEVNULL)
    decoded = os.path.join(tmp, "decoded.png")
    subprocess.run(["heif-convert", heic, decoded], check=True, stdout=subprocess.DEVNULL)
    write_ppm(os.path.join(folder, "a.heic.expected.ppm"), Image.open(decoded))
with open(os.path.join(folder, "a.heic.tolerance"), "w") as f:
    f.write("1\n")
shutil.copy(heic, os.path.join(folder, "c.heif"))
shutil.copy(os.path.join(folder, "a.heic.expected.ppm"), os.path.join(folder, "c.heif.expected.ppm"))
shutil.copy(os.path.join(folder, "a.heic.tolerance"), os.path.join(folder, "c.heif.tolerance"))

stored = Image.new("RGBA", (H, W))
stored.putdata([((x * 5 + y) % 256, (y * 3) % 256, (x * y // 31) % 256, min(255, (x + y) // 2))
                for y in range(W) for x in range(H)])
with tempfile.TemporaryDirectory() as tmp:
    png = os.path.join(tmp, "stored.png")
    stored.save(png)
    subprocess.run(["avifenc", "-s", "10", "-l", "--irot", "1", "--imir", "1", png, os.path.join(folder, "b.avif")],
                   check=True, stdout=subprocess.DEVNULL)
shown = stored.transpose(Image.Transpose.ROTATE_90).transpose(Image.Transpose.FLIP_LEFT_RIGHT)
out = Image.new("RGB", shown.size)
out.putdata([(over_white(r, a), over_white(g, a), over_white(b, a)) for r, g, b, a in shown.getdata()])
write_ppm(os.path.join(folder, "b.avif.expected.ppm"), out)
