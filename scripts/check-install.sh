#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, checks what it holds and uses it as a user
# would:
#   - the install holds exactly the public headers the libraries list, and each compiles alone
#     with g++ and clang++ (-std=c++17 -Wall -Wextra -Werror) with its pkg-config flags;
#   - no RUNPATH of an installed ELF file leads outside the prefix; the Designer plug-ins export
#     only their two entry points; the libraries export nothing their headers do not declare;
#   - each library keeps the ABI of its baseline in packaging/abi/ while its SONAME stays (a
#     release stores the baseline: scripts/check-abi.py PREFIX MANIFEST packaging/abi --update);
#   - a CMake project with find_package(ZimQt), the same program built through pkg-config, one
#     that takes the repository with add_subdirectory(), and the installed programs started from
#     the prefix.
# The build must export only the public API, so it is configured with tests off:
#   cmake -S . -B build/install -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZI_BUILD_TESTS=OFF
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export QT_QPA_PLATFORM=offscreen

step() { echo "-- $*"; }
fail() { echo "check-install: $*" >&2; exit 1; }

manifest="$build/zi_install_manifest.txt"
[ -f "$manifest" ] || fail "$build has no zi_install_manifest.txt: configure it first"
grep -q '^ZI_TEST_EXPORTS:BOOL=OFF$' "$build/CMakeCache.txt" \
    || fail "$build exports the tests' internal classes: configure it with -DZI_BUILD_TESTS=OFF"
libdir=$(awk '$1 == "libdir" { print $2 }' "$manifest")

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
# Its faults are reported at the end, after the checks that use the install.
files_status=0
"$top/scripts/check-installed-files.sh" "$prefix" "$manifest" || files_status=1
step "the libraries keep the ABI of their baseline"
python3 "$top/scripts/check-abi.py" "$prefix" "$manifest" "$top/packaging/abi" || files_status=1

"$top/scripts/check-consumer.sh" "$prefix" "$libdir"

step "add_subdirectory() of the repository"
cmake -S "$top/packaging/consumer" -B "$work/subdir" -G Ninja "-DZIMQT_SOURCE_DIR=$top" \
    "${launcher[@]}" >"$work/subdir.log" || { cat "$work/subdir.log"; fail "configure failed"; }
cmake --build "$work/subdir" -j "${ZI_CHECK_JOBS:-$(nproc)}" >>"$work/subdir.log" \
    || { tail -30 "$work/subdir.log"; fail "build failed"; }
"$work/subdir/zimqt_consumer"

step "installed programs start from the prefix, without LD_LIBRARY_PATH"
for program in "$prefix"/bin/*; do
    if env -u LD_LIBRARY_PATH ldd "$program" | grep -q "not found"; then
        env -u LD_LIBRARY_PATH ldd "$program" >&2
        fail "$(basename "$program") does not find its libraries"
    fi
done
status=0
env -u LD_LIBRARY_PATH timeout 3 "$prefix/bin/zidumper" >/dev/null 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "zidumper ended with status $status instead of running"
status=0
# In a network namespace of its own: with the host's ports 10001 and 10002 taken it would rightly
# exit, and that is no fault of the install.
env -u LD_LIBRARY_PATH python3 "$top/ethserver/tests/private_network.py" --ports 10001,10002 -- \
    timeout 3 "$prefix/bin/ethserver" </dev/null >"$work/ethserver.out" 2>&1 || status=$?
[ "$status" -eq 124 ] \
    || { cat "$work/ethserver.out"; fail "ethserver ended with status $status instead of running"; }
grep -q "server started" "$work/ethserver.out" \
    || { cat "$work/ethserver.out"; fail "ethserver did not say it started"; }
[ "$files_status" -eq 0 ] || fail "the installed files have faults (see above)"
echo "check-install: the installed suite works"
