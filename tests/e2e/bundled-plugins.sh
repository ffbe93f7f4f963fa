#!/usr/bin/env bash
# The bundled plug-ins in the program's own folder, as the release has them: a PNG opened from
# the command line goes through trpng.spi, the JPEG beside it (Page Down) through trjpeg.spi.
# Each time the cut-out window shows on the screen exactly the pixels of the picture under it, as
# libpng's and libjpeg's own tools decode them, and the cut-out saved (through the save dialog,
# then with Ctrl+S) holds those pixels too.
# Arguments: the tree's Trapella.exe, trpng.spi and trjpeg.spi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
new_work_folder
mkdir "$work/program" "$work/pictures" "$work/cuts"
cp "$1" "$2" "$3" "$work/program/"
python3 "$here/make-pattern-png.py" "$work/pictures/a.png" 400 300
convert "$work/pictures/a.png" "$work/a.ppm"
# A photo-like JPEG at full colour resolution, so each pixel is the decoder's own.
convert -size 400x300 -seed 7 plasma:fractal -depth 8 "$work/plasma.ppm"
cjpeg -quality 90 -sample 1x1 "$work/plasma.ppm" > "$work/pictures/b.jpg"
djpeg -ppm "$work/pictures/b.jpg" > "$work/b.ppm"

start_trapella "$work/program/$(basename "$1")" "$work/pictures" "$(winpath "$work/pictures/a.png")"
main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
wait_for fits_picture "$main" 400 >/dev/null || fail "a.png was not shown"
drag_window "$(wait_for window '^倍率$')" 300 600

# The cut-out window stands 32 pixels right of and below the main window: its 320 x 240 client
# area (4 pixels into its frame, below a 19-pixel caption) lies over picture pixel (32, 32).
expected() { convert "$work/$1.ppm" -crop 320x240+32+32 +repage -depth 8 "rgb:$work/expected.rgb"; }
screen_shows() {  # picture name
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$cut")"
  import -window root -crop "320x240+$((X + 4))+$((Y + 23))" -depth 8 "rgb:$work/screen.rgb"
  cmp -s "$work/screen.rgb" "$work/expected.rgb" && echo yes
}
file_holds() { convert "$1" -depth 8 "rgb:$work/saved.rgb" && cmp -s "$work/saved.rgb" "$work/expected.rgb"; }

expected a
wait_for screen_shows >/dev/null || fail "the cut-out window does not show a.png's pixels"
# QEMU's user-mode emulator (scripts/emulated-i686) rarely gets Wine's file dialog up: there the
# saves are left to the runs on machines that run the program themselves.
[ -n "${TRAPELLA_EMULATED:-}" ] || {
  save_cut "$main" "$work/cuts/a.bmp"
  file_holds "$work/cuts/a.bmp" || fail "a.bmp does not hold a.png's pixels"
}

eval "$(geometry "$cut")"
click_on "$cut" $((X + 100)) $((Y + 100))  # the keys go to the cut-out window
xdotool key Next
expected b
wait_for screen_shows >/dev/null || fail "the cut-out window does not show b.jpg's pixels after Page Down"
[ -n "${TRAPELLA_EMULATED:-}" ] || {
  xdotool key ctrl+s
  saved() { [ -s "$work/cuts/b_320x240.bmp" ] && echo yes; }
  wait_for saved >/dev/null || fail "Ctrl+S wrote no b_320x240.bmp"
  file_holds "$work/cuts/b_320x240.bmp" || fail "b_320x240.bmp does not hold b.jpg's pixels"
}
echo "bundled-plugins: ok"
