#!/usr/bin/env bash
# Installs what is missing and runs every check of the suite, failing on the first broken step
# of a build and on any failed test:
#   1. the whole suite with GCC, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
#      errors, every test through CTest (a private MariaDB server on loopback for the database
#      tests, stopped afterwards);
#   2. libzim and ethserver with ThreadSanitizer, their tests again;
#   3. the whole tree with Clang, warnings as errors; that build is installed into a temporary
#      prefix and used from CMake, pkg-config and add_subdirectory() consumers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

asan="$top/build/asan"
tsan="$top/build/tsan"
clang="$top/build/clang"
echo "== Build with GCC, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DZI_SANITIZE=address;undefined" \
    -DZI_BUILD_BENCH=OFF -DZI_WERROR=ON "${launcher[@]}"
cmake --build "$asan" -j "$jobs"
echo "== Build of libzim and ethserver with ThreadSanitizer"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZI_SANITIZE=thread -DZI_WITH_QT=OFF \
    -DZI_BUILD_BENCH=OFF -DZI_WERROR=ON "${launcher[@]}"
cmake --build "$tsan" -j "$jobs"
echo "== Build of the whole tree with Clang"
cmake -S "$top" -B "$clang" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZI_WERROR=ON "${launcher[@]}"
cmake --build "$clang" -j "$jobs"

db="$top/build/mariadb"
# Set before the start, so that a server whose start failed half-way is stopped too.
trap '"$top/scripts/mariadb-test-server.sh" stop "$db"' EXIT
"$top/scripts/mariadb-test-server.sh" start "$db"
# shellcheck disable=SC1091
source "$db/env"

status=0
echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$asan" --output-on-failure -j "$jobs" || status=1
echo "== libzim and ethserver tests with ThreadSanitizer"
ctest --test-dir "$tsan" --output-on-failure -j "$jobs" || status=1
echo "== The installed suite, used from outside"
"$top/scripts/check-install.sh" "$clang" || status=1
"$top/scripts/fuzz.sh" || status=1
exit $status
