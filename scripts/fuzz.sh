#!/usr/bin/env bash
# Builds the fuzz targets with Clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# (build/fuzz), runs each target on its stored crash inputs, then fuzzes each one for a fixed
# time from its seed corpus, several targets at once. Exits non-zero on any finding.
#
# Environment: FUZZ_SECONDS (time per target, default 20), FUZZ_JOBS (targets at once, default
# half the cores, at most 6), FUZZ_BUILD_DIR (default build/fuzz), FUZZ_TARGETS (names to run,
# blank-separated; default all), FUZZ_BUILD_JOBS (compile jobs, default all cores).
# A finding leaves its input in <build>/findings/<target>/: replay it with
#   <build>/fuzz/bin/<target> <input>
# and once it is mended, keep it in fuzz/<target>/crashes/ as the regression case.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-20}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores / 2 > 6 ? 6 : (cores / 2 < 1 ? 1 : cores / 2)))}
build=${FUZZ_BUILD_DIR:-$top/build/fuzz}
cxx=${FUZZ_CXX:-clang++}

mkdir -p "$build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DZI_FUZZ=ON -DZI_BUILD_TESTS=OFF -DZI_TEST_EXPORTS=ON \
    -DZI_BUILD_BENCH=OFF \
    -DZI_BUILD_SCENE=ON -DZI_BUILD_PLUGINS=OFF "${launcher[@]}" \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target fuzz_targets -j "${FUZZ_BUILD_JOBS:-$cores}"

list="$build/fuzz/fuzz_targets.txt"
findings="$build/findings"
logs="$build/logs"
rm -rf "$findings" "$logs" "$build/work"
mkdir -p "$findings" "$logs"

supp="$top/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export QT_QPA_PLATFORM=offscreen

# One target: its stored crash inputs once, then fuzzing from the seeds. New inputs it finds go
# to a working folder under the build, never into the repository's corpus.
fuzz_one() {
    local name=$1 exe=$2 corpus=$3 crashes=$4
    local log="$logs/$name.log" work="$build/work/$name"
    mkdir -p "$work" "$findings/$name"
    {
        if [ -d "$crashes" ] && [ -n "$(ls -A "$crashes")" ]; then
            echo "== $name: stored crash inputs"
            "$exe" -timeout=30 -rss_limit_mb=2048 "$crashes"/* || return 1
        fi
        echo "== $name: fuzzing for $seconds s"
        "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
            -print_final_stats=1 -artifact_prefix="$findings/$name/" "$work" "$corpus"
    } >"$log" 2>&1
}

names=()
status=0
while IFS=$'\t' read -r name exe corpus crashes; do
    [ -n "$name" ] || continue
    if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
        continue
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    (if fuzz_one "$name" "$exe" "$corpus" "$crashes"; then echo 0; else echo 1; fi \
        >"$logs/$name.rc") &
    names+=("$name")
done <"$list"
wait

failed=0
passed=0
for name in "${names[@]}"; do
    if [ "$(cat "$logs/$name.rc" 2>/dev/null)" = 0 ]; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' || true)
        echo "fuzz $name: clean (${runs:-?} runs in $seconds s)"
        passed=$((passed + 1))
    else
        echo "fuzz $name: FINDING - log $logs/$name.log, input in $findings/$name/" >&2
        tail -n 60 "$logs/$name.log" >&2
        failed=$((failed + 1))
        status=1
    fi
done
[ ${#names[@]} -gt 0 ] || { echo "fuzz: no targets were built" >&2; exit 1; }
echo "fuzz: $passed passed, $failed failed"
exit $status
