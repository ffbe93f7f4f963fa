#!/usr/bin/env bash
# Picture pixels are device pixels at any DPI: the program started at 96, 144 and 192 DPI (the
# prefix's LogPixels, through tests/scripts/at-dpi.sh) with a picture named on the command line.
# At 100 % the cut-out window shows the picture one picture pixel to one screen pixel; its client
# area is 320 x 240 device pixels; and the cut-out moved with the arrow keys to the same place of
# the picture and saved with Ctrl+S is, byte for byte, the file saved at 96 DPI.
#   dpi-pixels.sh EXE                 every DPI
#   dpi-pixels.sh EXE --at DPI FOLDER (used by the above) one run, in the prefix at that DPI
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
exe=$1
py=/usr/bin/python3  # the system's, which has Pillow
place=64  # where every run puts the cut-out's top left, in picture pixels

if [ "${2:-}" = --at ]; then
  dpi=$3 work=$4
  trap stop_trapella EXIT
  start_trapella "$exe" "$work" "$(winpath "$work/pattern.bmp")"
  wait_for window '^Trapella$' >/dev/null
  cut=$(wait_for window '^切り出しウィンドウ$')
  zoom=$(wait_for window '^倍率$')
  drag_window "$zoom" 300 600  # off the cut-out window
  eval "$(geometry "$cut")"; cx=$X; cy=$Y; cw=$WIDTH; ch=$HEIGHT
  # The middle of the window lies inside its client area at any DPI's frame: 200 x 150 of it.
  snap() { snap_area "$work/cut.png" 200 150 $((cx + (cw - 200) / 2)) $((cy + (ch - 150) / 2)); }
  one_to_one() { snap; "$py" "$here/check-one-to-one.py" "$work/cut.png" >/dev/null 2>&1 && echo yes; }
  wait_for one_to_one >/dev/null || {
    "$py" "$here/check-one-to-one.py" "$work/cut.png" >&2 || true
    fail "at $dpi DPI the cut-out window does not show the picture one to one"
  }
  # The window starts 32 designed pixels, scaled, from the main window, so over the picture's
  # pixel (32, 32) scaled: the arrow keys take it to the same place at every DPI.
  steps=$((place - 32 * dpi / 96))
  click_on "$cut" $((cx + cw / 2)) $((cy + ch / 2))
  sleep 0.3
  [ "$steps" -le 0 ] || xdotool key --delay 20 $(printf 'Right Down %.0s' $(seq "$steps"))
  sleep 0.5
  xdotool key ctrl+s
  answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cut-$dpi.bmp")"
  wait_for written_whole "$work/cut-$dpi.bmp" >/dev/null || fail "Ctrl+S wrote no file at $dpi DPI"
  echo "at $dpi DPI: $("$py" "$here/check-one-to-one.py" "$work/cut.png" "$work/cut-$dpi.bmp" 320 240 | tail -n 1)"
  exit 0
fi

TRAPELLA_PID=  # this run starts no program of its own
new_work_folder
"$py" "$here/make-pattern-bmp.py" "$work/pattern.bmp" 1000 800
for dpi in 96 144 192; do
  "$here/../scripts/at-dpi.sh" "$dpi" "$0" "$exe" --at "$dpi" "$work"
done
for dpi in 144 192; do
  cmp -s "$work/cut-96.bmp" "$work/cut-$dpi.bmp" || fail "the cut-out saved at $dpi DPI differs from the one saved at 96 DPI"
done
echo "dpi-pixels: ok"
