#!/usr/bin/env bash
# Installs what is missing and runs every check of the suite. All builds come first, and the
# first broken build ends the run; then every test stage runs, and any failure makes the exit
# status non-zero:
#   builds: with warnings as errors, the whole suite with GCC, AddressSanitizer and
#           UndefinedBehaviorSanitizer, libzim and ethserver with ThreadSanitizer, and the whole
#           tree with Clang; a release build without tests (GCC, for /usr) for the install,
#           package and documentation checks.
#   tests:  the sanitizer builds' tests through CTest (private MariaDB and PostgreSQL servers on
#           loopback for the database tests, stopped at the end); the reference documentation
#           with doxygen warnings as errors; the release build installed and used from outside;
#           its Debian packages; the README's commands and code (with the README's own builds,
#           build/release and build/bench, made among the builds); every fuzz target (its build,
#           build/fuzz, is part of that stage).
# Each stage prints one line with its time; its output goes to build/test-logs/ and is shown only
# when it fails (all of it with -v). A table of the stages ends the run.
# Usage: scripts/test.sh [-v]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
verbose=0
[ "${1:-}" = -v ] && verbose=1

logs="$top/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

rows=()     # one "name|run|passed|failed|skipped|seconds|result" a stage
failed_stages=()
status=0

# The counts of a CTest run, from its JUnit report: "run passed failed skipped".
ctest_counts() {
    python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
run, failed, skipped = (int(suite.get(k, 0)) for k in ("tests", "failures", "skipped"))
failed += int(suite.get("errors", 0))
print(run - skipped, run - skipped - failed, failed, skipped)
PY
}

# stage NAME COMMAND...: runs COMMAND with its output in the stage's log. A stage that writes
# "run passed failed skipped" into the file $ZI_STAGE_COUNTS shows them in the table; any other
# check counts as one test (a build as none).
is_build=0
stage() {
    local name=$1
    shift
    local log slug
    slug=$(echo "$name" | tr -cs 'A-Za-z0-9' '-')
    log="$logs/$(printf '%02d' $((${#rows[@]} + 1)))-${slug%-}.log"
    export ZI_STAGE_COUNTS="$log.counts"
    rm -f "$ZI_STAGE_COUNTS"
    local start=$SECONDS result=ok
    if [ "$verbose" -eq 1 ]; then
        echo "== $name"
        "$@" 2>&1 | tee "$log" || result=FAILED
    else
        "$@" >"$log" 2>&1 || result=FAILED
    fi
    local seconds=$((SECONDS - start))
    local c=(- - - -)
    if [ -s "$ZI_STAGE_COUNTS" ]; then
        read -r -a c <"$ZI_STAGE_COUNTS"
    elif [ "$is_build" -eq 0 ]; then
        [ "$result" = ok ] && c=(1 1 0 0) || c=(1 0 1 0)
    fi
    rows+=("$name|${c[0]}|${c[1]}|${c[2]}|${c[3]}|$seconds|$result")
    if [ "$result" = ok ]; then
        printf '%-44s %6s s  ok\n' "$name" "$seconds"
        return 0
    fi
    printf '%-44s %6s s  FAILED (log: %s)\n' "$name" "$seconds" "${log#"$top"/}"
    failed_stages+=("$name")
    if [ "$verbose" -eq 0 ]; then
        # A build's errors are near its end; a test run's report is what was kept of it.
        tail -n 150 "$log" | sed 's/^/    | /'
    fi
    status=1
    return 1
}

