#!/usr/bin/env bash
# Packages a built tree without building and checks the zip (tests/package/check-release.py).
# Argument: the architecture, i686 (the release) or x86_64.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arch=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zip=$("$here/../../scripts/package" --arch "$arch" --no-build --out "$work")
version=$(basename "$zip" | sed -n 's/^Trapella-\(.*\)-win[0-9]*\.zip$/\1/p')
machine=amd64
[ "$arch" = i686 ] && machine=i386
python3 "$here/check-release.py" "$zip" "$version" "$machine"
