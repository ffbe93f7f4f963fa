#!/usr/bin/env bash
# The open dialog's preview of pictures only the bundled plug-ins read, as a person browses: a
# 24-megapixel PNG, a WebP, an AVIF stored mirrored with the mirror in its properties and a HEIC,
# each selected in the real dialog's list with the keyboard, show in the preview pane the right
# way round (every other one is the mirror image, so the pane is seen to change), read on the
# preview's own thread. Cancelling leaves the program as it was.
# Arguments: the tree's Trapella.exe, trpng.spi, trwebp.spi, travif.spi and trheif.spi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
new_work_folder
mkdir "$work/program" "$work/pictures"
cp "$@" "$work/program/"
convert -size 6000x4000 xc:red -fill blue -draw "rectangle 3000,0 5999,3999" \
  -fill lime -draw "rectangle 0,0 1499,1999" "$work/pictures/a.png"
convert -size 1200x800 xc:red -fill blue -draw "rectangle 0,0 599,799" \
  -fill lime -draw "rectangle 900,0 1199,399" -define webp:lossless=true "$work/pictures/b.webp"
convert -size 3000x2000 xc:red -fill blue -draw "rectangle 0,0 1499,1999" \
  -fill lime -draw "rectangle 2250,0 2999,999" "PNG24:$work/mirrored.png"
avifenc -s 10 --imir 1 "$work/mirrored.png" "$work/pictures/c.avif" >/dev/null
convert "$work/mirrored.png" -resize 2000x1500 "PNG24:$work/mirrored-small.png"  # heif-enc misreads palette PNGs
heif-enc -q 60 "$work/mirrored-small.png" -o "$work/pictures/d.heic" >/dev/null
start_trapella "$work/program/$(basename "$1")" "$work/pictures"

main=$(wait_for window '^Trapella$')
panel_button "$main" 168
dialog=$(wait_for window "$OPEN_DIALOG")
sleep "$settle_seconds"  # the dialog takes keys only once its controls are made

# The arrangement of the three colours in the dialog: only the pane shows them.
shown() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$dialog")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" -depth 8 "rgb:$work/dialog.rgb"
  /usr/bin/python3 "$here/find-layout.py" "$work/dialog.rgb" "$WIDTH"
}
shows() { [ "$(shown)" = "$1" ] && echo yes; }

# From the name box back into the list of files, to its first file: the dialog selects it.
xdotool key shift+Tab
sleep 0.3
xdotool key Home space
wait_for shows layout >/dev/null || fail "the PNG is not shown in the preview pane (shown: $(shown))"
xdotool key Down
wait_for shows mirrored >/dev/null || fail "the WebP is not shown in the preview pane (shown: $(shown))"
xdotool key Down
wait_for shows layout >/dev/null || fail "the AVIF is not shown in the preview pane, mirrored back (shown: $(shown))"
xdotool key Down
wait_for shows mirrored >/dev/null || fail "the HEIC is not shown in the preview pane (shown: $(shown))"

xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null || fail "the open dialog did not close"
eval "$(geometry "$main")"
[ "$WIDTH" != $((1200 + 217 + 8)) ] || fail "cancelling opened the picture"
echo "plugin-preview: ok"
