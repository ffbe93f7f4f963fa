#!/usr/bin/env bash
# The open dialog's preview of a camera-size JPEG, as a person browses: the file selected in the
# real dialog's list with the keyboard, the pane then shows the picture the right way round
# (green at the top left of a red left half, blue on the right). Cancelling leaves the program
# as it was.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
new_work_folder
convert -size 6000x4000 xc:red -fill blue -draw "rectangle 3000,0 5999,3999" \
  -fill lime -draw "rectangle 0,0 1499,1999" -sampling-factor 2x2 -quality 90 "$work/photo.jpg"
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
panel_button "$main" 168
dialog=$(wait_for window "$OPEN_DIALOG")
sleep 1  # the dialog takes keys only once its controls are made
# From the name box back into the list of files, to its first file: the dialog selects it.
xdotool key shift+Tab
sleep 0.3
xdotool key Home space

# Where each of the three colours lies in the dialog: only the pane shows them.
shown() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$dialog")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" -depth 8 "rgb:$work/dialog.rgb"
  /usr/bin/python3 "$here/find-layout.py" "$work/dialog.rgb" "$WIDTH"
}
right_way_round() { [ "$(shown)" = layout ] && echo yes; }
wait_for right_way_round >/dev/null || fail "the preview shows the picture the wrong way round (shown: $(shown))"

xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null || fail "the open dialog did not close"
eval "$(geometry "$main")"
[ "$WIDTH" != $((6000 + 217 + 8)) ] || fail "cancelling opened the picture"
echo "open-preview: ok"
