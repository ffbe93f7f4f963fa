#!/usr/bin/env bash
# A file named on the command line that cannot be opened: the main window comes up, the load's
# error box follows it, and once it is answered the program goes on with its empty picture and
# opens the next picture as usual.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
exe=$1
new_work_folder
python3 "$here/make-pattern-bmp.py" "$work/picture.bmp" 400 300
printf 'not a picture' > "$work/notes.txt"

for bad in "$work/no such picture.png" "$work/notes.txt"; do
  start_trapella "$exe" "$work" "$(winpath "$bad")"
  # The box carries the program's title, as the main window does.
  both() { [ "$(xdotool search --onlyvisible --name '^Trapella$' | wc -l)" -ge 2 ] && echo yes; }
  wait_for both >/dev/null || fail "no error box for $bad"
  main=
  for id in $(xdotool search --onlyvisible --name '^Trapella$'); do
    eval "$(geometry "$id")"
    [ "$WIDTH" = 616 ] && [ "$HEIGHT" = 451 ] && main=$id
  done
  [ -n "$main" ] || fail "the main window left its empty start size for $bad"
  xdotool key Return
  one() { [ "$(xdotool search --onlyvisible --name '^Trapella$' | wc -l)" = 1 ] && echo yes; }
  wait_for one >/dev/null || fail "the error box for $bad stayed"
  kill -0 "$TRAPELLA_PID" 2>/dev/null || fail "the program ended after the box for $bad"
  eval "$(geometry "$main")"
  [ "$WIDTH" = 616 ] && [ "$HEIGHT" = 451 ] || fail "the main window changed size after $bad"

  open_through_dialog "$main" "$work/picture.bmp"
  wait_for fits_picture "$main" 400 >/dev/null || fail "the next open after $bad did not work"
  stop_trapella
done
echo "open-argument: ok"
