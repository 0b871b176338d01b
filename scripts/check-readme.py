#!/usr/bin/env python3
"""Runs the README's commands and compiles its code, so that what a new user copies works.

Taken from README.md: every indented code block (shell commands, or CMake code), every fenced
C++ block, and every inline code span that starts like a command (scripts/..., cmake, ctest,
python3, xvfb-run, ...). Each command is run once, from the top of the repository:
  - as it stands, when it has no placeholder;
  - in the concrete form CONCRETE gives, for one with a placeholder (<pid>, NAME, PREFIX) or one
    that would write outside a scratch folder (/opt/zimqt becomes a scratch prefix, and so on);
  - programs with a window are started under Xvfb (an offscreen platform would hide a missing
    display connection) and pass once the program has run for a while;
  - the few that COVERED names are run elsewhere (by CI itself, or by another stage of
    scripts/test.sh), and one that must not run here is in NOT_RUN with the reason.
A command the tables do not know and that has a placeholder fails the check: give it a concrete
form. C++ blocks are compiled and linked against the suite installed from build/release, inside
a small host class (they use `this`, and some use a variable named in GIVEN), with warnings as
errors except for unused names (a fragment makes what its reader goes on to use).

The builds scripts/test.sh makes (build/asan, build/release, build/bench) must exist.
Usage: scripts/check-readme.py [README]
"""

import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
COMMAND_START = re.compile(
    r"^(sudo |scripts/|cmake |ctest |python3 |xvfb-run |ss |kill |c\+\+ |pkg-config |valgrind "
    r"|build/|platform/|export |[A-Z][A-Z0-9_]*=\S* +\S)")
PLACEHOLDER = re.compile(r"<[a-z-]+>|\bNAME\b|\bPREFIX\b|\bDIR\b|\[[^\]]*\]|\.\.\.")

# Programs with a window, and what runs them: they pass once that process has run this long.
WINDOW_SECONDS = 4
WINDOWS = {
    "scripts/run.sh": "zidumper",
    "scripts/run.sh velmont": "velmont",
    "scripts/run.sh zi_connection_editor": "zi_connection_editor",
    "scripts/run.sh sql_master_detail": "sql_master_detail",
    "scripts/run.sh sql_master_detail items.conf": "sql_master_detail",
    "xvfb-run -a scripts/run.sh": "zidumper",
    "QT_PLUGIN_PATH=$PWD/build/release/qtplugins /usr/lib/qt6/bin/designer": "designer",
}

# Console programs that run until they are ended, and their process.
CONSOLE = {
    # In a network namespace of its own, so that the host's ports 10001 and 10002 do not matter.
    "scripts/run.sh ethserver": "ethserver",
}

CONCRETE = {
    "cmake --install build/release --prefix PREFIX":
        "cmake --install build/release --prefix $PREFIX >/dev/null",
    "cmake --install build/release --prefix /opt/zimqt":
        "cmake --install build/release --prefix $PREFIX >/dev/null",
    "kill -USR1 <pid>":
        "QT_QPA_PLATFORM=offscreen build/release/ziqt_tools/zidumper/zidumper & pid=$!;"
        " sleep 2; kill -USR1 $pid; sleep 2; kill $pid;"
        " test -s \"$HOME/_ZIM_DUMP_$pid\" && rm \"$HOME/_ZIM_DUMP_$pid\"",
    "python3 scripts/scene3ds.py demo out.3DS": "python3 scripts/scene3ds.py demo $SCRATCH/out.3DS",
    "sudo scripts/deps.sh": "scripts/deps.sh",
    # In a network namespace, as ethserver's window needs its ports.
    "scripts/screenshots.sh [PREFIX]":
        "python3 ethserver/tests/private_network.py --ports 10001,10002 --"
        " env ZI_SCREENSHOTS_DIR=$SCRATCH/screenshots scripts/screenshots.sh $PREFIX"
        " && test $(ls $SCRATCH/screenshots/*.png | wc -l) -eq 5",
    "pkg-config zimqt-<library>":
        "export PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig; ls $PREFIX/lib/pkgconfig/zimqt-*.pc"
        " | wc -l | grep -qx 8; for pc in $PREFIX/lib/pkgconfig/zimqt-*.pc;"
        " do pkg-config --exists $(basename $pc .pc); done",
}

