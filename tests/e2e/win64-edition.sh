#!/usr/bin/env bash
# The 64-bit edition as a user gets it: its zip unpacked into a folder whose name holds a space
# and Japanese, with two third-party plug-ins put beside the program: a QOI decoder built 32-bit
# (run in TrapellaSpi32.exe where the machine runs 32-bit code, TRAPELLA_EXPECT_32BIT=1) and a
# 64-bit one that hangs on its pictures (run in TrapellaSpi64.exe). A PNG opens through the
# bundled trpng.sph, the QOI through its plug-in; the hanging picture leaves the last picture on
# show until Esc ends the plug-in, a message box comes up, and the next file opens.
# Arguments: the 32-bit tqoi.spi and the 64-bit tgate.spi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
qoi_plugin=$1 gate_plugin=$2
root=$(cd "$here/../.." && pwd)
new_work_folder

zip=$("$root/scripts/package" --arch x86_64 --no-build --out "$work/dist")
version=$(basename "$zip" | sed -n 's/^Trapella-\(.*\)-win64\.zip$/\1/p')
dest="$work/展開先 テスト"
mkdir "$dest"
unzip -q "$zip" -d "$dest"
program="$dest/Trapella-$version"
[ -f "$program/TrapellaSpi64.exe" ] && [ -f "$program/TrapellaSpi32.exe" ] || fail "the zip holds no helpers"
cp "$qoi_plugin" "$program/tqoi.spi"
cp "$gate_plugin" "$program/tgate.sph"

# Typed into the open dialog: xdotool types Japanese unreliably, so these names are ASCII.
pictures="$work/my pictures"
mkdir "$pictures"
python3 "$here/make-pattern-png.py" "$pictures/view 1.png" 400 300
python3 "$here/make-pattern-png.py" "$pictures/view 2.png" 320 280
python3 "$here/make-qoi.py" "$pictures/figure 1.qoi" 360 260
python3 "$here/make-pattern-tpf.py" "$pictures/hangs.tpf" 300 200 170  # tgate waits on variants from 100
python3 "$here/make-pattern-tpf.py" "$pictures/hangs 2.tpf" 300 200 171

start_trapella "$program/Trapella.exe" "$pictures"
main=$(wait_for window '^Trapella$')
drag_window "$(wait_for window '^倍率$')" 300 600  # it starts over the top of the main window

open_through_dialog "$main" "$pictures/view 1.png"
wait_for fits_picture "$main" 400 >/dev/null || fail "the PNG was not shown"

if [ "${TRAPELLA_EXPECT_32BIT:-0}" = 1 ]; then
  open_through_dialog "$main" "$pictures/figure 1.qoi"
  wait_for fits_picture "$main" 360 >/dev/null || fail "the QOI was not shown through the 32-bit plug-in"
  save_cut "$main" "$work/cut.bmp"
  got=$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 10 20)
  # The cut-out's pixel (10, 20) is the picture's (42, 52).
  want=$(python3 "$here/make-qoi.py" "$work/same.qoi" 360 260 --expect 42 52)
  [ "$got" = "320x240 $want" ] || fail "cut.bmp pixel (10, 20) is $got, not $want"
  shown=360
else
  shown=400
fi

# The plug-in hangs: the picture on show stays on the screen, the window fitted to it. Its
# pixel (10, 20), left of the cut-out window, is #0A14C8 in both pictures.
open_through_dialog "$main" "$pictures/hangs.tpf"
eval "$(geometry "$main")"
on_show() { fits_picture "$main" $shown >/dev/null && [ "$(pixel $((X + 4 + 10)) $((Y + 23 + 20)))" = "#0A14C8" ] && echo yes; }
wait_for on_show >/dev/null || fail "the picture on show is not on the screen"
holds_for 3 on_show || fail "the picture on show changed while the plug-in hung"

# Esc ends it. No other plug-in reads the file: a box says so, then one names the plug-in that
# hung (boxes have the program's title too: the other windows of that name).
box() { for w in $(xdotool search --onlyvisible --name '^Trapella$'); do [ "$w" != "$main" ] && echo "$w"; done | head -n 1; }
helpers() { own_processes 'TrapellaSpi64\.exe'; }
[ -n "$(helpers)" ] || fail "no helper runs the hanging plug-in"
# A key lost on its way (Xvfb has no window manager to give the focus) is pressed again.
for try in 1 2 3; do
  xdotool windowactivate --sync "$main" key Escape 2>/dev/null || xdotool key Escape
  wait_seconds=10 wait_until box && [ -n "$(box)" ] && break
done
for which in "no plug-in reads the file" "the plug-in hung"; do
  message=$(wait_for box) || fail "no message that $which"
  import -window "$message" "$work/box.png" 2>/dev/null || true
  xdotool windowactivate --sync "$message" key Return 2>/dev/null || xdotool key Return
  gone() { [ "$(box)" != "$message" ] && echo yes; }
  wait_for gone >/dev/null || fail "the message that $which stayed"
done
closed() { [ -z "$(box)" ] && echo yes; }
holds_for 2 closed || fail "a third message came"
fits_picture "$main" $shown >/dev/null || fail "the picture on show went with the hung plug-in"

open_through_dialog "$main" "$pictures/view 2.png"
wait_for fits_picture "$main" 320 >/dev/null || fail "the next file did not open after the hang"

# The program ends while a plug-in hangs (a new run, where it is not set aside): the helper goes
# with it.
kill "$TRAPELLA_PID"
program_gone() { [ -z "$(own_processes 'Trapella\.exe')" ]; }
wait_until program_gone || fail "the program did not end"
start_trapella "$program/Trapella.exe" "$pictures"
main=$(wait_for window '^Trapella$')
drag_window "$(wait_for window '^倍率$')" 300 600
open_through_dialog "$main" "$pictures/hangs 2.tpf"
inside() { [ -n "$(helpers)" ] && echo yes; }
wait_for inside >/dev/null || fail "no helper runs the hanging plug-in"
sleep 1
kill "$TRAPELLA_PID"
helper_gone() { [ -z "$(helpers)" ] && echo yes; }
wait_for helper_gone >/dev/null || fail "the helper outlived the program"
echo "win64-edition: ok"
