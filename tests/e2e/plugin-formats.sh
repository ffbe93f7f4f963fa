#!/usr/bin/env bash
# Pictures through bundled plug-ins, in the program's own folder as the release has them: the open
# dialog lists exactly the pictures of those formats in the folder it starts in, and each picture
# opens through that dialog, shows on the screen in the cut-out window with the pixels the
# reference decoder gives (within the picture's tolerance), and saves those pixels.
#   web:   a lossy WebP, an animated GIF with a transparent colour and a lossless WebP with alpha
#          (trwebp.spi, trgif.spi; make-web-pictures.py says what each must show)
#   phone: a HEIC, a turned and mirrored AVIF with alpha and a .heif file (trheif.spi,
#          travif.spi; make-phone-pictures.py)
# Arguments: web or phone, the tree's Trapella.exe and the plug-ins.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
kind=$1; shift
new_work_folder
mkdir "$work/program" "$work/pictures" "$work/cuts"
cp "$@" "$work/program/"
/usr/bin/python3 "$here/make-$kind-pictures.py" "$work/pictures"
mv "$work/pictures/"*.expected.ppm "$work/"
mv "$work/pictures/"*.tolerance "$work/" 2>/dev/null || true
pictures=$(cd "$work/pictures" && ls)
# Files the dialog must not list: no plug-in's pattern.
echo "not a picture" > "$work/pictures/d.txt"
cp "$work/pictures/$(echo "$pictures" | head -1)" "$work/pictures/e.dat"

start_trapella "$work/program/$(basename "$1")" "$work/pictures"
main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
drag_window "$(wait_for window '^倍率$')" 300 600

# The dialog starts in the pictures' folder with the filter of every readable format: its file
# list shows the pictures, one to a row, and not d.txt or e.dat. Rows are counted on the screen:
# a row holds the dark pixels of its icon and name.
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
count=$(echo "$pictures" | wc -l)
lists_pictures() { [ "$(listed_rows)" = "$count" ] && echo yes; }
wait_for lists_pictures >/dev/null || fail "the open dialog lists $(listed_rows) files, not the $count pictures"
xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null

same_rgb() {  # file, expected file, tolerance in levels
  /usr/bin/python3 - "$@" <<'EOF'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
sys.exit(0 if len(a) == len(b) and all(abs(x - y) <= int(sys.argv[3]) for x, y in zip(a, b)) else 1)
EOF
}
screen_shows() {  # the cut-out window's client area equals expected.rgb
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$cut")"
  import -window root -crop "320x240+$((X + 4))+$((Y + 23))" -depth 8 "rgb:$work/screen.rgb"
  same_rgb "$work/screen.rgb" "$work/expected.rgb" "$tolerance" && echo yes
}
for name in $pictures; do
  tolerance=$(cat "$work/$name.tolerance" 2>/dev/null || echo 0)
  open_through_dialog "$main" "$work/pictures/$name"
  wait_for fits_picture "$main" 400 >/dev/null || fail "$name was not shown"
  read -r left top < <(cut_offset "$main" "$cut")
  convert "$work/$name.expected.ppm" -crop "320x240+$left+$top" +repage -depth 8 "rgb:$work/expected.rgb"
  wait_for screen_shows >/dev/null || fail "the cut-out window does not show $name's pixels"
  save_cut "$main" "$work/cuts/$name.bmp"
  convert "$work/cuts/$name.bmp" -depth 8 "rgb:$work/saved.rgb"
  same_rgb "$work/saved.rgb" "$work/expected.rgb" "$tolerance" || fail "the cut-out saved from $name does not hold its pixels"
done
echo "plugin-formats $kind: ok"