COVERED = {
    "scripts/test.sh": "CI (.ci/run)",
    "scripts/test.sh -v": "scripts/test.sh without -v, which CI runs",
    "scripts/run.sh NAME": "scripts/run.sh with each program of the table",
    "ctest --test-dir build/asan -R scenor": "the stage \"tests: GCC, ASan and UBSan\"",
    "ctest --test-dir build/asan -L ethserver": "the stage \"tests: GCC, ASan and UBSan\"",
    "ctest --test-dir build/asan -L jov_sql_table": "the stage \"tests: GCC, ASan and UBSan\"",
    "scripts/check-readme.py": "scripts/test.sh: this check",
    "scripts/check-install.sh": "scripts/test.sh's stage \"install check\"",
    "scripts/check-packages.sh": "scripts/test.sh's stage \"Debian packages\"",
    "scripts/fuzz.sh": "scripts/test.sh's stage \"fuzz targets\"",
    "scripts/mariadb-test-server.sh": "scripts/test.sh's stage \"database servers\"",
}

NOT_RUN = {
    "scripts/check-abi.py PREFIX MANIFEST packaging/abi --update":
        "it writes the stored ABI baseline anew, a release's step made on purpose",
    "platform/scenor/tests/update_references.sh build/asan":
        "it writes the scene tests' reference pictures anew, a change made on purpose",
    "ZI_BENCH_ROWS=100000 valgrind --tool=callgrind --toggle-collect='*timedOpenWidget*'"
    " build/bench/bench/sql_table/bench_sql_table":
        "a profiling recipe: valgrind is not among the test packages, and it runs for minutes",
}

# Variables a C++ block uses without making them, by the header it includes.
GIVEN = {
    "ziqt_utils/ziqt_connection_edit.h": "QByteArray storedBlob; void run(const QString&) { }",
    "jov_sql_table/sql_record_widget.h": "SQLRecordWidget* form = nullptr; QSqlRecord record;",
}
HOST_INCLUDES = ["QDebug", "QSqlDatabase", "QSqlRecord", "QWidget", "memory"]


def code_blocks(text):
    """(kind, first line number, text) of every indented or fenced block."""
    lines = text.split("\n")
    blocks, i = [], 0
    while i < len(lines):
        fence = re.match(r"^```(\w*)", lines[i])
        if fence:
            end = next(j for j in range(i + 1, len(lines)) if lines[j].startswith("```"))
            blocks.append((fence.group(1) or "text", i + 1, "\n".join(lines[i + 1:end])))
            i = end + 1
        elif lines[i].startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            body = "\n".join(line[4:] for line in lines[i:end]).strip("\n")
            kind = "cmake" if re.match(r"^\w+\(", body) else "shell"
            blocks.append((kind, i + 1, body))
            i = end
        else:
            i += 1
    return blocks


def inline_commands(text):
    """(line number, command) of the inline code spans outside blocks that start like one.

    A span is looked for in its paragraph, so that one broken over two lines is found whole; a
    span that only names a folder or a file that is not a program is no command.
    """
    found, paragraph, start, in_fence = [], [], 0, False

    def flush():
        for span in re.findall(r"`([^`]+)`", " ".join(paragraph)):
            span = " ".join(span.split())
            first = span.split()[0]
            is_folder = "/" in first and (first.endswith("/") or (TOP / first).is_dir())
            if not COMMAND_START.match(span) or is_folder:
                continue
            # A file named, not a program run (what is under build/ may not be built yet).
            if " " not in span and (first.startswith("build/") or (
                    (TOP / first).exists() and not os.access(TOP / first, os.X_OK))):
                continue
            found.append((start, span))
        paragraph.clear()

    for number, line in enumerate(text.split("\n"), 1):
        if line.startswith("```"):
            in_fence = not in_fence
            flush()
        elif in_fence or line.startswith("    ") or not line.strip():
            flush()
        else:
            if not paragraph:
                start = number
            paragraph.append(line.strip())
    flush()
    return found


