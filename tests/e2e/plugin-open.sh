#!/usr/bin/env bash
# The real program started in a folder with a picture plug-in opens a file only that plug-in
# reads, and saves the cut-out of it.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1 plugin=$2
new_work_folder
cp "$plugin" "$work/"
# A 24-bit picture in the test plug-ins' format: pixel (x, y) is red x % 251, green y % 241, blue 200.
python3 "$here/make-pattern-tpf.py" "$work/picture.tpf" 400 300
start_trapella "$exe" "$work"
main=$(wait_for window '^Trapella$')
open_through_dialog "$main" "$work/picture.tpf"
wait_for fits_picture "$main" 400 >/dev/null || fail "the plug-in's picture was not shown"
save_cut "$main" "$work/cut.bmp"
got=$(python3 "$here/read-bmp-pixel.py" "$work/cut.bmp" 10 20)
[ "$got" = "320x240 42,52,200" ] || fail "cut.bmp pixel (10, 20) is $got"
echo "plugin-open: ok"
