#!/usr/bin/env bash
# Checks the files of an installed suite (an install prefix, or the usr/ folder of the unpacked
# Debian packages) against the manifest of the build that made them:
#   1. include/ holds exactly the public headers the libraries list;
#   2. each of them compiles alone, with g++ and with clang++, -std=c++17 -Wall -Wextra -Werror,
#      given only its library's pkg-config flags;
#   3. no RUNPATH (or RPATH) entry of an installed ELF file leads outside the prefix;
#   4. the Designer plug-ins export their two entry points and nothing else;
#   5. the libraries export nothing that their installed headers do not declare.
# It reports every fault it finds and exits 1 if there was one.
# Usage: scripts/check-installed-files.sh PREFIX MANIFEST
#   (MANIFEST: <build>/zi_install_manifest.txt)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(cd "$1" && pwd -P)
manifest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${ZI_CHECK_JOBS:-$(nproc)}
status=0

step() { echo "-- $*"; }
problem() {
    echo "check-installed-files: $*" >&2
    status=1
}

libdir=$(awk '$1 == "libdir" { print $2 }' "$manifest")
plugindir=$(awk '$1 == "plugindir" { print $2 }' "$manifest")
awk '$1 == "header" { print $3 }' "$manifest" | sort >"$work/listed"
libraries=$(awk '$1 == "header" { print $2 }' "$manifest" | sort -u)

step "the installed headers are the listed public headers"
(cd "$prefix" && { [ -d include ] && find include -type f -o -type l; } | sort) >"$work/installed"
while read -r header; do
    problem "$header is installed but is no library's public header"
done < <(comm -13 "$work/listed" "$work/installed")
while read -r header; do
    problem "$header is a public header but is not installed"
done < <(comm -23 "$work/listed" "$work/installed")

step "each public header compiles alone with g++ and clang++"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
mkdir "$work/units"
for lib in $libraries; do
    if ! flags=$(pkg-config --cflags "zimqt-$lib"); then
        problem "pkg-config has no module zimqt-$lib"
        continue
    fi
    flags=${flags%"${flags##*[![:space:]]}"} # xargs -L would join a line that ends in a blank
    for header in $(awk -v lib="$lib" '$1 == "header" && $2 == lib { print $3 }' "$manifest"); do
        [ -f "$prefix/$header" ] || continue
        unit="$work/units/${header//\//_}.cpp"
        echo "#include <${header#include/}>" >"$unit"
        for compiler in g++ clang++; do
            echo "$compiler $unit $flags"
        done
    done
done >"$work/compile-jobs"
# Qt's headers insist on position-independent code.
xargs -P "$jobs" -L 1 sh -c \
    'out=$("$0" -std=c++17 -Wall -Wextra -Werror -fPIC -fsyntax-only "$@" 2>&1) \
         || printf "%s: %s\n%s\n" "$0" "$(cat "$1")" "$out"' \
    <"$work/compile-jobs" >"$work/compile-errors"
if [ -s "$work/compile-errors" ]; then
    cat "$work/compile-errors" >&2
    problem "some public headers do not compile alone (above)"
fi

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

step "no RUNPATH leads outside the prefix"
while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    origin=$(dirname "$file")
    search=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    for path in ${search//:/ }; do
        expanded=${path//\$\{ORIGIN\}/$origin}
        expanded=${expanded//\$ORIGIN/$origin}
        resolved=$(realpath -m "$expanded")
        case "$resolved" in
        "$prefix" | "$prefix"/*)
            [ -d "$resolved" ] \
                || echo "note: ${file#"$prefix"/} searches $path, which does not exist"
            ;;
        *) problem "${file#"$prefix"/} searches $path, outside the prefix ($resolved)" ;;
        esac
    done
done < <(find "$prefix" -type f -print0)

step "the Designer plug-ins export only their entry points"
printf '%s\n' qt_plugin_instance qt_plugin_query_metadata_v2 >"$work/entry-points"
plugins=0
for plugin in "$prefix/$plugindir"/*.so; do
    [ -f "$plugin" ] || continue
    plugins=$((plugins + 1))
    # The linker's own markers of the data segment are in every shared object.
    nm -D --defined-only "$plugin" | awk '{ print $NF }' \
        | grep -vxE '_edata|_end|__bss_start|_init|_fini' | sort >"$work/plugin-exports"
    if ! cmp -s "$work/entry-points" "$work/plugin-exports"; then
        problem "$(basename "$plugin") exports $(tr '\n' ' ' <"$work/plugin-exports")instead of" \
            "$(tr '\n' ' ' <"$work/entry-points")"
    fi
done
[ "$plugins" -gt 0 ] || echo "note: no Designer plug-ins in $plugindir"

step "the libraries export only what their headers declare"
mapfile -t shared_objects < <(find "$prefix/$libdir" -maxdepth 1 -type f -name 'lib*.so.*' | sort)
if [ ${#shared_objects[@]} -eq 0 ]; then
    problem "no libraries in $libdir"
elif ! python3 "$top/scripts/check-exported-symbols.py" "$prefix/include" "${shared_objects[@]}" \
    >"$work/symbols"; then
    cat "$work/symbols" >&2
    problem "$(wc -l <"$work/symbols") exported symbols are declared in no installed header (above)"
fi
exit $status
