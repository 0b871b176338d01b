#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs: to build and run it ("run"), or also to test
# and benchmark it ("all", the default). As root it runs apt-get; otherwise it prints the line to
# run and stops.
# Usage: scripts/deps.sh [run|all]
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-mysql designer-qt6
    libgl1-mesa-dri libglx-mesa0 libassimp-dev libsqlite3-dev
    sqlite3 procps python3
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    mariadb-server mariadb-client postgresql-15 postgresql-client-15 libqt6sql6-psql libpq-dev
    socat clang libclang-rt-14-dev ccache xvfb xauth assimp-utils f3d python3
    doxygen dpkg-dev iproute2 util-linux xterm xdotool imagemagick
)
[ "${1:-all}" = run ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# Servers must not start system-wide during the install: the tests run a private one.
policy=/usr/sbin/policy-rc.d
created_policy=0
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod +x "$policy" && created_policy=1
fi
apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ "$created_policy" -eq 1 ] && rm -f "$policy"
exit 0
