#!/usr/bin/env bash
# Picture pixels are device pixels at any DPI (run by tests/scripts/at-dpi.sh at today's
# scalings): a picture named on the command line, at 100 %, shows in the cut-out window one
# picture pixel to one screen pixel, and the cut-out window's client area is 320 x 240 device
# pixels, so Ctrl+S saves 320 x 240 of the picture's own pixels, as at 96 DPI.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
py=/usr/bin/python3  # the system's, which has Pillow
new_work_folder
"$py" "$here/make-pattern-bmp.py" "$work/pattern.bmp" 1000 800
start_trapella "$exe" "$work" "$(winpath "$work/pattern.bmp")"

wait_for window '^Trapella$' >/dev/null
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600  # off the cut-out window
eval "$(geometry "$cut")"; cx=$X; cy=$Y; cw=$WIDTH; ch=$HEIGHT
# The middle of the window lies inside its client area at any DPI's frame: 200 x 150 of it.
snap() { snap_area "$work/cut.png" 200 150 $((cx + (cw - 200) / 2)) $((cy + (ch - 150) / 2)); }
one_to_one() { snap; "$py" "$here/check-one-to-one.py" "$work/cut.png" >/dev/null 2>&1 && echo yes; }
wait_for one_to_one >/dev/null || { "$py" "$here/check-one-to-one.py" "$work/cut.png" >&2 || true; fail "the cut-out window does not show the picture one to one"; }

click_on "$cut" $((cx + cw / 2)) $((cy + ch / 2))
sleep 0.3
xdotool key ctrl+s
answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cut.bmp")"
written() { [ -s "$work/cut.bmp" ] && echo yes; }
wait_for written >/dev/null || fail "Ctrl+S wrote no file"
sleep 0.5
"$py" "$here/check-one-to-one.py" "$work/cut.png" "$work/cut.bmp" 320 240
echo "dpi-pixels: ok"
