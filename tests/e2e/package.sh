#!/usr/bin/env bash
# The release zip as a user gets it: unpacked into a folder whose name holds a space and
# Japanese, the program started as the shell opens a picture with it (the picture's path as
# the argument, the picture's folder as the current one, so the bundled PNG plug-in must be
# found beside the program), its icon on the caption, the cut-out saved through the real save
# dialog as .png (compared pixel for pixel) and as .jpeg.
# Argument: the architecture of the tree to package (the machine runs what it can: x86_64 here).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
arch=$1
root=$(cd "$here/../.." && pwd)
new_work_folder

zip=$("$root/scripts/package" --arch "$arch" --no-build --out "$work/dist")
version=$(basename "$zip" | sed -n 's/^Trapella-\(.*\)-win[0-9]*\.zip$/\1/p')
machine=amd64 tree=win64
[ "$arch" = i686 ] && machine=i386 tree=win32
python3 "$root/tests/package/check-release.py" "$zip" "$version" "$machine"

dest="$work/展開先 テスト"
mkdir "$dest"
unzip -q "$zip" -d "$dest"
exe="$dest/Trapella-$version/Trapella.exe"
[ -f "$exe" ] || fail "the zip holds no Trapella-$version/Trapella.exe"

pictures="$work/写真 置き場"
mkdir "$pictures"
picture="$pictures/風景 1.png"
python3 "$here/make-pattern-png.py" "$picture" 400 300
start_trapella "$exe" "$pictures" "$(winpath "$picture")"

main=$(wait_for window '^Trapella$')
wait_for fits_picture "$main" 400 >/dev/null || fail "the picture named on the command line was not shown"

# The caption shows the icon's 16-pixel image, once the zoom window, which starts over it, is
# moved away.
drag_window "$(wait_for window '^倍率$')" 300 600
icon_shown() {
  eval "$(geometry "$main")"
  import -window root -crop "48x28+$X+$Y" -depth 8 "rgb:$work/caption.rgb"
  python3 "$here/find-icon.py" "$root/build/$tree/src/Trapella.ico" "$work/caption.rgb" 48 28
}
wait_for icon_shown >/dev/null || fail "the caption does not show the icon"

# The cut-out window's client area lies over picture pixel (32, 32).
save_cut "$main" "$work/cut.png"
[ "$(od -An -tu1 -j24 -N2 "$work/cut.png" | tr -s ' ')" = " 8 2" ] || fail "cut.png is not 8-bit RGB"
convert "$work/cut.png" -depth 8 "rgb:$work/saved.rgb"
convert "$picture" -crop 320x240+32+32 +repage -depth 8 "rgb:$work/expected.rgb"
cmp -s "$work/saved.rgb" "$work/expected.rgb" || fail "cut.png does not hold the picture's pixels"

save_cut "$main" "$work/cut.jpeg"
[ "$(head -c 2 "$work/cut.jpeg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "cut.jpeg is not a JPEG"
[ "$(identify -format '%m %wx%h' "$work/cut.jpeg")" = "JPEG 320x240" ] || fail "cut.jpeg has the wrong size"
echo "package: ok"
