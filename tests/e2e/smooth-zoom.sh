#!/usr/bin/env bash
# The smooth zoom through the real zoom window: with "なめらか" clicked on, a line-art picture
# shrunk to 10 % with the slider's own keys saves as Pillow's Lanczos resize of it; clicked off,
# as the nearest-neighbour picture; and the box stays on across Page Down's load and the 100 %
# button, on the screen and in what is saved.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
py=/usr/bin/python3  # the system's, which has Pillow
new_work_folder
mkdir "$work/pictures" "$work/cuts"
"$py" "$here/make-line-art.py" "$work/pictures/a.bmp" 4000 3000 0
"$py" "$here/make-line-art.py" "$work/pictures/b.bmp" 4000 3000 1
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600
eval "$(geometry "$zoom")"; zx=$X; zy=$Y

# The zoom window's client area lies 3 pixels in and below a 19-pixel caption. The box is at
# (318, 4), its square the first 13 pixels; the slider's thumb at 100 % is 246 pixels into the
# window and 56 below its top; "100%に戻す" at (424, 0), 75 x 25.
click_box() { click_on "$zoom" $((zx + 3 + 324)) $((zy + 22 + 12)); }
snap_box() { import -window root -crop "14x14+$((zx + 3 + 318))+$((zy + 22 + 5))" +repage "$work/$1.png"; }
box_reads() { snap_box now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1 || true)" = 0 ] && echo yes; }
# The box once drawn (the same on two looks, more than one colour) and, if a second name is
# given, unlike that picture: kept as the picture of the first name.
box_settles_as() {  # name, [unlike]
  snap_box first; sleep 0.2; snap_box now
  [ "$(compare -metric AE "$work/now.png" "$work/first.png" null: 2>&1 || true)" = 0 ] || return 0
  [ "$(convert "$work/now.png" -format '%k' info:)" -gt 1 ] || return 0
  [ -z "${2:-}" ] || [ "$(compare -metric AE "$work/now.png" "$work/$2.png" null: 2>&1 || true)" != 0 ] || return 0
  cp "$work/now.png" "$work/$1.png" && echo yes
}
to_ten_percent() {  # the thumb taken at 100 %, then the slider's own key for its minimum
  click_on "$zoom" $((zx + 246)) $((zy + 56))
  sleep 0.3
  xdotool key Home
}
hundred_button() { click_on "$zoom" $((zx + 3 + 424 + 37)) $((zy + 22 + 12)); }
# A picture at 100 % wider than the screen: the main window takes the screen's width.
shows_large() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$main")"
  [ "$WIDTH" -ge 1200 ] && echo yes
}

wait_for box_settles_as off >/dev/null || fail "the box is not drawn"  # unchecked at start
open_through_dialog "$main" "$work/pictures/a.bmp"
wait_for shows_large >/dev/null || fail "a.bmp was not shown"
click_box
wait_for box_settles_as on off >/dev/null || fail "the box does not show a check after the click"
to_ten_percent
wait_for fits_picture "$main" 400 >/dev/null || fail "the slider's Home key did not zoom to 10 %"
read -r left top < <(cut_offset "$main" "$cut")
save_cut "$main" "$work/cuts/smooth.bmp"
"$py" "$here/compare-zoomed.py" "$work/cuts/smooth.bmp" "$work/pictures/a.bmp" 400 300 "$left" "$top" smooth

# Off: the same zoom again, at once, by nearest neighbour.
click_box
wait_for box_reads off >/dev/null || fail "the box still shows a check"
sleep 1
save_cut "$main" "$work/cuts/nearest.bmp"
"$py" "$here/compare-zoomed.py" "$work/cuts/nearest.bmp" "$work/pictures/a.bmp" 400 300 "$left" "$top" nearest

# On again; Page Down loads b.bmp and shows it at the slider's 10 %, smoothly.
click_box
wait_for box_reads on >/dev/null || fail "the box shows no check when clicked on again"
eval "$(geometry "$cut")"; cx=$X; cy=$Y
snap_cut() { import -window root -crop "200x150+$((cx + 4))+$((cy + 23))" +repage "$work/$1.png"; }
snap_cut before
cut_changed() { snap_cut now; [ "$(compare -metric AE "$work/now.png" "$work/before.png" null: 2>&1 || true)" != 0 ] && echo yes; }
click_on "$cut" $((cx + 100)) $((cy + 100))  # the keys go to the cut-out window
sleep 0.5
xdotool key Next
wait_for cut_changed >/dev/null || fail "Page Down did not show b.bmp"
save_cut "$main" "$work/cuts/stepped.bmp"
"$py" "$here/compare-zoomed.py" "$work/cuts/stepped.bmp" "$work/pictures/b.bmp" 400 300 "$left" "$top" smooth

# The 100 % button, then 10 % again: still smooth.
hundred_button
wait_for shows_large >/dev/null || fail "the 100 % button did not show b.bmp at full size"
wait_for box_reads on >/dev/null || fail "the box lost its check across Page Down and the 100 % button"
to_ten_percent
wait_for fits_picture "$main" 400 >/dev/null || fail "b.bmp was not zoomed to 10 %"
read -r left top < <(cut_offset "$main" "$cut")
save_cut "$main" "$work/cuts/smooth-b.bmp"
"$py" "$here/compare-zoomed.py" "$work/cuts/smooth-b.bmp" "$work/pictures/b.bmp" 400 300 "$left" "$top" smooth
echo "smooth-zoom: ok"
