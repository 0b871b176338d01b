#!/usr/bin/env python3
"""Checks that an installed library exports only what its installed headers declare.

Usage: check-exported-symbols.py INCLUDE_DIR LIBRARY...

Every dynamic symbol a library lib<name>.so defines is demangled (nm -DC --defined-only) and
reduced to its scopes and name: "Foo::Bar::baz(int) const" to Foo, Bar and baz. Each of them must
appear as a word in one of the library's own headers, INCLUDE_DIR/<name>/, or the symbol is an
export of something a host cannot see: an internal class, a helper that lost its static, a
d-pointer's private class. Left out are
what the compiler and the libraries below make on their own: instantiations of the standard
library's and Qt's templates, the members moc writes (staticMetaObject, qt_metacall, ...) and the
linker's own symbols. A vtable or typeinfo counts as its class. Prints each offending symbol with
its library and exits 1 if there is one.
"""
import pathlib
import re
import subprocess
import sys

LINKER_SYMBOLS = {"_edata", "_end", "__bss_start", "_init", "_fini"}
# Whatever the compiler or moc names after a class or function: the class or function counts.
SYMBOL_PREFIXES = (
    "vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "construction vtable for ",
    "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ",
    "guard variable for ", "TLS init function for ", "TLS wrapper function for ",
)
MOC_MEMBERS = {"staticMetaObject", "metaObject", "qt_metacast", "qt_metacall",
               "qt_static_metacall", "qt_check_for_QGADGET_macro"}
OUTSIDE_SCOPES = {"std", "__gnu_cxx", "__cxxabiv1", "QtPrivate", "QtMetaTypePrivate",
                  "QtMocHelpers", "QtGlobalStatic", "QHashPrivate", "QtSharedPointer"}
QT_NAME = re.compile(r"^[Qq][A-Za-z_]\w*$")
WORD = re.compile(r"[A-Za-z_]\w*")


def header_words(include_dir):
    words = set()
    for header in include_dir.rglob("*"):
        if header.is_file():
            words.update(WORD.findall(header.read_text(errors="replace")))
    return words


def strip_prefixes(symbol):
    changed = True
    while changed:
        changed = False
        for prefix in SYMBOL_PREFIXES:
            if symbol.startswith(prefix):
                symbol = symbol[len(prefix):]
                changed = True
    # "construction vtable for Base-in-Derived": both classes are the host's to see.
    return symbol.split("-in-")[0]


def operator_end(name, start):
    """Index just past an operator's name starting at 'operator' (its parameters follow)."""
    end = start + len("operator")
    if name.startswith("()", end):
        return end + 2
    while end < len(name) and name[end] != "(":
        end += 1
    return end


def matching_parenthesis(name, start):
    """Index just past the parenthesis that closes the one at start."""
    depth = 0
    for index in range(start, len(name)):
        depth += {"(": 1, ")": -1}.get(name[index], 0)
        if depth == 0:
            return index + 1
    return len(name)


def scopes(name):
    """Splits a demangled name at the top-level '::' and stops at its parameter list."""
    parts, current, depth, i = [], "", 0, 0
    while i < len(name):
        if depth == 0 and name.startswith("(anonymous namespace)", i):
            current += "(anonymous namespace)"
            i += len("(anonymous namespace)")
            continue
        at_word_start = i == 0 or not (name[i - 1].isalnum() or name[i - 1] == "_")
        if depth == 0 and at_word_start and name.startswith("operator", i):
            end = operator_end(name, i)
            current += name[i:end]
            i = end
            continue
        c = name[i]
        if c == "(" and depth == 0 and current.endswith("decltype"):
            # A deduced return type, "decltype(auto) ...": the name follows.
            end = matching_parenthesis(name, i)
            current += name[i:end]
            i = end
            continue
        if c == "(" and depth == 0:
            break
        if c == " " and depth == 0:
            # What came so far was the return type of a template function's instantiation.
            parts, current, i = [], "", i + 1
            continue
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(current)
            current, i = "", i + 2
            continue
        current += c
        i += 1
    parts.append(current)
    return [part.strip() for part in parts if part.strip()]


def base_name(part):
    return part.split("<", 1)[0].lstrip("~").rstrip("*& ").strip()


def is_outside_instantiation(parts):
    if base_name(parts[0]) in OUTSIDE_SCOPES:
        return True
    templates = [part for part in parts if "<" in part and not part.startswith("operator")]
    if templates and QT_NAME.match(base_name(parts[0])):
        return True
    return any(QT_NAME.match(base_name(part)) for part in templates)


def unseen_names(symbol, words):
    """The names of a symbol that no installed header mentions ([] if it is fine)."""
    parts = scopes(strip_prefixes(symbol))
    if not parts or is_outside_instantiation(parts):
        return []
    # A lambda or local object is part of the function that holds it.
    for index, part in enumerate(parts):
        if part.startswith("{"):
            parts = parts[:index]
            break
    unseen = []
    for index, part in enumerate(parts):
        if part.startswith("operator"):
            continue
        name = base_name(part)
        if index == len(parts) - 1 and index > 0 and name in MOC_MEMBERS:
            continue
        if name not in words:
            unseen.append(name)
    return unseen


def defined_symbols(library):
    output = subprocess.run(["nm", "-DC", "--defined-only", library], check=True,
                            capture_output=True, text=True).stdout
    for line in output.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[2] not in LINKER_SYMBOLS:
            yield fields[2]


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    failures = 0
    for library in argv[2:]:
        name = re.sub(r"^lib|\.so.*$", "", pathlib.Path(library).name)
        words = header_words(pathlib.Path(argv[1]) / name)
        for symbol in defined_symbols(library):
            unseen = unseen_names(symbol, words)
            if unseen:
                failures += 1
                print(f"{pathlib.Path(library).name}: {symbol}  (not in the installed headers: "
                      f"{', '.join(unseen)})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
