#!/usr/bin/env bash
# A person's whole job with the real program: open a bitmap in the real open dialog, save the
# cut-out through the real save dialog as BMP and as JPEG, and check the files.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
new_work_folder
python3 "$here/make-pattern-bmp.py" "$work/picture.bmp" 400 300
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')

open_through_dialog "$main" "$work/picture.bmp"
wait_for fits_picture "$main" 400 >/dev/null || fail "the main window did not fit the picture"

save_cut "$main" "$work/cut.bmp"
# The cut-out window stands 32 pixels right of and below the main window: its client area lies
# over picture pixel (32, 32).
[ "$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 0 0)" = "320x240 32,32,200" ] || fail "cut.bmp: $(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 0 0)"
[ "$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 300 200)" = "320x240 81,232,200" ] || fail "cut.bmp far pixel"

# A name without extension gets the dialog's default ".JPG" and is written as JPEG.
panel_button "$main" 200
answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cut2")"
jpeg() { ls "$work" | grep -i '^cut2\.jpg$'; }
name=$(wait_for jpeg)
[ "$(head -c 2 "$work/$name" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "$name is not a JPEG"
[ "$(identify -format '%wx%h' "$work/$name")" = 320x240 ] || fail "$name has the wrong size"
echo "load-save: ok"
