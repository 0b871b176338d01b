#!/usr/bin/env python3
"""What the README check takes from a README, and how it judges a command."""
import contextlib
import importlib.util
import io
import pathlib
import tempfile
import unittest

_path = pathlib.Path(__file__).resolve().parent.parent / "check-readme.py"
_spec = importlib.util.spec_from_file_location("check_readme", _path)
readme = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(readme)

TEXT = """# Title

Run `scripts/run.sh ethserver` or `cmake --install build/release
--prefix PREFIX`; logs go to `build/test-logs/`, the writer is `scripts/scene3ds.py`, and
`QT_QPA_PLATFORM=offscreen` is a setting. See `cmake/` and `zim/ziconnection.h`.

1. a list item that goes on
   with three spaces, no block

    ctest --test-dir build/asan -N    # list them
    scripts/test.sh

Then, in CMake:

    find_package(ZimQt 1.0 REQUIRED)

```cpp
#include <zim/zistring.h>
ZiString s;
```

```text
An indented line in a fence is no block, a span in it no command:
    scripts/not-a-block.sh `scripts/fuzz.sh`
```
"""


class Extraction(unittest.TestCase):
    def test_blocks_are_told_apart_by_kind(self):
        blocks = readme.code_blocks(TEXT)
        self.assertEqual([(kind, line) for kind, line, _ in blocks],
                         [("shell", 10), ("cmake", 15), ("cpp", 17), ("text", 22)])
        self.assertEqual(blocks[0][2],
                         "ctest --test-dir build/asan -N    # list them\nscripts/test.sh")
        self.assertEqual(blocks[2][2], "#include <zim/zistring.h>\nZiString s;")

    def test_inline_commands_are_whole_and_only_commands(self):
        # Folders, files that are no programs, settings and header names are no commands; a
        # span broken over two lines of text is one command.
        self.assertEqual(readme.inline_commands(TEXT),
                         [(3, "scripts/run.sh ethserver"),
                          (3, "cmake --install build/release --prefix PREFIX")])


class Judging(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.checker = readme.Checker(scratch.name)

    def judge(self, command):
        with contextlib.redirect_stdout(io.StringIO()) as out:
            self.checker.command(1, command)
        return out.getvalue(), dict(self.checker.counts)

    def test_commands_pass_and_fail_by_their_exit_status(self):
        cases = [("true", "ok    ", 1, 0), ("false", "FAILED", 0, 1),
                 ("ls /no/such/folder", "FAILED", 0, 1)]
        for command, start, passed, failed in cases:
            with self.subTest(command=command):
                self.fresh()
                out, counts = self.judge(command)
                self.assertTrue(out.startswith(start), out)
                self.assertEqual((counts["passed"], counts["failed"]), (passed, failed))

    def test_a_placeholder_without_a_concrete_form_fails(self):
        for command in ("scripts/run.sh --option <value>", "ls DIR", "ls [PATH]"):
            with self.subTest(command=command):
                self.fresh()
                out, counts = self.judge(command)
                self.assertIn("placeholder", out)
                self.assertEqual(counts["failed"], 1)

    def test_comments_are_dropped_and_a_command_runs_once(self):
        out, _ = self.judge("echo one    # a comment")
        self.assertIn("line 1: echo one\n", out)
        out, counts = self.judge("echo one")
        self.assertEqual((out, counts["run"]), ("", 1))

    def test_commands_run_elsewhere_or_not_at_all_are_not_run_here(self):
        out, counts = self.judge("scripts/test.sh")
        self.assertIn("run by CI", out)
        out, counts = self.judge("platform/scenor/tests/update_references.sh build/asan")
        self.assertTrue(out.startswith("skip"), out)
        self.assertEqual((counts["run"], counts["skipped"]), (0, 1))


if __name__ == "__main__":
    unittest.main()
