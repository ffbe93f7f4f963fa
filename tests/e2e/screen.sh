#!/usr/bin/env bash
# What the screen shows, read from its pixels rather than from what the windows store: a loaded
# picture appears at once in the cut-out window and in the preview; the zoom label follows the
# slider dragged with the real mouse, and so does the cut-out; the 100 % button brings both back.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
new_work_folder
python3 "$here/make-pattern-bmp.py" "$work/picture.bmp" 400 300
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600

# The screen's pixels in an area (width, height, left, top) into $work/NAME.png, and how many
# pixels two such pictures differ in.
snap() { import -window root -crop "$2x$3+$4+$5" +repage "$work/$1.png"; }
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true; }
# Frames of the program's windows (Wine draws them, classic metrics): a sizable window's client
# area starts 4 pixels in and below a 19-pixel caption, a dialog frame's 3 pixels in.
client_pixel() {  # window, x, y in its client area, frame
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$1")"
  pixel $((X + $4 + $2)) $((Y + $4 + 19 + $3))
}

open_through_dialog "$main" "$work/picture.bmp"
wait_for fits_picture "$main" 400 >/dev/null || fail "the main window did not fit the picture"

# The cut-out window stands 32 pixels right of and below the main window: its client pixel
# (100, 100) lies over picture pixel (132, 132). The preview shows the cut-out's top left at
# 1:1 in the side panel, 16 pixels into it: its pixel (50, 50) is picture pixel (82, 82).
cutout_shows() { [ "$(client_pixel "$cut" 100 100 4)" = "$1" ] && echo yes; }
preview_shows() { [ "$(client_pixel "$main" $((400 + 16 + 50)) $((16 + 50)) 4)" = "$1" ] && echo yes; }
wait_for cutout_shows '#8484C8' >/dev/null || fail "the cut-out shows $(client_pixel "$cut" 100 100 4) after the load"
wait_for preview_shows '#5252C8' >/dev/null || fail "the preview shows $(client_pixel "$main" 466 66 4) after the load"

# The label "倍率(100%)" stands at (16, 8) in the zoom window; the slider's thumb at 100 stands
# 246 pixels into the window, and each step of the slider is about 2.5 pixels.
eval "$(geometry "$zoom")"; zx=$X; zy=$Y
label() { snap "$1" 100 18 $((zx + 3 + 16 - 3)) $((zy + 3 + 19 + 8 - 2)); }
# The label as drawn (the same on two looks, and text on it), kept as the picture of 100 %.
label_drawn() {
  label first; sleep 0.2; label now
  [ "$(differing first now)" = 0 ] && [ "$(convert "$work/now.png" -format '%k' info:)" -gt 1 ] &&
    cp "$work/now.png" "$work/at100.png" && echo yes
}
wait_for label_drawn >/dev/null || fail "the zoom label is not drawn"
xdotool mousemove $((zx + 246)) $((zy + 56))
wait_until holds_for 1 under_pointer "$zoom" || fail "the zoom window is not under the pointer"
xdotool mousedown 1
for dx in 20 40 60 80 99; do
  xdotool mousemove $((zx + 246 - dx)) $((zy + 56))
  sleep 0.1
done
xdotool mouseup 1
label_moved() { label now; [ "$(differing at100 now)" != 0 ] && echo yes; }
wait_for label_moved >/dev/null || fail "the label on the screen still reads 倍率(100%) after the drag"
cutout_zoomed() { [ "$(client_pixel "$cut" 100 100 4)" != '#8484C8' ] && echo yes; }
wait_for cutout_zoomed >/dev/null || fail "the cut-out still shows the picture at 100 % after the drag"

# "100%に戻す" at (424, 0), 75 x 25, in the zoom window.
click_on "$zoom" $((zx + 3 + 424 + 37)) $((zy + 3 + 19 + 12))
label_back() { label now; [ "$(differing at100 now)" = 0 ] && echo yes; }
wait_for label_back >/dev/null || fail "the label on the screen differs from 倍率(100%) after the 100 % button"
wait_for cutout_shows '#8484C8' >/dev/null || fail "the cut-out does not show the picture at 100 % again"
echo "screen: ok"
