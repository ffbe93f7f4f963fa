#!/usr/bin/env bash
# Trapella remembers where it was left, with the real mouse and keys: a free size of 300x200
# typed into the size dialog, the cut-out and zoom windows dragged, the slider at 50 %, a picture
# opened from one folder and the cut-out saved into another; closed and started again, the
# windows stand where they were, the size and the slider are back (the label read from the
# screen), and each dialog starts in its folder (a bare name typed into it is found there).
# Started with Shift held, it starts as designed and writes a fresh file at the end.
# Then a table of damaged settings files beside a copy of the program (the portable place): it
# starts every time, shows no box, keeps every window on the screen and takes each sound value.
# Argument: the tree's Trapella.exe.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
exe=$1
new_work_folder
mkdir "$work/pictures" "$work/cuts" "$work/elsewhere" "$work/portable"
python3 "$here/make-pattern-bmp.py" "$work/pictures/a.bmp" 400 300
python3 "$here/make-pattern-bmp.py" "$work/pictures/b.bmp" 300 200
settings="$(settings_folder)/Trapella/Trapella.ini"

visible() {  # the window's outer rectangle lies on the 1280 x 1024 screen
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$1")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] && echo yes
}
place() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$1")"; echo "$X,$Y,$WIDTH,$HEIGHT"; }
# The zoom window's label, 3 pixels into the window and below its 19-pixel caption, at (16, 8).
label_shot() {  # zoom window, file
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$1")"
  import -window root -crop "90x14+$((X + 3 + 16))+$((Y + 22 + 8))" +repage "$2"
}
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }
# The label once drawn (the same on two looks, text on it) and, when a picture is named, unlike
# it: kept in the file.
label_settles() {  # zoom window, file, [unlike]
  label_shot "$1" "$work/look1.png"; sleep 0.5; label_shot "$1" "$work/look2.png"
  same_picture "$work/look1.png" "$work/look2.png" && [ "$(convert "$work/look2.png" -format '%k' info:)" -gt 1 ] || return 1
  [ -z "${3:-}" ] || ! same_picture "$work/look2.png" "$3" || return 1
  cp "$work/look2.png" "$2"
}
label_reads() { label_shot "$1" "$work/look.png" && same_picture "$work/look.png" "$2"; }  # zoom window, picture
name_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }  # window, caption
stands_at() { [ "$(place "$1")" = "$2" ]; }  # window, place
close_main() {  # the close box at the caption's right end
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$main")"
  xdotool mousemove $((X + WIDTH - 13)) $((Y + 11)) click 1
  ended() { kill -0 "$TRAPELLA_PID" 2>/dev/null || echo yes; }
  wait_for ended >/dev/null || fail "Trapella did not end when its main window was closed"
}
start_windows() {  # exe [folder]: starts it and waits for its three windows
  start_trapella "$1" "${2:-$work/elsewhere}"
  main=$(wait_for window '^Trapella$')
  cut=$(wait_for window '^切り(出しウィンドウ|出し範囲\(.*\))$')
  zoom=$(wait_for window '^倍率$')
}

# --- The first run: the designed start, then everything changed with the real input -------------
start_windows "$exe"
wait_until label_settles "$zoom" "$work/label-100.png" || fail "the zoom label is not drawn"
designed_cut=$(place "$cut")

free_size "$cut" 300 200
wait_for window '^切り出し範囲\(300,200\)$' >/dev/null || fail "the free size 300x200 was not taken"
drag_window "$zoom" 250 640  # first: at its designed place it covers the cut-out's caption
drag_window "$cut" 420 330
eval "$(geometry "$zoom")"
click_on "$zoom" $((X + 246)) $((Y + 56))  # the slider's thumb at 100 %
sleep 0.3
xdotool key Home
xdotool key --delay 10 --repeat 40 Right
wait_until label_settles "$zoom" "$work/label-50.png" "$work/label-100.png" || fail "the zoom label on the screen did not change"
open_through_dialog "$main" "$work/pictures/a.bmp"
wait_for fits_picture "$main" 400 >/dev/null || fail "a.bmp was not shown"
save_cut "$main" "$work/cuts/first.bmp"
first_main=$(place "$main") first_cut=$(place "$cut") first_zoom=$(place "$zoom")
close_main
[ -s "$settings" ] || fail "no settings file at $settings after the run"

# --- The second run: all of it is back ------------------------------------------------------------
TRAPELLA_KEEP_SETTINGS=1 start_windows "$exe"
wait_until name_is "$cut" "切り出し範囲(300,200)" || fail "the cut-out size came back as $(xdotool getwindowname "$cut")"
wait_until stands_at "$cut" "$first_cut" || fail "the cut-out window came back at $(place "$cut"), not $first_cut"
wait_until stands_at "$zoom" "$first_zoom" || fail "the zoom window came back at $(place "$zoom"), not $first_zoom"
wait_until stands_at "$main" "$first_main" || fail "the main window came back at $(place "$main"), not $first_main"
wait_until label_reads "$zoom" "$work/label-50.png" || fail "the zoom label on the screen does not read 50 % again"
# Bare names: each dialog must start in the folder it was last used in.
panel_button "$main" 168
answer_dialog "$OPEN_DIALOG" b.bmp
wait_for fits_picture "$main" 300 >/dev/null || fail "the open dialog did not start in the pictures' folder"
panel_button "$main" 200
answer_dialog "$SAVE_DIALOG" second.bmp
saved() { [ -s "$work/cuts/second.bmp" ] && echo yes; }
wait_for saved >/dev/null || fail "the save dialog did not start in the folder of the last save"
close_main

