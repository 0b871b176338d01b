#!/usr/bin/env bash
# Makes the Debian packages of a build (cpack -G DEB) and checks them as apt and a user meet them:
#   1. contents (dpkg-deb -c): together the two packages hold exactly what the build installs;
#      the runtime package holds no development file, the development package no binary; the
#      plug-ins lie in Qt's plug-in folder;
#   2. control (dpkg-deb -I): the runtime package depends on the Debian package of every library
#      its programs, libraries and plug-ins load from outside it; the development package on the
#      runtime package of its own version and on the packages of the Qt CMake and pkg-config
#      files its CMake package and pkg-config files ask for;
#   3. apt can install both on a Debian system that has nothing installed yet (a simulated
#      install against an empty package status, from the system's package lists);
#   4. unpacked (dpkg-deb -x) into a scratch folder, their files pass check-installed-files.sh and
#      packaging/consumer builds and runs against them, with CMake and with pkg-config.
# The build must be configured for /usr with tests off, for example:
#   cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
#         -DZI_BUILD_TESTS=OFF
# The packages are left in BUILD_DIR/packages.
# Usage: scripts/check-packages.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

step() { echo "-- $*"; }
fail() { echo "check-packages: $*" >&2; exit 1; }
problem() {
    echo "check-packages: $*" >&2
    status=1
}

cache="$build/CMakeCache.txt"
manifest="$build/zi_install_manifest.txt"
[ -f "$cache" ] && [ -f "$manifest" ] || fail "$build is not a configured build folder"
grep -q '^CMAKE_INSTALL_PREFIX:PATH=/usr$' "$cache" \
    || fail "$build installs elsewhere than /usr: configure it with -DCMAKE_INSTALL_PREFIX=/usr"
grep -q '^ZI_TEST_EXPORTS:BOOL=OFF$' "$cache" \
    || fail "$build exports the tests' internal classes: configure it with -DZI_BUILD_TESTS=OFF"
libdir=$(awk '$1 == "libdir" { print $2 }' "$manifest")

step "build and package"
cmake --build "$build" -j "${ZI_CHECK_JOBS:-$(nproc)}" >"$work/build.log" \
    || { tail -30 "$work/build.log"; fail "the build failed"; }
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$build/packages") >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
runtime=$(find "$build/packages" -maxdepth 1 -name 'zimqt_*.deb')
devel=$(find "$build/packages" -maxdepth 1 -name 'zimqt-dev_*.deb')
[ -f "$runtime" ] && [ -f "$devel" ] || fail "cpack made no zimqt and zimqt-dev packages"
echo "$(basename "$runtime") $(basename "$devel")"

# The files and links of a package, as absolute paths without the folders.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print substr($6, 2) }' | sort; }
contents "$runtime" >"$work/runtime.files"
contents "$devel" >"$work/devel.files"

step "the packages hold what the build installs"
DESTDIR="$work/full" cmake --install "$build" >/dev/null
(cd "$work/full" && find . ! -type d | cut -c2- | sort) >"$work/installed.files"
sort -m "$work/runtime.files" "$work/devel.files" >"$work/packaged.files"
while read -r file; do problem "$file is installed but in no package"; done \
    < <(comm -23 "$work/installed.files" "$work/packaged.files")
while read -r file; do problem "$file is in a package but is not installed"; done \
    < <(comm -13 "$work/installed.files" "$work/packaged.files")
while read -r file; do problem "$file is in both packages"; done \
    < <(comm -12 "$work/runtime.files" "$work/devel.files")
while read -r file; do problem "the runtime package holds the development file $file"; done \
    < <(grep -E '^/usr/include/|\.pc$|/cmake/|\.so$' "$work/runtime.files" \
        | grep -v "/qt6/plugins/")
for lib in $(awk '$1 == "header" { print $2 }' "$manifest" | sort -u); do
    grep -qx "/usr/$libdir/lib$lib.so" "$work/devel.files" \
        || problem "zimqt-dev has no development link lib$lib.so"
    grep -q "^/usr/$libdir/lib$lib\.so\.[0-9]" "$work/runtime.files" \
        || problem "zimqt has no lib$lib.so.<version>"
done
mkdir -p "$work/root"
dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$devel" "$work/root-devel"
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }
while IFS= read -r -d '' file; do
    if is_elf "$file"; then problem "zimqt-dev holds the binary ${file#"$work/root-devel"}"; fi
