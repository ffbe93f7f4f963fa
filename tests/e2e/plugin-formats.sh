#!/usr/bin/env bash
# WebP and GIF pictures through the bundled trwebp.spi and trgif.spi, in the program's own folder
# as the release has them: the open dialog lists exactly the pictures of those formats in the
# folder it starts in, and a lossy WebP, an animated GIF with a transparent colour and a lossless
# WebP with alpha each open through that dialog, show on the screen in the cut-out window with
# exactly the pixels dwebp (and for the GIF its first frame, transparency white) gives, and save
# those pixels.
# Arguments: the tree's Trapella.exe, trwebp.spi and trgif.spi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
new_work_folder
mkdir "$work/program" "$work/pictures" "$work/cuts"
cp "$1" "$2" "$3" "$work/program/"
/usr/bin/python3 "$here/make-web-pictures.py" "$work/pictures"
mv "$work/pictures/"*.expected.ppm "$work/"
# Files the dialog must not list: no plug-in's pattern.
echo "not a picture" > "$work/pictures/d.txt"
cp "$work/pictures/a.webp" "$work/pictures/e.dat"

start_trapella "$work/program/$(basename "$1")" "$work/pictures"
main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
drag_window "$(wait_for window '^倍率$')" 300 600

# The dialog starts in the pictures' folder with the filter of every readable format: its file
# list shows a.webp, b.gif and c.webp, one to a row, and not d.txt or e.dat. Rows are counted on
# the screen: a row holds the dark pixels of its icon and name.
panel_button "$main" 168
dialog=$(wait_for window "$OPEN_DIALOG")
sleep "$settle_seconds"
listed_rows() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$dialog")"
  # The list's first rows, left column, inside its frame.
  import -window root -crop "200x120+$((X + 122))+$((Y + 58))" -depth 8 "gray:$work/list.gray"
  /usr/bin/python3 - "$work/list.gray" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
rows = [any(v < 128 for v in data[y * 200:(y + 1) * 200]) for y in range(120)]
print(sum(1 for y in range(120) if rows[y] and (y == 0 or not rows[y - 1])))
EOF
}
lists_three() { [ "$(listed_rows)" = 3 ] && echo yes; }
wait_for lists_three >/dev/null || fail "the open dialog lists $(listed_rows) files, not the 3 WebP and GIF pictures"
xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null

screen_shows() {  # the cut-out window's client area equals expected.rgb
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$cut")"
  import -window root -crop "320x240+$((X + 4))+$((Y + 23))" -depth 8 "rgb:$work/screen.rgb"
  cmp -s "$work/screen.rgb" "$work/expected.rgb" && echo yes
}
for name in a.webp b.gif c.webp; do
  open_through_dialog "$main" "$work/pictures/$name"
  wait_for fits_picture "$main" 400 >/dev/null || fail "$name was not shown"
  read -r left top < <(cut_offset "$main" "$cut")
  convert "$work/$name.expected.ppm" -crop "320x240+$left+$top" +repage -depth 8 "rgb:$work/expected.rgb"
  wait_for screen_shows >/dev/null || fail "the cut-out window does not show $name's pixels"
  save_cut "$main" "$work/cuts/$name.bmp"
  convert "$work/cuts/$name.bmp" -depth 8 "rgb:$work/saved.rgb"
  cmp -s "$work/saved.rgb" "$work/expected.rgb" || fail "the cut-out saved from $name does not hold its pixels"
done
echo "web-formats: ok"
