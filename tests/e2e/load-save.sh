#!/usr/bin/env bash
# A person's whole job with the real program: open a bitmap in the real open dialog, save the
# cut-out through the real save dialog as BMP and as JPEG, and check the files.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
work=$(mktemp -d)
trap 'stop_trapella; rm -rf "$work"' EXIT
python3 "$here/make-pattern-bmp.py" "$work/picture.bmp" 400 300
start_trapella "$exe" "$work"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

main=$(wait_for window '^Trapella$')
eval "$(geometry "$main")"; mx=$X; my=$Y
# The client area starts inside a 4-pixel frame and below a 19-pixel caption; the buttons sit
# in the side panel at the right (391 pixels in), 24 pixels into it.
button() { xdotool mousemove $((mx + 4 + 391 + 24 + 84)) $((my + 23 + $1 + 12)) click 1; }
# Types a path into the file dialog titled by the pattern and confirms it.
answer_dialog() {
  local dialog
  dialog=$(wait_for window "$1")
  xdotool mousemove --window "$dialog" 5 5 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 15 "$2"
  xdotool key Return
  gone() { [ -z "$(window "$1")" ] && echo yes; }
  wait_for gone "$1" >/dev/null
}

button 168
answer_dialog '^(Open|開く)$' "$(winpath "$work/picture.bmp")"
fitted() { eval "$(geometry "$main")"; [ "$WIDTH" = $((400 + 217 + 8)) ] && echo yes; }
wait_for fitted >/dev/null || fail "the main window did not fit the picture"

button 200
answer_dialog '^(Save As|Save|名前を付けて保存)$' "$(winpath "$work/cut.bmp")"
saved() { [ -s "$work/cut.bmp" ] && echo yes; }
wait_for saved >/dev/null
# The cut-out window stands 32 pixels right of and below the main window: its client area lies
# over picture pixel (32, 32).
[ "$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 0 0)" = "320x240 32,32,200" ] || fail "cut.bmp: $(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 0 0)"
[ "$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 300 200)" = "320x240 81,232,200" ] || fail "cut.bmp far pixel"

# A name without extension gets the dialog's default ".JPG" and is written as JPEG.
button 200
answer_dialog '^(Save As|Save|名前を付けて保存)$' "$(winpath "$work/cut2")"
jpeg() { ls "$work" | grep -i '^cut2\.jpg$'; }
name=$(wait_for jpeg)
[ "$(head -c 2 "$work/$name" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "$name is not a JPEG"
[ "$(identify -format '%wx%h' "$work/$name")" = 320x240 ] || fail "$name has the wrong size"
echo "load-save: ok"
