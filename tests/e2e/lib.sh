# Helpers for the end-to-end scripts: the real program under Wine, driven with xdotool.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 30 s for a command to succeed; prints its output.
wait_for() {
  local deadline=$((SECONDS + 30)) out
  until out=$("$@" 2>/dev/null) && [ -n "$out" ]; do
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for: $*"
    sleep 0.2
  done
  printf '%s\n' "$out"
}

window() { xdotool search --onlyvisible --name "$1" | head -n 1; }
geometry() { xdotool getwindowgeometry --shell "$1"; }  # prints X= Y= WIDTH= HEIGHT=

# Colour of a screen pixel as "#RRGGBB".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

start_trapella() {  # exe, working folder
  (cd "$2" && exec "$TRAPELLA_WINE" "$1") >/dev/null 2>&1 &
  TRAPELLA_PID=$!
}

stop_trapella() {
  kill "$TRAPELLA_PID" 2>/dev/null || true
  "$(dirname "$TRAPELLA_WINE")/wineserver" -k 2>/dev/null || true
}
