#!/usr/bin/env bash
# Third-party builds kept for every checkout (cmake/CachedBuild.cmake), on a tiny library and two
# checkouts of a tiny project that links it: the second checkout reuses the first one's entry; an
# entry whose files were changed, or whose manifest is gone, is built again and not used as it is;
# changed sources, or other arguments, make a new entry beside the old one.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TRAPELLA_CACHE_DIR="$work/cache"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/tiny"
cat > "$work/tiny/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny C)
add_library(tiny STATIC tiny.c)
install(TARGETS tiny ARCHIVE DESTINATION lib)
install(FILES tiny.h DESTINATION include)
EOF
echo 'int tiny(void);' > "$work/tiny/tiny.h"
echo 'int tiny(void) { return 42; }' > "$work/tiny/tiny.c"

checkout() {  # folder, extra cmake flags for the library
  mkdir -p "$1"
  cat > "$1/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(user C)
include("$root/cmake/CachedBuild.cmake")
trapella_cached_library(tiny SOURCE_DIR "$work/tiny" VERSION 1.0 PREFIX_VAR prefix INCLUDE_VAR include
  OUTPUTS lib/libtiny.a include/tiny.h
  EXTERNAL CMAKE_ARGS -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_BUILD_TYPE=Release $2)
add_library(tiny_library STATIC IMPORTED)
set_target_properties(tiny_library PROPERTIES IMPORTED_LOCATION "\${prefix}/lib/libtiny.a"
  INTERFACE_INCLUDE_DIRECTORIES "\${include}")
add_dependencies(tiny_library tiny)
add_executable(user main.c)
target_link_libraries(user PRIVATE tiny_library)
EOF
  printf '#include <stdio.h>\n#include <tiny.h>\nint main(void) { printf("%%d\\n", tiny()); return 0; }\n' > "$1/main.c"
}

# Configures and builds a checkout in a new tree; prints what the configure and build said.
build() {  # checkout, tree
  cmake -S "$1" -B "$2" >"$2.log" 2>&1 && cmake --build "$2" >>"$2.log" 2>&1 || { fail "$2 did not build: $(tail -n 20 "$2.log")"; return 1; }
}
entries() { find "$TRAPELLA_CACHE_DIR" -mindepth 1 -maxdepth 1 -name 'tiny-*' | sort; }
says() { "$1/user"; }

checkout "$work/one" ""
build "$work/one" "$work/one/build"
[ "$(says "$work/one/build")" = 42 ] || fail "the first checkout's program does not say 42"
[ "$(entries | wc -l)" = 1 ] || fail "the first build kept $(entries | wc -l) entries, not 1"
entry=$(entries)
[ -f "$entry/.trapella-entry" ] || fail "the entry has no manifest"
[ -z "$(ls -A "$TRAPELLA_CACHE_DIR/.staging" 2>/dev/null)" ] || fail "a staging folder was left behind"

# Another checkout, another folder: the entry is reused, the library not built again.
checkout "$work/two" ""
build "$work/two" "$work/two/build"
grep -q "tiny 1.0: built before" "$work/two/build.log" || fail "the second checkout did not reuse the entry"
[ ! -d "$work/two/build/third-party/tiny/build" ] || fail "the second checkout built the library again"
[ "$(says "$work/two/build")" = 42 ] || fail "the second checkout's program does not say 42"
[ "$(entries)" = "$entry" ] || fail "the second checkout made another entry"

# Damage: a changed library, a missing manifest. Each is built again, never linked as it is.
printf 'damage' >> "$entry/lib/libtiny.a"
build "$work/two" "$work/two/after-damage"
grep -q "is damaged: building it again" "$work/two/after-damage.log" || fail "a changed library was not found damaged"
[ "$(says "$work/two/after-damage")" = 42 ] || fail "the program after damage does not say 42"
"$(command -v cmake)" -DENTRY="$entry" -DMODE=verify -P "$root/cmake/CachedEntry.cmake" >/dev/null 2>&1 ||
  fail "the entry built again does not match its manifest"
rm "$entry/.trapella-entry"
build "$work/two" "$work/two/no-manifest"
grep -q "is damaged: building it again" "$work/two/no-manifest.log" || fail "an entry without its manifest was used"

# Changed sources, other arguments: new entries beside the first.
echo 'int tiny(void) { return 43; }' > "$work/tiny/tiny.c"
build "$work/one" "$work/one/changed-source"
[ "$(says "$work/one/changed-source")" = 43 ] || fail "a changed source was not built"
[ "$(entries | wc -l)" = 2 ] || fail "a changed source made $(entries | wc -l) entries, not 2"
checkout "$work/three" "-DCMAKE_C_FLAGS=-O1"
build "$work/three" "$work/three/build"
[ "$(entries | wc -l)" = 3 ] || fail "other arguments made $(entries | wc -l) entries, not 3"
[ "$(says "$work/three/build")" = 43 ] || fail "the program built with other arguments does not say 43"

[ "$failures" = 0 ] && echo "cached-build: ok"
exit $((failures > 0))