summary() {
    local total_run=0 total_passed=0 total_failed=0 total_skipped=0
    echo
    printf '%-44s %6s %7s %7s %8s %8s  %s\n' stage tests passed failed skipped time result
    local row name run passed failed skipped seconds result
    for row in "${rows[@]}"; do
        IFS='|' read -r name run passed failed skipped seconds result <<<"$row"
        printf '%-44s %6s %7s %7s %8s %6s s  %s\n' "$name" "$run" "$passed" "$failed" "$skipped" \
            "$seconds" "$result"
        if [ "$run" != - ]; then
            total_run=$((total_run + run))
            total_passed=$((total_passed + passed))
            total_failed=$((total_failed + failed))
            total_skipped=$((total_skipped + skipped))
        fi
    done
    printf '%-44s %6s %7s %7s %8s %6s s\n' total "$total_run" "$total_passed" "$total_failed" \
        "$total_skipped" "$SECONDS"
    echo
    if [ ${#failed_stages[@]} -gt 0 ]; then
        local joined
        joined=$(printf '%s, ' "${failed_stages[@]}")
        echo "failed stages: ${joined%, }"
    fi
    echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
}

# A broken build ends the run: nothing after it could be trusted.
build_stage() {
    is_build=1
    stage "$@" && is_build=0 && return 0
    summary
    exit 1
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -G Ninja "${launcher[@]}" "$@" && cmake --build "$dir" -j "$jobs"
}

ctest_stage() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$dir/ctest-report.xml" \
        "$@"
    local result=$?
    ctest_counts "$dir/ctest-report.xml" >"$ZI_STAGE_COUNTS" || true
    return $result
}

asan="$top/build/asan"
tsan="$top/build/tsan"
clang="$top/build/clang"
package="$top/build/package"
mariadb="$top/build/mariadb"
postgresql="$top/build/postgresql"

# Set before the servers start, so that one whose start failed half-way is stopped too.
trap '"$top/scripts/mariadb-test-server.sh" stop "$mariadb" >/dev/null 2>&1
      "$top/scripts/postgresql-test-server.sh" stop "$postgresql" >/dev/null 2>&1' EXIT

build_stage "packages" "$top/scripts/deps.sh"
build_stage "build: GCC, ASan and UBSan" configure_and_build "$asan" -DCMAKE_BUILD_TYPE=Debug \
    "-DZI_SANITIZE=address;undefined" -DZI_BUILD_BENCH=OFF -DZI_WERROR=ON
build_stage "build: libzim, ethserver with TSan" configure_and_build "$tsan" \
    -DCMAKE_BUILD_TYPE=Debug -DZI_SANITIZE=thread -DZI_WITH_QT=OFF -DZI_BUILD_BENCH=OFF \
    -DZI_WERROR=ON
build_stage "build: Clang, whole tree" configure_and_build "$clang" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZI_WERROR=ON
# Exports only the public API (no tests), installs into /usr as the Debian packages do; its
# compile lines are those of scripts/run.sh's build/release, which then comes from the cache.
build_stage "build: release without tests" configure_and_build "$package" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZI_BUILD_TESTS=OFF -DZI_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DZI_DOCS_WERROR=ON

# The README's own builds, which its commands use (scripts/check-readme.py runs them).
build_stage "build: scripts/run.sh's build/release" "$top/scripts/run.sh" --build-only
build_stage "build: benchmarks" configure_and_build "$top/build/bench" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZI_BUILD_TESTS=OFF -DZI_TEST_EXPORTS=ON

start_servers() {
    "$top/scripts/mariadb-test-server.sh" start "$mariadb" \
        && "$top/scripts/postgresql-test-server.sh" start "$postgresql"
}
build_stage "database servers" start_servers
# shellcheck disable=SC1091
source "$mariadb/env"
# shellcheck disable=SC1091
source "$postgresql/env"

stage "tests: GCC, ASan and UBSan" ctest_stage "$asan"
stage "tests: libzim, ethserver with TSan" ctest_stage "$tsan"
# Memory bounds, which a sanitizer's allocator would hide, measured in the Clang release build.
stage "tests: memory bounds, Clang release" ctest_stage "$clang" -L memory
stage "reference documentation" cmake --build "$package" --target docs
stage "install check" "$top/scripts/check-install.sh" "$package"
stage "Debian packages" "$top/scripts/check-packages.sh" "$package"
stage "README commands and code" "$top/scripts/check-readme.py"
stage "fuzz targets" "$top/scripts/fuzz.sh"

summary
exit $status
