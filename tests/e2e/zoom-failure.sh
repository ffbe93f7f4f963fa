#!/usr/bin/env bash
# A magnification that cannot be made, with the real slider and keys: a picture 40,000 pixels
# wide taken to 200 % (80,000 pixels, past what a picture may be) gives the message box; once it
# is closed, the label and the slider on the screen still show 100 %, the magnification on show,
# and the next step zooms as ever.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
new_work_folder
python3 "$here/make-pattern-bmp.py" "$work/wide.bmp" 40000 10
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600
open_through_dialog "$main" "$work/wide.bmp"
shows_wide() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$main")"; [ "$WIDTH" -ge 1200 ] && echo yes; }
wait_for shows_wide >/dev/null || fail "wide.bmp was not shown"

# The zoom window's label "倍率(100%)" at (16, 8), inside a 3-pixel frame below a 19-pixel
# caption, and the thumb at 100 %, 246 pixels into the window and 56 below its top (the area
# between the slider's focus lines, which come and go with the focus).
eval "$(geometry "$zoom")"; zx=$X; zy=$Y
controls() {
  import -window root -crop "100x18+$((zx + 16))+$((zy + 28))" +repage "$work/label.png"
  import -window root -crop "30x12+$((zx + 231))+$((zy + 52))" +repage "$work/thumb.png"
  convert "$work/label.png" "$work/thumb.png" -append "$work/$1.png"
}
# The label and slider as drawn (the same on two looks), kept as a picture of that name.
settled() {
  controls first; sleep 0.3; controls now
  [ "$(compare -metric AE "$work/now.png" "$work/first.png" null: 2>&1 || true)" = 0 ] && cp "$work/now.png" "$work/$1.png" && echo yes
}
# The slider takes the keys (the thumb clicked where it stands); the controls so, at 100 %.
click_on "$zoom" $((zx + 246)) $((zy + 56))
wait_for settled at100 >/dev/null || fail "the zoom window is not drawn"
xdotool key End  # the slider's own key for its maximum, 200 %
box() { xdotool search --onlyvisible --name '^Trapella$' | grep -vx "$main" | head -n 1; }
message=$(wait_for box) || fail "no message box for a magnification too large"
xdotool windowactivate --sync "$message" key Return 2>/dev/null || xdotool key Return
closed() { [ -z "$(box)" ] && echo yes; }
wait_for closed >/dev/null || fail "the message box stayed"
shows_100() { controls now; [ "$(compare -metric AE "$work/now.png" "$work/at100.png" null: 2>&1 || true)" = 0 ] && echo yes; }
wait_for shows_100 >/dev/null || fail "after the failure the label and slider on the screen do not show 100 %"
holds_for 1 shows_100 || fail "the label or slider moved after the failure"

# The next step works: Home, 10 %, fits the main window to a picture 4,000 pixels wide.
click_on "$zoom" $((zx + 246)) $((zy + 56))
sleep 0.3
xdotool key Home
shows_tenth() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$main")"; [ "$WIDTH" -ge 1200 ] || return 1; controls now; [ "$(compare -metric AE "$work/now.png" "$work/at100.png" null: 2>&1 || true)" != 0 ] && echo yes; }
wait_for shows_tenth >/dev/null || fail "the step to 10 % after the failure did not show"
[ -z "$(box)" ] || fail "a message box came up for the step to 10 %"
echo "zoom-failure: ok"