done < <(find "$work/root-devel" -type f -print0)
qt_plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo "/usr/$libdir/qt6/plugins")
grep -q "^$qt_plugins/designer/.*\.so$" "$work/runtime.files" \
    || problem "zimqt has no Designer plug-ins in Qt's plug-in folder $qt_plugins/designer"

field() { dpkg-deb -f "$1" "$2"; }
# Whether a Depends field names the package, alone or as one of alternatives.
depends_on() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*//; s/ //g' | grep -qx "$2"; }
# The Debian package a file belongs to (empty if none); dpkg may know it by its merged-/usr twin.
owner() {
    local path
    for path in "$1" "${1#/usr}" "/usr$1"; do
        if dpkg-query -S "$path" >"$work/owner" 2>/dev/null; then
            sed -n '1s/[:,].*//p' "$work/owner"
            return
        fi
    done
}

step "the runtime package depends on what it loads"
depends=$(field "$runtime" Depends)
echo "Depends: $depends"
while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    # Where the loader finds each library the file names (the system's, or the package's own).
    env -u LD_LIBRARY_PATH ldd "$file" 2>/dev/null | awk '$2 == "=>" { print $1, $3 }' >"$work/ldd"
    for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        [ -e "$work/root/usr/$libdir/$needed" ] && continue
        path=$(awk -v lib="$needed" '$1 == lib { print $2 }' "$work/ldd")
        package=""
        [ -f "$path" ] && package=$(owner "$path")
        if [ -z "$package" ]; then
            problem "${file#"$work/root"} needs $needed, which no Debian package here provides"
        elif ! depends_on "$depends" "$package"; then
            problem "${file#"$work/root"} needs $needed of $package, which zimqt does not depend on"
        fi
    done
done < <(find "$work/root" -type f -print0)

step "the development package depends on the runtime package and on what it asks for"
version=$(field "$runtime" Version)
depends=$(field "$devel" Depends)
echo "Depends: $depends"
tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -qxF "zimqt (= $version)" \
    || problem "zimqt-dev does not depend on zimqt (= $version)"
config=$(find "$work/root-devel" -name ZimQtConfig.cmake)
qt_components=""
if [ -f "$config" ]; then
    qt_components=$(sed -n 's/^set(_zimqt_qt_components "\(.*\)")$/\1/p' "$config" | tr ';' ' ')
else
    problem "zimqt-dev has no ZimQtConfig.cmake"
fi
asked=()
for component in $qt_components; do
    asked+=("/usr/$libdir/cmake/Qt6$component/Qt6${component}Config.cmake")
done
for module in $(sed -n 's/^Requires: //p' "$work/root-devel/usr/$libdir"/pkgconfig/*.pc \
    | tr ', ' '\n\n' | grep '^Qt6' | sort -u); do
    asked+=("$(pkg-config --path "$module" 2>/dev/null || echo "the pkg-config module $module")")
done
for file in "${asked[@]}"; do
    package=""
    [ -f "$file" ] && package=$(owner "$file")
    if [ -z "$package" ]; then
        problem "zimqt-dev asks for $file, which no Debian package here provides"
    elif ! depends_on "$depends" "$package"; then
        problem "zimqt-dev asks for $file of $package, but does not depend on it"
    fi
done

step "apt installs both on a system with nothing installed"
if ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    : >"$work/empty-status"
    if apt-get install --simulate -o "Dir::State::status=$work/empty-status" \
        -o Debug::NoLocking=1 "$runtime" "$devel" >"$work/apt.log" 2>&1; then
        echo "$(grep -c '^Inst ' "$work/apt.log") packages to install," \
            "zimqt and zimqt-dev among them"
    else
        cat "$work/apt.log" >&2
        problem "apt cannot install the packages from the Debian archive"
    fi
else
    echo "note: no package lists (apt-get update has not run): the install is not simulated"
fi

step "the unpacked packages, used from outside"
dpkg-deb -x "$devel" "$work/root"
"$top/scripts/check-installed-files.sh" "$work/root/usr" "$manifest" || status=1
"$top/scripts/check-consumer.sh" "$work/root/usr" "$libdir" || status=1

[ "$status" -eq 0 ] || fail "the packages have faults (see above)"
echo "check-packages: the packages are sound"
