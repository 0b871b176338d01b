#!/usr/bin/env bash
# Installs what is missing, builds the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a private MariaDB server and runs every test through CTest;
# then builds libzim and ethserver with ThreadSanitizer and runs their tests again.
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/deps.sh"

asan="$top/build/asan"
tsan="$top/build/tsan"
cmake -S "$top" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DZI_SANITIZE=address;undefined" \
    -DZI_BUILD_BENCH=OFF
cmake --build "$asan" -j "$jobs"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZI_SANITIZE=thread -DZI_WITH_QT=OFF \
    -DZI_BUILD_BENCH=OFF
cmake --build "$tsan" -j "$jobs"

db="$top/build/mariadb"
"$top/scripts/mariadb-test-server.sh" start "$db"
trap '"$top/scripts/mariadb-test-server.sh" stop "$db"' EXIT
# shellcheck disable=SC1091
source "$db/env"

status=0
echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$asan" --output-on-failure -j "$jobs" || status=1
echo "== libzim and ethserver tests with ThreadSanitizer"
ctest --test-dir "$tsan" --output-on-failure -j "$jobs" || status=1
exit $status
