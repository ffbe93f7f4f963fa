#!/usr/bin/env bash
# What the window system does around the program, with the real mouse and keys: while a file
# dialog is open the other windows take no input; the size dialog takes typing at once; a
# frame drag keeps the cut-out window's ratio; a typed name of a missing file fails and changes
# nothing; saving over an existing file replaces it whole without asking.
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
drag_window "$zoom" 300 600  # it starts over the cut-out window's caption

visible_windows() { xdotool search --onlyvisible --name '' | sort; }

# --- The open dialog keeps the other windows still -------------------------------------------
eval "$(geometry "$main")"; main_before="$X,$Y,$WIDTH,$HEIGHT"
eval "$(geometry "$cut")"; cx=$X; cy=$Y
panel_button "$main" 168
wait_for window "$OPEN_DIALOG" >/dev/null
sleep "$settle_seconds"
before=$(visible_windows)
# Drag the cut-out window by its caption, right-click it for its menu, click the zoom slider.
xdotool mousemove $((cx + 100)) $((cy + 10)) mousedown 1
xdotool mousemove $((cx + 130)) $((cy + 40))
xdotool mousemove $((cx + 160)) $((cy + 70)) mouseup 1
xdotool mousemove $((cx + 150)) $((cy + 150)) click 3
eval "$(geometry "$zoom")"
xdotool mousemove $((X + 4 + 8 + 30)) $((Y + 23 + 24 + 10)) click 1
# Nothing of that may take: watched for a while, as the window system may be slow to act on it.
same_windows() { [ "$(visible_windows)" = "$before" ]; }
cut_still() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$cut")"; [ "$X,$Y" = "$cx,$cy" ]; }
# Before any picture, a slider change would make the main window 217 wide.
main_still() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$main")"; [ "$X,$Y,$WIDTH,$HEIGHT" = "$main_before" ]; }
holds_for 2 same_windows || fail "a window (the cut-out window's menu?) opened under the open dialog"
holds_for 1 cut_still || fail "the cut-out window moved under the open dialog"
holds_for 1 main_still || fail "the zoom slider moved under the open dialog"
xdotool key Escape
gone() { [ -z "$(window "$OPEN_DIALOG")" ] && echo yes; }
wait_for gone >/dev/null
drag_window "$cut" 40 40  # takes input again after the dialog

# --- The size dialog takes typing at once; a frame drag keeps the ratio -------------------------
free_size "$cut" 200 100
wait_for window '^切り出し範囲\(200,100\)$' >/dev/null || fail "the free size 200x100 was not taken"
sized() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$cut")"; [ "$WIDTH"x"$HEIGHT" = "$1" ]; }
wait_until sized 208x127 || fail "cut-out window is $(xdotool getwindowgeometry "$cut" | sed -n 's/ *Geometry: //p') after the free size"
eval "$(geometry "$cut")"
# Press on the bottom edge of the frame and drag it 50 pixels up.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 2)) mousedown 1
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 2 - 25))
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 2 - 50)) mouseup 1
wait_for window '^切り出し範囲\(100,50\)$' >/dev/null || fail "after the frame drag: $(xdotool getwindowname "$cut")"
wait_until sized 108x77 || fail "cut-out window is $(xdotool getwindowgeometry "$cut" | sed -n 's/ *Geometry: //p') after the frame drag"

# --- A typed name of a missing file fails and changes nothing ------------------------------------
open_through_dialog "$main" "$work/picture.bmp"
wait_for fits_picture "$main" 400 >/dev/null || fail "the main window did not fit the picture"
open_through_dialog "$main" "$work/missing.bmp"
error_box() { xdotool search --onlyvisible --name '^Trapella$' | grep -vx "$main"; }
box=$(wait_for error_box) || fail "no message box for a missing file"
xdotool windowactivate "$box" 2>/dev/null || true
xdotool key Return
box_gone() { [ -z "$(error_box)" ] && echo yes; }
wait_for box_gone >/dev/null
wait_for fits_picture "$main" 400 >/dev/null || fail "the failed load changed the main window"

# --- Saving over a file replaces it whole, without a question -------------------------------------
head -c 3000000 /dev/zero | tr '\0' '\253' > "$work/cut.bmp"
panel_button "$main" 200
answer_dialog "$SAVE_DIALOG" "$(winpath "$work/cut.bmp")"
replaced() { [ "$(head -c 2 "$work/cut.bmp")" = BM ] && echo yes; }
wait_for replaced >/dev/null || fail "cut.bmp was not replaced"
declared=$(python3 -c 'import struct,sys; print(struct.unpack_from("<I", open(sys.argv[1],"rb").read(), 2)[0])' "$work/cut.bmp")
[ "$(stat -c %s "$work/cut.bmp")" = "$declared" ] || fail "cut.bmp keeps bytes of the old file"
# Pattern pixel (x, y) is red x % 251, green y % 241, blue 200; the cut-out's client area lies at
# the two windows' offset in the picture.
eval "$(geometry "$cut")"; cx=$X; cy=$Y
eval "$(geometry "$main")"
want="100x50 $(((cx - X) % 251)),$(((cy - Y) % 241)),200"
got=$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 0 0)
[ "$got" = "$want" ] || fail "cut.bmp starts with $got, not $want"
echo "dialogs-and-frame: ok"
