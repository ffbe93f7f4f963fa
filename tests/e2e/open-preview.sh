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
  eval "$(geometry "$dialog")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" -depth 8 "rgb:$work/dialog.rgb"
  python3 - "$work/dialog.rgb" "$WIDTH" <<'PY'
import sys
data, width = open(sys.argv[1], "rb").read(), int(sys.argv[2])
colours = {"green": (0, 255, 0), "red": (255, 0, 0), "blue": (0, 0, 255)}
found = {name: [0, 0, 0] for name in colours}  # count, sum of x, sum of y
for i in range(0, len(data) - 2, 3):
    pixel = tuple(data[i:i + 3])
    for name, colour in colours.items():
        if all(abs(a - b) <= 40 for a, b in zip(pixel, colour)):
            spot = found[name]
            spot[0] += 1
            spot[1] += (i // 3) % width
            spot[2] += (i // 3) // width
if all(spot[0] >= 500 for spot in found.values()):
    centre = {name: (s[1] / s[0], s[2] / s[0]) for name, s in found.items()}
    right_way_round = (centre["green"][0] < centre["red"][0] < centre["blue"][0]
                       and centre["green"][1] < centre["red"][1])
    print("yes" if right_way_round else "mirrored")
PY
}
[ "$(wait_for shown)" = yes ] || fail "the preview shows the picture the wrong way round"

xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null || fail "the open dialog did not close"
eval "$(geometry "$main")"
[ "$WIDTH" != $((6000 + 217 + 8)) ] || fail "cancelling opened the picture"
echo "open-preview: ok"
