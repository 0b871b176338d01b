#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts one of its programs.
# Usage: scripts/run.sh [program] [arguments...]   (zidumper by default; ethserver, velmont, ...)
#        scripts/run.sh --build-only               (builds, starts nothing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-zidumper}
[ $# -gt 0 ] && shift

"$top/scripts/deps.sh" run
build="$top/build/release"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZI_BUILD_TESTS=OFF \
    -DZI_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
# The whole tree, so that `cmake --install build/release` installs a complete suite afterwards.
cmake --build "$build"
[ "$program" = --build-only ] && exit 0
exe=$(find "$build" -type f -name "$program" -perm -u+x | head -n 1)
if [ -z "$exe" ]; then
    echo "No program named '$program' was built." >&2
    exit 1
fi
exec "$exe" "$@"
