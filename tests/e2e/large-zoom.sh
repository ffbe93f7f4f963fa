#!/usr/bin/env bash
# A camera-size picture at any zoom, with the real mouse and keys: a 12000 x 8000 bitmap opened
# through the dialog, the slider's thumb dragged with the mouse to 150 % and to 200 %. No message
# box comes up; the label on the screen reads the slider's value (as the slider's own keys leave
# it); the saved cut-outs are the picture zoomed by nearest neighbour, or Pillow's Lanczos of
# that region with "なめらか"; and the main window scrolled shows, repainted, the picture at its
# new place.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
py=/usr/bin/python3  # the system's, which has Pillow
new_work_folder
source=$work/large.bmp
"$py" "$here/make-pattern-bmp.py" "$source" 12000 8000
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600
eval "$(geometry "$zoom")"; zx=$X; zy=$Y
box() { xdotool search --onlyvisible --name '^Trapella$' | grep -vx "$main" | head -n 1; }
no_box() { [ -z "$(box)" ]; }

open_through_dialog "$main" "$source"
shows_large() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$main")"; [ "$WIDTH" -ge 1200 ] && echo yes; }
wait_for shows_large >/dev/null || fail "large.bmp was not shown"
no_box || fail "a message box came up for opening the picture"

# The label "倍率(…)" at (16, 8) of the zoom window's client area, inside a 3-pixel frame below a
# 19-pixel caption; kept as a picture of the given name once drawn (the same on two looks).
snap_label() { import -window root -crop "100x18+$((zx + 16))+$((zy + 28))" +repage "$work/$1.png"; }
label_settles_as() {
  snap_label first; sleep 0.3; snap_label now
  [ "$(compare -metric AE "$work/now.png" "$work/first.png" null: 2>&1 || true)" = 0 ] && cp "$work/now.png" "$work/$1.png" && echo yes
}
label_is() { snap_label now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1 || true)" = 0 ] && echo yes; }
label_differs() { snap_label now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1 || true)" != 0 ] && echo yes; }
wait_for label_settles_as at100 >/dev/null || fail "the zoom window is not drawn"

# The thumb dragged with the mouse, held down, from (x, row 56 of the window) to x + dx.
thumb_row=$((zy + 56))
drag_thumb() {  # from x, by dx
  xdotool mousemove "$1" "$thumb_row"
  wait_until holds_for 1 under_pointer_zoom || fail "the zoom window is not under the pointer"
  xdotool mousedown 1
  xdotool mousemove $(($1 + $2 / 2)) "$thumb_row"
  sleep 0.2
  xdotool mousemove $(($1 + $2)) "$thumb_row"
  sleep 0.2
  xdotool mouseup 1
}
under_pointer_zoom() { under_pointer "$zoom"; }
# Saves through the keys, as the side panel lies off the screen beside a zoomed picture this
# wide: Ctrl+S in the cut-out window, which asks for a name the first time and then quick-saves
# beside it under a new name. Prints the path written.
mkdir "$work/cuts"
save_by_keys() {
  local before
  before=$(ls "$work/cuts" | wc -l)
  eval "$(geometry "$cut")"
  click_on "$cut" $((X + 100)) $((Y + 100))
  sleep 0.3
  xdotool key ctrl+s
  if [ "$before" = 0 ]; then answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cuts/first.bmp")"; fi
  one_more() { [ "$(ls "$work/cuts" | wc -l)" -gt "$before" ] && echo yes; }
  wait_for one_more >/dev/null || fail "Ctrl+S wrote no file"
  local newest
  newest="$work/cuts/$(ls -t "$work/cuts" | head -n 1)"
  wait_for written_whole "$newest" >/dev/null || fail "$newest was not written whole"
  echo "$newest"
}
save_nearest_and_find() {  # prints the magnification the saved cut-out shows
  local saved
  saved=$(save_by_keys)
  read -r left top < <(cut_offset "$main" "$cut")
  "$py" "$here/find-zoom.py" "$saved" "$source" "$left" "$top"
}

# 150 %: from the thumb at 100 % (246 pixels into the window), about 2.5 pixels a step, then
# from where it was let go (the thumb follows the pointer) by what is still missing.
x=$((zx + 246)); percent=100; per_step=25  # tenths of a pixel
for try in 1 2 3 4; do
  dx=$(((150 - percent) * per_step / 10))
  drag_thumb "$x" "$dx"
  holds_for 1 no_box || fail "a message box came up while the thumb was dragged"
  x=$((x + dx))
  now=$(save_nearest_and_find)
  [ -n "$now" ] || fail "the cut-out saved after the drag is no nearest-neighbour zoom of the picture"
  [ "$now" != "$percent" ] && [ "$now" != 150 ] && per_step=$(((x - zx - 246) * 10 / (now - 100)))
  percent=$now
  [ "$percent" = 150 ] && break
