#!/usr/bin/env bash
# Makes the README's screenshots anew: starts each program of a Release build in a virtual X
# display and saves its window as docs/screenshots/<name>.png.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (build/release by default, as scripts/run.sh makes)
# Needs Xvfb, xterm, xdotool and ImageMagick (apt-get install xvfb xterm xdotool imagemagick).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
out="$top/docs/screenshots"
mkdir -p "$out"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
export QT_QPA_PLATFORM=xcb
sleep 1

program() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }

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
exe=$(program zidumper) && [ -n "$exe" ] \
    && shot zidumper 2 "mousemove --window %W 100 50 click 1" "$exe"
exe=$(program ethserver) && [ -n "$exe" ] \
    && shot ethserver 2 - xterm -geometry 90x16 -fa Monospace -fs 11 -e "$exe"
exe=$(program velmont) && [ -n "$exe" ] && (cd "$(dirname "$exe")" && shot velmont 5 - "$exe")
exe=$(program zi_connection_editor) && [ -n "$exe" ] \
    && shot zi_connection_editor 3 - "$exe" "$top/examples/connection_editor/samples/gps_logger.zicn"
exe=$(program sql_master_detail) && [ -n "$exe" ] \
    && shot sql_master_detail 3 "mousemove --window %W 150 100 click 1" "$exe"
exit 0
