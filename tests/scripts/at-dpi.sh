#!/usr/bin/env bash
# Runs a command with the project's Wine prefix at another DPI (its LogPixels, as Windows'
# display scaling sets it) and puts the prefix's own value back whatever happens, so that the
# other tests run as before:
#   at-dpi.sh DPI COMMAND [ARGUMENT...]
set -euo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
reg() { WINEDEBUG=-all "$TRAPELLA_WINE" reg "$@" 2>/dev/null; }
before=$(reg query "$key" /v LogPixels | sed -n 's/.*REG_DWORD[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p' || true)
settle() { "$(dirname "$TRAPELLA_WINE")/wineserver" -w; }  # the next program reads it anew
restore() {
  if [ -n "$before" ]; then reg add "$key" /v LogPixels /t REG_DWORD /d $((16#$before)) /f >/dev/null
  else reg delete "$key" /v LogPixels /f >/dev/null || true; fi
  settle
}
trap restore EXIT
reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
settle
"$@"