class Checker:
    def __init__(self, scratch):
        self.scratch = Path(scratch)
        self.prefix = self.scratch / "prefix"
        self.home = self.scratch / "home"
        self.home.mkdir()
        self.env = dict(os.environ, SCRATCH=str(self.scratch), PREFIX=str(self.prefix),
                        PWD=str(TOP), XDG_DATA_HOME=str(self.home / "data"),
                        LIBGL_ALWAYS_SOFTWARE="1")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.counts = {"run": 0, "passed": 0, "failed": 0, "skipped": 0}
        self.done = set()
        self.files = set()

    def report(self, ok, detail="", *, what):
        self.counts["run"] += 1
        self.counts["passed" if ok else "failed"] += 1
        print(f"{'ok    ' if ok else 'FAILED'} {what}")
        if not ok and detail:
            print("\n".join("    | " + line for line in detail.rstrip().split("\n")[-40:]))

    def shell(self, script, timeout=1800, env=None):
        run = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=TOP,
                             env=env or self.env, capture_output=True, text=True,
                             timeout=timeout, check=False)
        return run.returncode == 0, run.stdout + run.stderr

    def runs_for_a_while(self, command, process, in_x=True):
        """Starts COMMAND in a session of its own; true once PROCESS has run for a while."""
        if in_x:
            command = f'xvfb-run -a -s "-screen 0 1280x1024x24" bash -c {shlex.quote(command)}'
        else:
            command = (f"python3 ethserver/tests/private_network.py --ports 10001,10002 --"
                       f" bash -c {shlex.quote(command + ' </dev/null')}")
        log = self.scratch / "window.log"
        with open(log, "w") as out:
            child = subprocess.Popen(command, shell=True, cwd=TOP, env=self.env, stdout=out,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        seen, deadline, ok = None, time.monotonic() + 900, False
        while time.monotonic() < deadline and child.poll() is None:
            running = subprocess.run(["pgrep", "-s", str(child.pid), "-x", process[:15]],
                                     capture_output=True, check=False).returncode == 0
            seen = (seen or time.monotonic()) if running else None
            if seen and time.monotonic() - seen >= WINDOW_SECONDS:
                ok = True
                break
            time.sleep(0.2)
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGTERM)
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        return ok, log.read_text(errors="replace")

    def command(self, number, command):
        command = " ".join(re.split(r"\s#\s", command, 1)[0].split())
        if command in self.done:
            return
        self.done.add(command)
        what = f"line {number}: {command}"
        if command in COVERED:
            print(f"ok     {what} (run by {COVERED[command]})")
            return
        if command in NOT_RUN:
            self.counts["skipped"] += 1
            print(f"skip   {what} ({NOT_RUN[command]})")
            return
        if command in WINDOWS:
            # A file the README showed is in the scratch folder.
            started = " ".join(f"$SCRATCH/{word}" if word in self.files else word
                               for word in command.split())
            self.report(*self.runs_for_a_while(started, WINDOWS[command]), what=what)
            return
        if command in CONSOLE:
            self.report(*self.runs_for_a_while(command, CONSOLE[command], in_x=False), what=what)
            return
        concrete = CONCRETE.get(command)
        if concrete is None and PLACEHOLDER.search(command):
            self.report(False, "it has a placeholder: give check-readme.py a concrete form",
                        what=what)
            return
        env = dict(self.env, HOME=str(self.home)) if command.startswith("kill") else None
        ok, output = self.shell(concrete or command, env=env)
        self.report(ok, output, what=what)

    def shell_block(self, number, body):
        lines = [line for line in body.split("\n") if line.strip() and line.strip() != "..."]
        # A block that opens with "# <file name>" shows a file's contents: it is written to the
        # scratch folder, where the commands that name it find it.
        named = re.match(r"^# (\S+\.(?:conf|cfg|ini|zicn))$", lines[0]) if lines else None
        if named:
            (self.scratch / named.group(1)).write_text("\n".join(lines[1:]) + "\n")
            self.files.add(named.group(1))
            print(f"ok     line {number}: the file {named.group(1)}, written for the commands")
            return
        # One command a line, except where a line goes on (a trailing backslash) or the block
        # works together (exports, sourced files): then the block is one script.
        if any(line.rstrip().endswith("\\") or re.match(r"^(export|source) |.*&& source ", line)
               for line in lines):
            script = "\n".join(lines)
            for placeholder, concrete in (("/opt/zimqt", "$PREFIX"), ("build/mariadb",
                                                                      "$SCRATCH/mariadb")):
                script = script.replace(placeholder, concrete)
            if "main.cpp" in script:
                script = f"cd $SCRATCH && cp {shlex.quote(str(self.scratch / 'zim.cpp'))}" \
                         f" main.cpp\n{script}\n./a.out"
            self.report(*self.shell(script), what=f"line {number}: block of {len(lines)} lines")
            return
        for offset, line in enumerate(lines):
            self.command(number + offset, line)

    def cmake_block(self, number, body):
        project = self.scratch / f"cmake-{number}"
        project.mkdir()
        (project / "main.cpp").write_text("int main() { return 0; }\n")
        (project / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.16)\nproject(readme CXX)\n"
            "add_executable(myapp main.cpp)\n" + body + "\n")
        ok, output = self.shell(
            f"cmake -S {project} -B {project}/build -G Ninja -DCMAKE_PREFIX_PATH=$PREFIX"
            f" && cmake --build {project}/build && {project}/build/myapp")
        self.report(ok, output, what=f"line {number}: CMake code, configured and built")

    def cpp_block(self, number, body):
        includes = [line for line in body.split("\n") if line.startswith("#include")]
        code = "\n".join(line for line in body.split("\n") if not line.startswith("#include"))
        given = "\n    ".join(v for k, v in GIVEN.items() if any(k in i for i in includes))
        source = "\n".join(includes + [f"#include <{h}>" for h in HOST_INCLUDES]) + f"""

class Host : public QWidget {{
public:
    void snippet();
    {given}
}};

void Host::snippet()
{{
{code}
}}

int main() {{ return 0; }}
"""
        path = self.scratch / f"snippet-{number}.cpp"
        path.write_text(source)
        if "zim/" in includes[0]:
            (self.scratch / "zim.cpp").write_text(source)
        ok, output = self.shell(
            f"c++ -std=c++17 -fPIC -Wall -Wextra -Werror -Wno-unused {path} -o {path}.out"
            f" $(PKG_CONFIG_PATH=$PREFIX/lib/pkgconfig pkg-config --cflags --libs zimqt)"
            f" -Wl,-rpath,$PREFIX/lib")
        self.report(ok, output, what=f"line {number}: C++ code of {includes[0][9:]}, compiled"
                    " and linked")


