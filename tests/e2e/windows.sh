#!/usr/bin/env bash
# The real program starts with its four windows as designed; the cut-out window can be dragged
# and shows black before any picture; closing the main window ends the program.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
exe=$1
new_work_folder
start_trapella "$exe" "$work"

main=$(wait_for window '^Trapella$')
cut=$(wait_for window '^切り出しウィンドウ$')
zoom=$(wait_for window '^倍率$')
[ -z "$(window '^画像サイズ$')" ] || fail "the size dialog is shown at start"

# The windows as designed, once the window system shows them so.
designed() {
  local X Y WIDTH HEIGHT SCREEN WINDOW mx my
  eval "$(geometry "$main")"; mx=$X; my=$Y
  [ "$WIDTH"x"$HEIGHT" = 616x451 ] || return 1
  eval "$(geometry "$cut")"
  [ "$WIDTH"x"$HEIGHT" = 328x267 ] && [ "$X,$Y" = "$((mx + 32)),$((my + 32))" ] || return 1
  eval "$(geometry "$zoom")"
  [ "$WIDTH" -gt 511 ] && [ "$HEIGHT" -gt 53 ]
}
places() { for w in "$main" "$cut" "$zoom"; do eval "$(geometry "$w")"; printf '%s ' "$(xdotool getwindowname "$w"): ${WIDTH}x$HEIGHT at $X,$Y;"; done; }
wait_until designed || fail "the windows are not as designed: $(places)"

# The zoom window starts over the cut-out window's caption: move it away first.
drag_window "$zoom" 300 600
drag_window "$cut" 60 60
# Its client area (inside a 4-pixel frame and a 19-pixel caption) is black: no picture yet.
eval "$(geometry "$cut")"
black() { [ "$(pixel $((X + 150)) $((Y + 150)))" = "#000000" ] && echo yes; }
wait_for black >/dev/null || fail "cut-out client is $(pixel $((X + 150)) $((Y + 150))), not black"

# Clicking the main window leaves the cut-out window on top of it.
eval "$(geometry "$main")"
click_on "$main" $((X + 20)) $((Y + 440))
eval "$(geometry "$cut")"
holds_for 2 black || fail "clicking the main window covered the cut-out window"

# Closing the main window by its close box ends the program.
eval "$(geometry "$main")"
xdotool mousemove $((X + WIDTH - 13)) $((Y + 12)) click 1
ended() { kill -0 "$TRAPELLA_PID" 2>/dev/null || echo yes; }
wait_for ended >/dev/null
echo "windows: ok"