# --- Shift at start: the designed state, and a fresh file at the end --------------------------------
# Wine shows a program no key held before its windows stood: Shift goes down as they appear.
TRAPELLA_KEEP_SETTINGS=1 start_trapella "$exe" "$work/elsewhere"
main=$(wait_for window '^Trapella$')
xdotool keydown shift
sleep 2.5
xdotool keyup shift
cut=$(wait_for window '^切り出しウィンドウ$') || fail "with Shift held the cut-out window did not start as designed"
zoom=$(wait_for window '^倍率$')
wait_until stands_at "$cut" "$designed_cut" || fail "with Shift held the cut-out window stands at $(place "$cut")"
wait_until label_reads "$zoom" "$work/label-100.png" || fail "with Shift held the zoom label does not read 100 %"
close_main
grep -q '^Height=240' "$settings" || fail "no fresh settings file after the start with Shift: $(cat "$settings")"

# --- Damaged files beside a copy of the program -----------------------------------------------------
cp "$exe" "$work/portable/Trapella.exe"
ini="$work/portable/Trapella.ini"
boxes() { xdotool search --onlyvisible --name '^Trapella$' | grep -vx "$main" || true; }
no_box() { [ -z "$(boxes)" ]; }
damaged() {  # name, then a state the windows come to (or "do" and an action that checks itself)
  local name=$1
  shift
  start_windows "$work/portable/Trapella.exe"
  holds_for 1 no_box || fail "$name: a message box came up"
  for w in "$main" "$cut" "$zoom"; do
    wait_until visible "$w" || fail "$name: $(xdotool getwindowname "$w") stands at $(place "$w"), off the screen"
  done
  if [ "$1" = do ]; then
    shift
    "$@" || fail "$name: $*"
  else
    wait_until "$@" || fail "$name: $*"
  fi
  close_main
}
caption_is() { [ "$(xdotool getwindowname "$cut")" = "$1" ]; }
zoom_at() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$zoom")"; [ "$X,$Y" = "$1" ]; }
: > "$ini"
damaged "an empty file" caption_is 切り出しウィンドウ
head -c 3000 /dev/urandom > "$ini"
damaged "binary junk" caption_is 切り出しウィンドウ
printf '[Zoom]\r\nPercent=500\r\nLeft=100\r\nTop=600\r\n[Cutout]\r\nHeight=-3\r\nRefWidth=2\r\nRefHeight=1\r\n' > "$ini"
damaged "values out of range" caption_is '切り出し範囲(480,240)'
printf '[Main]\r\nLeft=-99999\r\nTop=5000\r\n[Zoom]\r\nLeft=100\r\nTop=650\r\n[Cutout]\r\nLeft=5000\r\nTop=5000\r\n' > "$ini"
damaged "negative and huge coordinates" zoom_at 100,650
printf '[Main]\r\nLeft=5000\r\nTop=5000\r\nWidth=800\r\nHeight=600\r\n' > "$ini"
main_at_corner() { local X Y WIDTH HEIGHT SCREEN WINDOW; eval "$(geometry "$main")"; [ $((X + WIDTH)) = 1280 ] && [ $((Y + HEIGHT)) = 1024 ]; }
damaged "a main window at 5000,5000" main_at_corner
printf '[Cutout]\r\nWidth=500\r\nHeight=200\r\nRefWidth=300\r\nRefHeight=200\r\n' > "$ini"
damaged "a size against the ratio rule" caption_is '切り出し範囲(300,200)'
printf '[OpenDialog]\r\nFolder=Z:\\no\\such\\folder\r\n[Zoom]\r\nLeft=100\r\nTop=640\r\n' > "$ini"
damaged "a folder that no longer exists" zoom_at 100,640
# Read-only: read, used, and left as it was when the windows move.
printf '[Zoom]\r\nLeft=100\r\nTop=660\r\n' > "$ini"
chmod a-w "$ini"
cp "$ini" "$work/read-only.ini"
unchanged() { cmp -s "$ini" "$work/read-only.ini"; }
moved_then_same() { drag_window "$zoom" 50 0 && holds_for 3 unchanged; }
damaged "a read-only file" do moved_then_same
rm -f "$ini"
# No portable file: the user's application data, where a file named Trapella stands in the way of
# the folder.
rm -rf "$(settings_folder)/Trapella"
echo "not a folder" > "$(settings_folder)/Trapella"
moved_without_box() { drag_window "$zoom" 50 0 && holds_for 3 no_box; }
TRAPELLA_KEEP_SETTINGS=1 damaged "a folder that cannot be made" do moved_without_box
rm -f "$(settings_folder)/Trapella"
echo "remembers: ok"
