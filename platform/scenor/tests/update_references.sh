#!/bin/sh
# Renders the image tests' pictures into references/ (from a configured build directory).
# Usage: update_references.sh <build dir>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: update_references.sh <build dir>}
cmake --build "$build" --target scenor_tst_images
SCENOR_WRITE_REFERENCES="$here/references" ctest --test-dir "$build" -R '^scenor_tst_images$' \
    --output-on-failure
