#!/usr/bin/env bash
# Makes the README's screenshots anew: starts each program installed in PREFIX in a virtual X
# display, as a user starts it (from PREFIX/bin, in a scratch folder), and saves its window as
# docs/screenshots/<name>.png (or in $ZI_SCREENSHOTS_DIR). No build folder shows in a picture.
# The two example hosts are not installed: they start from build/release, if it has them (their
# windows show no path).
# Usage: scripts/screenshots.sh [PREFIX]   (/opt/zimqt by default)
#   install first, e.g. scripts/run.sh --build-only && cmake --install build/release --prefix PREFIX
# Needs Xvfb, xterm, xdotool and ImageMagick (apt-get install xvfb xterm xdotool imagemagick).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-/opt/zimqt}
if [ ! -x "$prefix/bin/zidumper" ]; then
    echo "screenshots: nothing is installed in $prefix; install the suite there first:" >&2
    echo "  scripts/run.sh --build-only && cmake --install build/release --prefix $prefix" >&2
    exit 1
fi
prefix=$(cd "$prefix" && pwd)
out=${ZI_SCREENSHOTS_DIR:-$top/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The programs start where a user would be: in a folder of their own, not the repository.
scratch=$(mktemp -d)
cp "$top/examples/connection_editor/samples/gps_logger.zicn" "$scratch/"
cd "$scratch"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
sleep 1

program() { [ -x "$prefix/bin/$1" ] && echo "$prefix/bin/$1"; }
example() {
    local exe="$top/build/release/examples/$1/$2"
    [ -x "$exe" ] && echo "$exe"
}

# shot NAME SECONDS ACTION COMMAND...: runs COMMAND, waits, runs the xdotool command words ACTION
# ("-" for none; %W stands for the window), waits again and saves the newest window.
shot() {
    local name=$1 wait=$2 action=$3
    shift 3
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$wait"
    local window
    window=$(xdotool search --onlyvisible --name '.' 2>/dev/null | tail -n 1)
    if [ -z "$window" ]; then
        echo "screenshots: $name showed no window" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    if [ "$action" != "-" ]; then
        # shellcheck disable=SC2086
        xdotool ${action//%W/$window} || true
        sleep 1
    fi
    import -window "$window" "$out/$name.png"
    echo "screenshots: $out/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The dump viewer showing its own dump: "Make ZIM dump" pressed.
exe=$(program zidumper) && shot zidumper 2 "mousemove --window %W 100 50 click 1" "$exe"
exe=$(program ethserver) \
    && shot ethserver 2 - xterm -geometry 90x16 -fa Monospace -fs 11 -e "$exe"
exe=$(program velmont) && shot velmont 5 - "$exe"
exe=$(example connection_editor zi_connection_editor) \
    && shot zi_connection_editor 3 - "$exe" gps_logger.zicn
exe=$(example sql_master_detail sql_master_detail) \
    && shot sql_master_detail 3 "mousemove --window %W 150 100 click 1" "$exe"
exit 0