done
[ "$percent" = 150 ] || fail "the drag never reached 150 % (the picture shows $percent %)"
wait_for label_settles_as dragged150 >/dev/null
# The slider's own keys to 150 %: End (200 %), then Left 50 times; the label reads as after the drag.
# The thumb clicked where the drag left it takes the keys and keeps its value.
click_on "$zoom" "$x" "$thumb_row"
sleep 0.3
wait_for label_is dragged150 >/dev/null || fail "a click on the thumb moved it"
xdotool key End
wait_for label_differs dragged150 >/dev/null || fail "the End key did not move the slider"
xdotool key --delay 20 $(printf 'Left %.0s' $(seq 50))
wait_for label_is dragged150 >/dev/null || fail "after the drag the label does not read 150 %, as the keys leave it"

click_box() { click_on "$zoom" $((zx + 3 + 324)) $((zy + 22 + 12)); }
snap_box() { import -window root -crop "14x14+$((zx + 3 + 318))+$((zy + 22 + 5))" +repage "$work/$1.png"; }
box_is() { snap_box now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1 || true)" = 0 ] && echo yes; }
box_changed() { snap_box now; [ "$(compare -metric AE "$work/now.png" "$work/$1.png" null: 2>&1 || true)" != 0 ] && echo yes; }
smooth_save() {  # percent
  snap_box off
  click_box
  wait_for box_changed off >/dev/null || fail "the box shows no check after the click"
  holds_for 1 no_box || fail "a message box came up for the smooth zoom at $1 %"
  local saved
  saved=$(save_by_keys)
  read -r left top < <(cut_offset "$main" "$cut")
  "$py" "$here/compare-zoomed.py" "$saved" "$source" $((120 * $1)) $((80 * $1)) "$left" "$top" smooth
  click_box
  wait_for box_is off >/dev/null || fail "the box still shows a check"
}
smooth_save 150

# 200 %: the thumb, where the keys left it at 150 %, dragged past the slider's right end.
drag_thumb "$x" 300
holds_for 1 no_box || fail "a message box came up for 200 %"
wait_for label_settles_as dragged200 >/dev/null
click_on "$zoom" $((zx + 400)) $((zy + 10))  # the caption: the slider takes the keys again
sleep 0.3
xdotool key Left
wait_for label_differs dragged200 >/dev/null || fail "the Left key did not move the slider"
xdotool key End
wait_for label_is dragged200 >/dev/null || fail "after the drag the label does not read 200 %, as the End key leaves it"
saved=$(save_by_keys)
read -r left top < <(cut_offset "$main" "$cut")
"$py" "$here/compare-zoomed.py" "$saved" "$source" 24000 16000 "$left" "$top" nearest
smooth_save 200

# Scrolled a page right and a page down through the scroll bars' troughs: the screen right of the
# cut-out window shows the picture doubled, all of it at the new place, as the cut-out saved there.
eval "$(geometry "$main")"; mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT
origin_x=$((mx + 4)); origin_y=$((my + 23))  # the picture's top left before the scroll
snap_x=$((origin_x + 420)); snap_y=$((origin_y + 40))
snap_area "$work/before-scroll.png" 300 200 "$snap_x" "$snap_y"
click_on "$main" $((mx + mw * 3 / 4)) $((my + mh - 4 - 8))
click_on "$main" $((mx + mw - 4 - 8)) $((my + mh * 3 / 4))
wait_for area_differs "$work/before-scroll.png" 300 200 "$snap_x" "$snap_y" >/dev/null || fail "the main window did not scroll"
scroll_settled() {
  snap_area "$work/scrolled.png" 300 200 "$snap_x" "$snap_y"; sleep 0.3
  snap_area "$work/scrolled-again.png" 300 200 "$snap_x" "$snap_y"
  [ "$(compare -metric AE "$work/scrolled.png" "$work/scrolled-again.png" null: 2>&1 || true)" = 0 ] && echo yes
}
wait_for scroll_settled >/dev/null || fail "the scrolled main window does not settle"
saved=$(save_by_keys)
eval "$(geometry "$cut")"
"$py" "$here/check-scrolled.py" "$work/scrolled.png" "$snap_x" "$snap_y" "$saved" $((X + 4)) $((Y + 23)) \
  "$origin_x" "$origin_y"
no_box || fail "a message box came up"
echo "large-zoom: ok"
