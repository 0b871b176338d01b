#!/usr/bin/env bash
# Builds packaging/consumer, a host program outside the tree, against an installed suite and runs
# it: once as a CMake project with find_package(ZimQt), once with the flags pkg-config gives.
# Usage: scripts/check-consumer.sh PREFIX LIBDIR    (LIBDIR relative to PREFIX, e.g. lib)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(cd "$1" && pwd)
libdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export QT_QPA_PLATFORM=offscreen

step() { echo "-- $*"; }
fail() { echo "check-consumer: $*" >&2; exit 1; }

step "find_package(ZimQt) from $prefix"
cmake -S "$top/packaging/consumer" -B "$work/cmake" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" \
    "${launcher[@]}" >"$work/cmake.log" || { cat "$work/cmake.log"; fail "configure failed"; }
cmake --build "$work/cmake" >>"$work/cmake.log" || { cat "$work/cmake.log"; fail "build failed"; }
env -u LD_LIBRARY_PATH "$work/cmake/zimqt_consumer"

step "pkg-config zimqt from $prefix"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++17 -fPIC "$top/packaging/consumer/main.cpp" $(pkg-config --cflags zimqt Qt6Sql) \
    -o "$work/pkgconfig_consumer" $(pkg-config --libs zimqt Qt6Sql) \
    "-Wl,-rpath,$(pkg-config --variable=libdir zimqt-zim)"
env -u LD_LIBRARY_PATH "$work/pkgconfig_consumer"
