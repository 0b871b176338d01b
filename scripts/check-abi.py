#!/usr/bin/env python3
"""Compares the ABI of installed libraries with a stored baseline of the same SONAME.

Usage: check-abi.py PREFIX MANIFEST BASELINE_DIR [--update]

For each library of MANIFEST (<build>/zi_install_manifest.txt) installed under PREFIX, the ABI is
taken as: its SONAME; every exported symbol (nm -D), with its size for data objects (a vtable
grows with each new virtual function); and the size and alignment of every exported class of
its installed headers (a program built against them prints them). --update writes that to
BASELINE_DIR/<library>.abi, as at a release. Otherwise a library whose SONAME matches its
baseline must keep every symbol, every data object's size and every class's size and alignment;
new symbols and classes are fine. Exits 1 on a break; a library without a baseline, or with a
new SONAME, is noted and passes.
"""
import importlib.util
import pathlib
import re
import subprocess
import sys
import tempfile

_spec = importlib.util.spec_from_file_location(
    "check_exported_symbols", pathlib.Path(__file__).resolve().parent / "check-exported-symbols.py")
exported_symbols = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(exported_symbols)

LINKER_SYMBOLS = exported_symbols.LINKER_SYMBOLS
OBJECT_TYPES = set("BDRVu")
EXPORTED_CLASS = re.compile(r"\b(?:class|struct)\s+[A-Z_]+_EXPORT\s+(\w+)\s*(?:final\s*)?[:{]")


def read_manifest(path):
    libdir, headers = "lib", {}
    for line in pathlib.Path(path).read_text().splitlines():
        fields = line.split()
        if fields[:1] == ["libdir"]:
            libdir = fields[1]
        elif fields[:1] == ["header"]:
            headers.setdefault(fields[1], []).append(fields[2])
    return libdir, headers


def soname(library):
    dynamic = subprocess.run(["readelf", "-d", library], check=True, capture_output=True,
                             text=True).stdout
    match = re.search(r"\(SONAME\).*\[(.*)\]", dynamic)
    return match.group(1) if match else pathlib.Path(library).name


def is_outside_instantiation(demangled):
    """The standard library's and Qt's template instantiations are the compiler's choice (GCC
    and Clang export different ones), not the library's interface."""
    parts = exported_symbols.scopes(exported_symbols.strip_prefixes(demangled))
    return bool(parts) and exported_symbols.is_outside_instantiation(parts)


def symbol_lines(library):
    def nm(*options):
        return subprocess.run(["nm", "-D", "--defined-only", "--no-sort", *options, library],
                              check=True, capture_output=True, text=True).stdout.splitlines()

    lines = []
    for line, demangled in zip(nm("-S"), nm("-C")):
        fields = line.split()
        name, kind = fields[-1], fields[-2]
        if name in LINKER_SYMBOLS or is_outside_instantiation(demangled.split(None, 2)[-1]):
            continue
        if kind in OBJECT_TYPES and len(fields) == 4:
            lines.append(f"object {name} {int(fields[1], 16)}")
        else:
            lines.append(f"symbol {name}")
    return lines


def class_size_lines(prefix, libdir, name, headers):
    """Sizes and alignments of the exported classes, from a program built against the headers."""
    classes = sorted({cls for header in headers
                      for cls in EXPORTED_CLASS.findall((prefix / header).read_text())})
    if not classes:
        return []
    env_path = f"{prefix}/{libdir}/pkgconfig"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", f"zimqt-{name}"], check=True,
                           capture_output=True, text=True, env={"PKG_CONFIG_PATH": env_path,
                                                                "PATH": "/usr/bin:/bin"})
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work) / "sizes.cpp"
        includes = "".join(f"#include <{h[len('include/'):]}>\n" for h in headers)
        prints = "".join(f'    std::printf("class {c} %zu %zu\\n", sizeof({c}), alignof({c}));\n'
                         for c in classes)
        source.write_text(f"{includes}#include <cstdio>\nint main()\n{{\n{prints}}}\n")
        program = pathlib.Path(work) / "sizes"
        subprocess.run(["c++", "-std=c++17", "-fPIC", str(source), "-o", str(program),
                        *flags.stdout.split(), f"-Wl,-rpath,{prefix}/{libdir}"], check=True)
        return subprocess.run([str(program)], check=True, capture_output=True,
                              text=True).stdout.splitlines()


def current_abi(prefix, libdir, name, headers):
    candidates = sorted((prefix / libdir).glob(f"lib{name}.so.*"))
    library = next(str(c) for c in candidates if c.is_file() and not c.is_symlink())
    return [f"soname {soname(library)}", *sorted(class_size_lines(prefix, libdir, name, headers)),
            *sorted(symbol_lines(library))]


def compare(name, baseline, current):
    """The breaks of current against baseline, and a count of what was added."""
    if baseline[0] != current[0]:
        print(f"note: {name} has a new SONAME ({current[0].split()[1]}): its baseline no longer "
              f"applies")
        return [], 0
    now = {" ".join(line.split()[:2]): line for line in current}
    breaks = []
    for line in baseline[1:]:
        key = " ".join(line.split()[:2])
        if key not in now:
            breaks.append(f"{name}: {key} is gone")
        elif now[key] != line:
            breaks.append(f"{name}: {key} changed from {' '.join(line.split()[2:])} to "
                          f"{' '.join(now[key].split()[2:])}")
    added = len(set(now) - {" ".join(line.split()[:2]) for line in baseline})
    return breaks, added


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    prefix, baseline_dir = pathlib.Path(argv[1]), pathlib.Path(argv[3])
    update = "--update" in argv[4:]
    libdir, headers = read_manifest(argv[2])
    breaks = []
    for name, library_headers in sorted(headers.items()):
        current = current_abi(prefix, libdir, name, library_headers)
        stored = baseline_dir / f"{name}.abi"
        if update:
            baseline_dir.mkdir(parents=True, exist_ok=True)
            stored.write_text("\n".join(current) + "\n")
            print(f"{stored}: {len(current) - 1} entries")
        elif not stored.exists():
            print(f"note: {name} has no ABI baseline ({stored})")
        else:
            found, added = compare(name, stored.read_text().splitlines(), current)
            breaks += found
            print(f"{name}: {'ABI kept' if not found else 'ABI broken'}, {added} additions")
    for line in breaks:
        print(line, file=sys.stderr)
    return 1 if breaks else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
