#!/usr/bin/env bash
# A JPEG cut out of a JPEG without decoding: the snap item turned on in the cut-out window's
# real context menu, the window dragged with the mouse lands on the file's block grid and the
# save writes exactly what `jpegtran -copy icc -crop` writes, with the note on the screen; the
# item turned off and the window moved a pixel with the arrow keys, the save is the q90 encode.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
py=/usr/bin/python3  # the system's, which has Pillow
new_work_folder
python3 "$here/make-pattern-bmp.py" "$work/pattern.bmp" 1000 700
cjpeg -quality 92 -sample 2x2 "$work/pattern.bmp" > "$work/photo.jpg"
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 700
open_through_dialog "$main" "$work/photo.jpg"
wait_for fits_picture "$main" 1000 >/dev/null || fail "photo.jpg was not shown"

# The snap item stands last in the menu, after the designed items and a separator of its own:
# the sixth that Down reaches from the top.
toggle_snap() { choose_from_cut_menu "$cut" 6 150 120; }
on_grid() { read -r l t < <(cut_offset "$main" "$cut"); [ $((l % 16)) = 0 ] && [ $((t % 16)) = 0 ] && echo yes; }
crop_of() {  # left, top: the cut-out as jpegtran crops it
  jpegtran -copy icc -crop "320x240+$1+$2" "$work/photo.jpg"
}

# Off the grid first (one pixel right), so that turning the snap on shows: the cut-out goes back
# to the nearest grid point at once.
read -r left top < <(cut_offset "$main" "$cut")
eval "$(geometry "$cut")"
click_on "$cut" $((X + 150)) $((Y + 120))
sleep 0.3
xdotool key Right
moved() { read -r l t < <(cut_offset "$main" "$cut"); [ "$l,$t" = "$1,$2" ] && echo yes; }
wait_for moved $((left + 1)) "$top" >/dev/null || fail "the arrow key did not move the cut-out one pixel"
toggle_snap
wait_for on_grid >/dev/null || fail "turning the snap on left the cut-out at $(cut_offset "$main" "$cut")"
# A drag by the caption that would leave the cut-out off the grid, at (32 + 37, 32 + 23).
eval "$(geometry "$cut")"
xdotool mousemove $((X + 100)) $((Y + 10))
wait_until holds_for 1 under_pointer "$cut" || fail "the cut-out window is not under the pointer"
xdotool mousedown 1
xdotool mousemove $((X + 120)) $((Y + 20))
xdotool mousemove $((X + 137)) $((Y + 33)) mouseup 1
wait_for moved 64 48 >/dev/null || fail "the dragged cut-out is at $(cut_offset "$main" "$cut"), not at the grid point nearest 69,55"
left=64 top=48

save_cut "$main" "$work/lossless.jpg"
note() { window '^無劣化で保存しました: lossless\.jpg$'; }
shown=$(wait_for note) || fail "no note 無劣化で保存しました after the save"
note_drawn() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$shown")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/note.png"
  [ "$(convert "$work/note.png" -format '%k' info:)" -gt 1 ] && echo yes
}
wait_for note_drawn >/dev/null || fail "the note shows no text on the screen"
crop_of "$left" "$top" > "$work/expected.jpg"
cmp -s "$work/lossless.jpg" "$work/expected.jpg" || fail "lossless.jpg is not jpegtran's crop at $left,$top"

# Off, one pixel right with the arrow key (the keys go to the cut-out window): the q90 encode.
toggle_snap
eval "$(geometry "$cut")"
click_on "$cut" $((X + 150)) $((Y + 120))
sleep 0.3
xdotool key Right
wait_for moved $((left + 1)) "$top" >/dev/null || fail "the arrow key did not move the cut-out one pixel"
save_cut "$main" "$work/encoded.jpg"
"$py" - "$work/encoded.jpg" "$work/pattern.bmp" <<'PY' || fail "encoded.jpg is not the q90 encode"
import sys
from PIL import Image
saved = Image.open(sys.argv[1])
reference = Image.open(sys.argv[2]).convert("RGB")
reference.save(sys.argv[1] + ".q90.jpg", quality=90)  # the same tables any q90 encode has
if saved.size != (320, 240) or saved.quantization != Image.open(sys.argv[1] + ".q90.jpg").quantization:
    sys.exit(f"{sys.argv[1]}: {saved.size}, tables {saved.quantization}")
PY
echo "lossless-jpeg: ok"
