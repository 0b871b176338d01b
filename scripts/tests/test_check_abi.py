#!/usr/bin/env python3
"""The ABI check's comparison of a library's ABI with its stored baseline."""
import contextlib
import importlib.util
import io
import pathlib
import unittest

_path = pathlib.Path(__file__).resolve().parent.parent / "check-abi.py"
_spec = importlib.util.spec_from_file_location("check_abi", _path)
abi = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(abi)

BASELINE = ["soname libfoo.so.1", "class Foo 48 8", "symbol _ZN3Foo3barEv",
            "object _ZTV3Foo 120"]


class Compare(unittest.TestCase):
    def test_additions_keep_the_abi(self):
        current = BASELINE + ["class Bar 16 8", "symbol _ZN3Foo3bazEv"]
        self.assertEqual(abi.compare("foo", BASELINE, current), ([], 2))

    def test_lost_symbols_and_changed_sizes_break_it(self):
        current = ["soname libfoo.so.1", "class Foo 56 8", "object _ZTV3Foo 128"]
        breaks, _ = abi.compare("foo", BASELINE, current)
        self.assertEqual(breaks, ["foo: class Foo changed from 48 8 to 56 8",
                                  "foo: symbol _ZN3Foo3barEv is gone",
                                  "foo: object _ZTV3Foo changed from 120 to 128"])

    def test_a_new_soname_leaves_the_baseline_behind(self):
        current = ["soname libfoo.so.2", "class Foo 56 8"]
        with contextlib.redirect_stdout(io.StringIO()) as out:
            self.assertEqual(abi.compare("foo", BASELINE, current), ([], 0))
        self.assertIn("new SONAME", out.getvalue())


if __name__ == "__main__":
    unittest.main()
