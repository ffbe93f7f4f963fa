#!/usr/bin/env bash
# The real program with a crashing plug-in in its own folder and a good one in the viewer's
# registered plug-in folder: opening a file shows the picture through the good one, then the
# message about the crashing one; the program goes on and saves the right pixels.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1 crashing=$2 good=$3
work=$(mktemp -d)
key='HKCU\SOFTWARE\Quenlock\Susie\Plug-in'
previous=$("$TRAPELLA_WINE" reg query "$key" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p' || true)
restore() {
  stop_trapella
  if [ -n "$previous" ]; then
    "$TRAPELLA_WINE" reg add "$key" /v Path /t REG_SZ /d "$previous" /f >/dev/null 2>&1 || true
  else
    "$TRAPELLA_WINE" reg delete "$key" /v Path /f >/dev/null 2>&1 || true
  fi
  "$(dirname "$TRAPELLA_WINE")/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap restore EXIT
mkdir "$work/program" "$work/registered"
cp "$crashing" "$work/program/"
cp "$good" "$work/registered/"
"$TRAPELLA_WINE" reg add "$key" /v Path /t REG_SZ /d "$(winpath "$work/registered")" /f >/dev/null 2>&1
# A 24-bit picture in the test plug-ins' format: pixel (x, y) is red x % 251, green y % 241, blue 200.
python3 "$here/make-pattern-tpf.py" "$work/picture.tpf" 400 300
start_trapella "$exe" "$work/program"
main=$(wait_for window '^Trapella$')
zoom=$(wait_for window '^倍率$')
drag_window "$zoom" 300 600  # it starts over the top of the main window
open_through_dialog "$main" "$work/picture.tpf"
# The error box has the program's title too: the other window of that name.
box() { for w in $(xdotool search --onlyvisible --name '^Trapella$'); do [ "$w" != "$main" ] && echo "$w"; done | head -n 1; }
message=$(wait_for box) || fail "no message about the crashing plug-in"
# While the box is up the picture is shown: the window fitted, its pixels on the screen. Pixel
# (10, 20) lies left of the cut-out window, which stands 32 pixels into the main window.
picture_shown() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(geometry "$main")"
  [ "$WIDTH" = $((400 + 217 + 8)) ] && [ "$(pixel $((X + 4 + 10)) $((Y + 23 + 20)))" = "#0A14C8" ] && echo yes
}
wait_for picture_shown >/dev/null || fail "the picture is not shown with the message up"
[ -n "$(box)" ] || fail "the message went before the picture was shown"
import -window "$message" "$work/box.png" 2>/dev/null || true
xdotool windowactivate --sync "$message" key Return 2>/dev/null || xdotool key Return
closed() { [ -z "$(box)" ] && echo yes; }
wait_for closed >/dev/null || fail "the message box stayed"
# The program goes on: the cut-out of the picture saves with its pixels.
save_cut "$main" "$work/cut.bmp"
got=$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 10 20)
[ "$got" = "320x240 42,52,200" ] || fail "cut.bmp pixel (10, 20) is $got"
echo "plugin-fault: ok"