def main():
    readme = Path(sys.argv[1] if len(sys.argv) > 1 else TOP / "README.md")
    text = readme.read_text()
    with tempfile.TemporaryDirectory(prefix="check-readme-") as scratch:
        checker = Checker(scratch)
        # The install first: the CMake, pkg-config and C++ code below use it.
        checker.command(0, "cmake --install build/release --prefix /opt/zimqt")
        blocks = code_blocks(text)
        for kind, number, body in blocks:
            if kind == "cpp":
                checker.cpp_block(number, body)
        for kind, number, body in blocks:
            if kind == "shell":
                checker.shell_block(number, body)
            elif kind == "cmake":
                checker.cmake_block(number, body)
        for number, command in inline_commands(text):
            checker.command(number, command)
        # A block that failed before its own stop would leave its server running.
        if (Path(scratch) / "mariadb" / "mysqld.pid").exists():
            checker.shell("scripts/mariadb-test-server.sh stop $SCRATCH/mariadb")
    c = checker.counts
    counts_file = os.environ.get("ZI_STAGE_COUNTS")
    if counts_file:
        Path(counts_file).write_text(f"{c['run']} {c['passed']} {c['failed']} {c['skipped']}\n")
    print(f"\nreadme: {c['passed']} passed, {c['failed']} failed, {c['skipped']} skipped")
    return 1 if c["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
