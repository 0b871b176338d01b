#!/usr/bin/env python3
"""Holds the host's ports 10001 and 10002 with listeners of its own, then runs a test of the
fixed ports through private_network.py without a namespace (ZI_PRIVATE_NETWORK=off): the run
must end at once, unsuccessfully, and name the listeners' process (or, for a port another
process held already, some process).

Usage: taken_host_ports.py PRIVATE_NETWORK_COMMAND... -- TEST_COMMAND...
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from private_network import HOLDER  # noqa: E402


def main():
    split = sys.argv.index("--")
    command = sys.argv[1:split] + ["--"] + sys.argv[split + 1:]
    listeners = subprocess.Popen([sys.executable, "-c", HOLDER, "10001", "10002"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        ready = listeners.stdout.readline().split()
        if ready[:1] != ["ready"]:
            print("FAILED: the listeners did not start")
            return 1
        ours = {int(port) for port in ready[1:]}
        start = time.monotonic()
        run = subprocess.run(command, env=dict(os.environ, ZI_PRIVATE_NETWORK="off"),
                             capture_output=True, text=True, timeout=60, check=False)
        elapsed = time.monotonic() - start
    finally:
        listeners.stdin.close()
        listeners.wait()
    print(run.stdout + run.stderr)
    failures = []
    if run.returncode == 0:
        failures.append("the test ran although its ports were taken")
    if elapsed > 10:
        failures.append(f"the failure took {elapsed:.1f} s instead of coming at once")
    for port in (10001, 10002):
        expected = f"port {port} is in use by "
        line = next((l for l in run.stderr.splitlines() if expected in l), "")
        holder = line.split(expected, 1)[-1].split(";")[0]
        if port in ours and f"(pid {listeners.pid})" not in holder:
            failures.append(f"the message does not name pid {listeners.pid} for port {port}")
        elif not line:
            failures.append(f"the message does not name the holder of port {port}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
