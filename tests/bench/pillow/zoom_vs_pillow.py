#!/usr/bin/python3
"""The smooth zoom beside Pillow's Lanczos resize, in the same run on the same pictures: a
photo-like and a line-art 6000 x 4000 picture at 10, 13, 25, 50, 75 and 90 %, and a 2000 x 1500
picture at 110, 150 and 200 %. For each: Pillow's time, ours (all cores) and the ratio, our
nearest-neighbour stretch, a plain copy of the source's bytes (the floor), and the quality
against Pillow (PSNR and the largest difference in levels). Not a test: it reports.

  tests/bench/pillow/zoom_vs_pillow.py [build/native/tests/bench/trapella_resample_tool]"""
import math
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw, ImageFilter

TOOL = sys.argv[1] if len(sys.argv) > 1 else "build/native/tests/bench/trapella_resample_tool"
REPEATS = 5


def photo(width, height):
    """Smooth shading in each channel, fine texture and noise, some hard-edged shapes."""
    shade = [Image.linear_gradient("L").resize((width, height)),
             Image.radial_gradient("L").resize((width, height)),
             Image.linear_gradient("L").rotate(90).resize((width, height))]
    noise = Image.effect_noise((width, height), 24).filter(ImageFilter.GaussianBlur(0.8))
    picture = Image.merge("RGB", [ImageChops.add(s, noise, 1.0, -100) for s in shade])
    draw = ImageDraw.Draw(picture)
    for i in range(40):
        x, y = (i * 7919) % width, (i * 104729) % height
        draw.rectangle([x, y, x + width // 20, y + height // 30], fill=((i * 53) % 256, (i * 97) % 256, (i * 31) % 256))
    return picture


def line_art(width, height):
    """Thin lines and rings: what nearest-neighbour shrinking turns into a moiré."""
    picture = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(picture)
    for x in range(0, width, 9):
        draw.line([(x, 0), (x, height)], fill="black")
    for r in range(10, max(width, height), 13):
        draw.ellipse([width // 2 - r, height // 2 - r, width // 2 + r, height // 2 + r], outline=(30, 30, 160))
    return picture


def quality(ours, pillows):
    """PSNR in dB and the largest difference in levels, from the difference's histogram."""
    histogram = ImageChops.difference(ours, pillows).histogram()
    squares = count = largest = 0
    for i, n in enumerate(histogram):
        level = i % 256
        squares += n * level * level
        count += n
        if n:
            largest = max(largest, level)
    return (99.0 if squares == 0 else 10 * math.log10(255 * 255 * count / squares)), largest


def best(run):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    cases = [("photo", photo(6000, 4000), p) for p in (10, 13, 25, 50, 75, 90)]
    cases += [("line art", line_art(6000, 4000), p) for p in (10, 13, 25, 50, 75, 90)]
    cases += [("photo", photo(2000, 1500), p) for p in (110, 150, 200)]
    print(f"cores: {os.cpu_count()}; best of {REPEATS} runs; times in ms")
    print(f"{'picture':<22} {'Pillow':>7} {'ours':>7} {'ratio':>6} {'nearest':>8} {'copy':>6} {'PSNR dB':>8} {'max':>4}")
    worst_ratio, worst_psnr, worst_max = 0.0, 99.0, 0
    with tempfile.TemporaryDirectory() as folder:
        for name, picture, percent in cases:
            width, height = picture.size
            to = (round(width * percent / 100), round(height * percent / 100))
            pillow = best(lambda: picture.resize(to, Image.LANCZOS))
            source, result = os.path.join(folder, "in.rgb"), os.path.join(folder, "out.rgb")
            with open(source, "wb") as f:
                f.write(picture.tobytes())
            times = subprocess.run([TOOL, source, str(width), str(height), str(to[0]), str(to[1]), str(REPEATS), result],
                                   check=True, capture_output=True, text=True).stdout.split()
            ours, nearest, floor = (float(t) for t in times)
            with open(result, "rb") as f:
                psnr, largest = quality(Image.frombytes("RGB", to, f.read()), picture.resize(to, Image.LANCZOS))
            ratio = ours / pillow
            worst_ratio, worst_psnr, worst_max = max(worst_ratio, ratio), min(worst_psnr, psnr), max(worst_max, largest)
            label = f"{name} {width}x{height} {percent}%"
            print(f"{label:<22} {pillow * 1000:7.1f} {ours * 1000:7.1f} {ratio:6.3f} {nearest * 1000:8.2f} "
                  f"{floor * 1000:6.2f} {psnr:8.1f} {largest:4}")
    print(f"worst: ratio {worst_ratio:.3f} (asked: <= 0.25), PSNR {worst_psnr:.1f} dB (>= 42), "
          f"largest difference {worst_max} (<= 8)")


if __name__ == "__main__":
    main()
