# Helpers for the end-to-end scripts: the real program under Wine, driven with xdotool.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env"

# Ends the flow; with TRAPELLA_FAIL_SHOT set, the screen at the failure is kept in that file.
fail() { echo "FAIL: $*" >&2; [ -n "${TRAPELLA_FAIL_SHOT:-}" ] && import -window root "$TRAPELLA_FAIL_SHOT"; exit 1; }

# How long a flow waits for a window or a file, and lets a new dialog settle before typing: more
# under an emulator (scripts/emulated-i686), where a program takes seconds to start.
wait_seconds=${TRAPELLA_WAIT_SECONDS:-30}
settle_seconds=${TRAPELLA_SETTLE_SECONDS:-0.5}

# Waits up to $wait_seconds for a command to succeed; prints its output.
wait_for() {
  local deadline=$((SECONDS + wait_seconds)) out
  until out=$("$@" 2>/dev/null) && [ -n "$out" ]; do
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for: $*"
    sleep 0.2
  done
  printf '%s\n' "$out"
}

# Waits up to $wait_seconds for a command to succeed, whatever it prints; false if it never does.
wait_until() {
  local deadline=$((SECONDS + wait_seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Succeeds when a command succeeds at every look for the given seconds: that something does not
# happen (no box comes up, a window stays put) is seen over a while, not at one moment.
holds_for() {  # seconds, command...
  local until=$((SECONDS + $1 + 1))
  shift
  while [ $SECONDS -lt $until ]; do
    "$@" >/dev/null 2>&1 || return 1
    sleep 0.2
  done
}

window() { xdotool search --onlyvisible --name "$1" | head -n 1; }
geometry() { xdotool getwindowgeometry --shell "$1"; }  # prints X= Y= WIDTH= HEIGHT=

# Drags a window by its caption by (dx, dy) and waits until it got there. Right after a picture is
# shown the program reorders its stay-on-top windows: the press waits until the window itself is
# under the pointer (not one raised over it for a moment), and a drag the window system dropped is
# tried again from wherever the window is, up to three times.
drag_window() {
  local w=$1 X Y WIDTH HEIGHT SCREEN WINDOW tx ty try i
  eval "$(geometry "$w")"; tx=$((X + $2)); ty=$((Y + $3))
  for try in 1 2 3; do
    eval "$(geometry "$w")"
    xdotool mousemove $((X + 100)) $((Y + 10))
    under() { [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" = "$w" ] && echo yes; }
    wait_for under >/dev/null
    xdotool mousedown 1
    xdotool mousemove $((X + 100 + (tx - X) / 2)) $((Y + 10 + (ty - Y) / 2))
    xdotool mousemove $((tx + 100)) $((ty + 10)) mouseup 1
    for i in $(seq 1 25); do
      eval "$(geometry "$w")"
      [ "$X,$Y" = "$tx,$ty" ] && return 0
      sleep 0.2
    done
    echo "drag $try of the window was dropped (it is at $X,$Y)" >&2
  done
  fail "the window did not move to $tx,$ty (it is at $X,$Y)"
}

# Clicks at a point of a window once the window itself is under the pointer and stays so for a
# moment: right after a picture is shown the program reorders its stay-on-top windows, and a
# click in between lands on the window beneath.
under_pointer() { [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" = "$1" ]; }
click_on() {  # window, x, y on the screen, [button]
  xdotool mousemove "$2" "$3"
  wait_until holds_for 1 under_pointer "$1" || fail "$(xdotool getwindowname "$1") is not under the pointer at $2,$3"
  xdotool click "${4:-1}"
}

# Where the cut-out window's client area lies over the picture: the two windows' offset, as
# "LEFT TOP" (both have the same frame, and the picture starts at the main window's client area).
cut_offset() {  # main window, cut-out window
  local X Y WIDTH HEIGHT SCREEN WINDOW cx cy
  eval "$(geometry "$2")"; cx=$X; cy=$Y
  eval "$(geometry "$1")"
  echo "$((cx - X)) $((cy - Y))"
}

# Colour of a screen pixel as "#RRGGBB".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

# Where the program keeps its settings in the project's prefix. A flow starts from the designed
# state: what an earlier flow left there is removed first, unless TRAPELLA_KEEP_SETTINGS is set.
settings_folder() { printf '%s\n' "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n 1; }

start_trapella() {  # exe, working folder, arguments...
  local exe=$1 folder=$2
  shift 2
  [ -n "${TRAPELLA_KEEP_SETTINGS:-}" ] || rm -rf "$(settings_folder)/Trapella"
  (cd "$folder" && exec "$TRAPELLA_WINE" "$exe" "$@") >/dev/null 2>&1 &
  TRAPELLA_PID=$!
}

# A folder of the flow's own in $work, removed (with the program stopped) when the flow ends.
new_work_folder() {
  work=$(mktemp -d)
  trap 'stop_trapella; rm -rf "$work"' EXIT
}

# The processes of this flow's Wine prefix whose command line matches a pattern (pgrep -f), a pid a
# line: a program that runs under another prefix (another checkout's tests, a user's own) is none
# of them.
own_processes() {  # pattern
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}

stop_trapella() {
  kill "$TRAPELLA_PID" 2>/dev/null || true
  # Waits for the server to be gone: a program started while it is still going down can be
  # taken down with it.
  "$(dirname "$TRAPELLA_WINE")/wineserver" -k 2>/dev/null || true
  "$(dirname "$TRAPELLA_WINE")/wineserver" -w 2>/dev/null || true
}

# A Linux path as Wine's Z: drive shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Clicks a button of the main window's side panel by its top in the panel (168, 200, 232):
# the client area starts inside a 4-pixel frame and below a 19-pixel caption, the 217-pixel
# panel lies at its right end and the buttons 24 pixels into the panel.
panel_button() {  # main window, button top
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$1")"
  xdotool mousemove $((X + 4 + WIDTH - 8 - 217 + 24 + 84)) $((Y + 23 + $2 + 12)) click 1
}

# Succeeds (prints yes) when the main window fits a picture of the given width: the picture, the
# 217-pixel side panel and the 4-pixel frame on each side.
fits_picture() {  # main window, picture width
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$1")"
  [ "$WIDTH" = $(($2 + 217 + 8)) ] && echo yes
}

# Opens a picture through the real open dialog ("画像の読み込み") under the given Linux path.
open_through_dialog() {  # main window, path
  panel_button "$1" 168
  answer_dialog "$OPEN_DIALOG" "$(winpath "$2")"
}

# Saves the cut-out through the real save dialog under the given Linux path and waits for the
# file to be written.
save_cut() {  # main window, path
  panel_button "$1" 200
  answer_dialog "$SAVE_DIALOG" "$(winpath "$2")"
  wait_for written_whole "$2" >/dev/null || fail "$2 was not written"
}

# Succeeds (prints yes) once a file is there, not empty, and no longer growing.
written_whole() {  # path
  local size
  size=$(stat -c %s "$1" 2>/dev/null) && [ "$size" -gt 0 ] || return 1
  sleep 0.3
  [ "$(stat -c %s "$1" 2>/dev/null)" = "$size" ] && echo yes
}

# Screen areas (width, height, left, top) kept as pictures, and whether the screen still shows one.
snap_area() {  # file, width, height, left, top
  import -window root -crop "$2x$3+$4+$5" +repage "$1"
}
area_differs() {  # file, width, height, left, top: succeeds (prints yes) once the area differs
  local now="${1%.png}-now.png"
  snap_area "$now" "$2" "$3" "$4" "$5"
  [ "$(compare -metric AE "$now" "$1" null: 2>&1 || true)" != 0 ] && echo yes
}

# Opens the cut-out window's context menu with a right click at (dx, dy) in the window and waits
# until the menu stands on the screen (keys typed before it is up are lost), then chooses the
# item that many Down presses reach from the top (separators are passed over).
choose_from_cut_menu() {  # cut-out window, item's place from the top (1 = 再描画), dx, dy
  local X Y WIDTH HEIGHT SCREEN WINDOW mx my shot
  eval "$(geometry "$1")"
  mx=$((X + ${3:-100})) my=$((Y + ${4:-100}))
  shot="$(mktemp -d)/menu.png"
  # The menu opens right of and below the pointer: that area changes when it is drawn.
  xdotool mousemove $mx $my
  wait_until holds_for 1 under_pointer "$1" || fail "the cut-out window is not under the pointer"
  snap_area "$shot" 40 30 $((mx + 4)) $((my + 4))
  xdotool click 3
  wait_for area_differs "$shot" 40 30 $((mx + 4)) $((my + 4)) >/dev/null || fail "the cut-out window's menu did not open"
  rm -rf "$(dirname "$shot")"
  xdotool key --delay 30 $(printf 'Down %.0s' $(seq "$2")) Return
}

# Sets a free size through the cut-out window's real menu ("自由サイズ", the sixth item counted
# from the top with the separator: Down five times) and the size dialog, typing the width and
# height and pressing "決定".
free_size() {  # cut-out window, width, height
  choose_from_cut_menu "$1" 5
  wait_for window '^画像サイズ$' >/dev/null
  sleep "$settle_seconds"  # the dialog takes keys only once its controls are made
  xdotool type --delay 15 "$2"
  xdotool key Tab
  xdotool type --delay 15 "$3"
  xdotool key Tab space
}

# Types a path into the file dialog whose title matches the pattern and confirms it.
answer_dialog() {
  wait_for window "$1" >/dev/null
  sleep "$settle_seconds"  # the dialog takes keys only once its controls are made
  xdotool type --delay 15 "$2"
  xdotool key Return
  gone() { [ -z "$(window "$1")" ] && echo yes; }
  wait_for gone "$1" >/dev/null
}

OPEN_DIALOG='^(Open|開く)$'
SAVE_DIALOG='^(Save As|Save|名前を付けて保存)$'
