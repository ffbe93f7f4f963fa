#!/usr/bin/env bash
# Working through a folder with the real keys: open a picture, place the cut-out window, save
# it through the dialog, then three rounds of Page Down and Ctrl+S give three new files named
# after their pictures, with their pictures' pixels.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1 png_plugin=$2
new_work_folder
mkdir "$work/pictures" "$work/cuts"
cp "$png_plugin" "$work/"
# Each picture has its own blue; b.png goes through the PNG plug-in; c.txt is never offered.
python3 "$here/make-pattern-bmp.py" "$work/pictures/a1.bmp" 500 400 11
python3 "$here/make-pattern-bmp.py" "$work/pictures/a2.bmp" 500 400 22
python3 "$here/make-pattern-bmp.py" "$work/pictures/a10.bmp" 500 400 33
python3 - "$work/pictures/b.png" <<'PY'
import struct, sys, zlib
w, h = 500, 400
raw = b"".join(b"\0" + bytes(v for x in range(w) for v in (x % 251, y % 241, 44)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
echo text > "$work/pictures/c.txt"
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600
open_through_dialog "$main" "$work/pictures/a1.bmp"
wait_for fits_picture "$main" 500 >/dev/null || fail "a1.bmp was not shown"
drag_window "$cut" 50 40
panel_button "$main" 200
answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cuts/x.bmp")"
saved() { [ -s "$work/cuts/$1" ] && echo yes; }
wait_for saved x.bmp >/dev/null

# The cut-out's client area lies at the two windows' offset in each picture.
eval "$(geometry "$cut")"; cx=$X; cy=$Y
eval "$(geometry "$main")"
at="$(((cx - X) % 251)),$(((cy - Y) % 241))"
click_on "$cut" $((cx + 100)) $((cy + 100))  # the keys go to the cut-out window
for pair in a2:22 a10:33 b:44; do
  name=${pair%%:*} blue=${pair##*:}
  xdotool key Next
  sleep 0.5
  xdotool key ctrl+s
  wait_for saved "${name}_320x240.bmp" >/dev/null || fail "no ${name}_320x240.bmp"
  got=$(python3 "$here/read-bmp-pixel.py" "$work/cuts/${name}_320x240.bmp" 0 0)
  [ "$got" = "320x240 $at,$blue" ] || fail "${name}_320x240.bmp starts with $got, not 320x240 $at,$blue"
done
[ "$(ls "$work/cuts" | wc -l)" = 4 ] || fail "cuts: $(ls "$work/cuts")"
echo "folder-steps: ok"
