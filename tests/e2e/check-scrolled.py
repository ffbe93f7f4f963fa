#!/usr/bin/python3
"""Checks that a scrolled main window shows the pattern picture (make-pattern-bmp.py) doubled by
nearest neighbour, all of it at one scroll position, that the position is not the unscrolled one,
and that a cut-out saved there was taken at the same position:
  check-scrolled.py SNAP SNAP_X SNAP_Y CUT CUT_X CUT_Y ORIGIN_X ORIGIN_Y
SNAP is a screen area whose top left is at (SNAP_X, SNAP_Y) on the screen, CUT a saved cut-out
whose window's client area was at (CUT_X, CUT_Y), ORIGIN the picture's top left on the screen
before the scroll. The pattern repeats every 502 x 482 screen pixels at 200 %, so positions are
compared modulo that."""
import sys

from PIL import Image

PERIOD_X, PERIOD_Y = 2 * 251, 2 * 241


def at(x, y):  # the doubled pattern's pixel at (x, y) of the zoomed picture
    return ((x // 2) % 251, (y // 2) % 241, 200)


def place(picture):
    """The (x, y) of the zoomed picture, modulo the period, that the picture's top left shows; or
    None when no one position explains every pixel."""
    pixels = picture.load()
    w, h = picture.size
    xs = [x for x in range(PERIOD_X) if all(pixels[i, 0][0] == at(x + i, 0)[0] for i in range(min(w, 8)))]
    ys = [y for y in range(PERIOD_Y) if all(pixels[0, j][1] == at(0, y + j)[1] for j in range(min(h, 8)))]
    for x in xs:
        for y in ys:
            if all(pixels[i, j] == at(x + i, y + j) for j in range(h) for i in range(w)):
                return x, y
    return None


snap = Image.open(sys.argv[1]).convert("RGB")
cut = Image.open(sys.argv[4]).convert("RGB")
snap_x, snap_y, cut_x, cut_y, origin_x, origin_y = map(int, sys.argv[2:4] + sys.argv[5:9])
shown, saved = place(snap), place(cut)
if shown is None:
    sys.exit("the screen does not show the picture doubled at one scroll position: a part was not repainted")
if saved is None:
    sys.exit("the saved cut-out is not the picture doubled")
unscrolled = ((snap_x - origin_x) % PERIOD_X, (snap_y - origin_y) % PERIOD_Y)
if shown == unscrolled:
    sys.exit("the screen shows the picture where it was before the scroll")
expected_cut = ((shown[0] + cut_x - snap_x) % PERIOD_X, (shown[1] + cut_y - snap_y) % PERIOD_Y)
if saved != expected_cut:
    sys.exit(f"the cut-out was saved at {saved}, the screen shows {expected_cut} under it")
print(f"scrolled: the screen shows the picture from {shown}, the cut-out from {saved} (modulo the pattern)")
