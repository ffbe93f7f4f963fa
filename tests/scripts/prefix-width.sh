#!/usr/bin/env bash
# A WINEPREFIX of the other width in the environment: the scripts stop with a message that names
# the variable and the prefix, instead of ending without a word; a prefix of the right width, or
# none named, goes on as before.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/win32" "$work/win64" "$work/new"
for width in win32 win64; do
  printf 'WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=%s\n' "$width" > "$work/$width/system.reg"
done
failures=0
check() {  # name, expected status (0 or 1), arch, prefix, command...
  local name=$1 expected=$2 arch=$3 prefix=$4 status
  shift 4
  TRAPELLA_ARCH=$arch WINEPREFIX=$prefix "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 0 ] || status=1
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $name: status $status, expected $expected; said: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  elif [ "$expected" = 1 ] && ! grep -q "WINEPREFIX names $prefix" "$work/err"; then
    echo "FAIL: $name: stopped without naming WINEPREFIX and $prefix; said: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  fi
}
# As the scripts source it: under set -euo pipefail.
env_of() { bash -c 'set -euo pipefail; . "$1/scripts/wine-env"; echo "$WINEPREFIX"' _ "$root"; }
check "the 32-bit build, a 64-bit prefix" 1 i686 "$work/win64" env_of
check "the 64-bit build, a 32-bit prefix" 1 x86_64 "$work/win32" env_of
check "the 32-bit build, a 32-bit prefix" 0 i686 "$work/win32" env_of
check "the 64-bit build, a 64-bit prefix" 0 x86_64 "$work/win64" env_of
check "a prefix not yet made" 0 i686 "$work/new" env_of
check "the emulated 32-bit stage, a 64-bit prefix" 0 i686 "$work/win64" env TRAPELLA_EMULATED=1 bash -c 'set -euo pipefail; . "$1/scripts/wine-env"' _ "$root"
# Wine itself through the scripts that run it: the message, not Wine's silence.
check "wine-exec, the other width" 1 x86_64 "$work/win32" "$root/scripts/wine-exec" cmd /c exit
# The set-up (and so the test and package commands, which start with it) once all is installed.
check "the set-up, the other width" 1 x86_64 "$work/win32" "$root/scripts/setup"
[ "$failures" = 0 ] && echo "prefix-width: ok"
exit $((failures > 0))
