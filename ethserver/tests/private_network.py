#!/usr/bin/env python3
"""Runs a test that needs fixed TCP ports in a network namespace of its own.

Inside it the ports are free whatever the host runs, and the test takes none of the host's. The
namespace is made with unshare(1): --net as root, --user --map-root-user --net otherwise; its
loopback interface is brought up with ip(8).

With --hold-host-ports the same ports are held on the host meanwhile by a listener of this
script's own, outside the namespace, so that every run in a namespace shows that the test does
not depend on them.

Where no namespace can be made (or ZI_PRIVATE_NETWORK=off), the test runs on the host's ports:
then they are checked first, and a taken port fails the run at once, naming the process that
holds it, instead of letting the test wait for a server that cannot listen.

Usage: private_network.py --ports 10001,10002 [--hold-host-ports] -- COMMAND [ARG...]
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys

LISTEN_STATE = "0A"


def namespace_prefix():
    unshare = shutil.which("unshare")
    ip = shutil.which("ip") or next(
        (p for p in ("/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip") if os.access(p, os.X_OK)), None)
    if not unshare or not ip:
        return None, "unshare(1) or ip(8) is not installed (util-linux, iproute2)"
    options = ["--net"] if os.geteuid() == 0 else ["--user", "--map-root-user", "--net"]
    prefix = [unshare, *options, "--", "sh", "-c", f'"{ip}" link set lo up && exec "$@"', "sh"]
    probe = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True, check=False)
    if probe.returncode != 0:
        return None, probe.stderr.strip() or f"unshare {' '.join(options)} failed"
    return prefix, None


def listening_inodes(port):
    """The socket inodes of the host's TCP listeners on the port, on any address."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                next(f)
                for line in f:
                    fields = line.split()
                    local, state, inode = fields[1], fields[3], fields[9]
                    if state == LISTEN_STATE and int(local.rsplit(":", 1)[1], 16) == port:
                        inodes.add(inode)
        except OSError:
            continue
    return inodes


def holders(inodes):
    """(pid, command name) of the processes this user may look at that hold one of the inodes."""
    wanted = {f"socket:[{inode}]" for inode in inodes}
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
            if any(os.readlink(f"/proc/{pid}/fd/{fd}") in wanted for fd in fds):
                with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
                    found.append((int(pid), f.read().strip()))
        except OSError:
            continue
    return found


def port_accepts(port):
    with socket.socket() as probe:
        probe.settimeout(2)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def describe_taken(port):
    """None for a free port, else a sentence naming what holds it."""
    inodes = listening_inodes(port)
    if not inodes and not port_accepts(port):
        return None
    names = ", ".join(f"{name} (pid {pid})" for pid, name in holders(inodes))
    return (f"port {port} is in use by {names}" if names
            else f"port {port} is in use by a process of another user (root's `ss -ltnp` names it)")


HOLDER = """
import socket, sys
listeners = []
for port in map(int, sys.argv[1:]):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("0.0.0.0", port))
        s.listen(16)
        listeners.append(s)
    except OSError:
        s.close()  # someone else holds it already: just as good
print("ready", *[s.getsockname()[1] for s in listeners], flush=True)
sys.stdin.read()  # until the last holder of the pipe's other end has gone
"""


def hold_host_ports(ports):
    """Starts the listener process; it lives as long as the test that inherits its pipe."""
    read_end, write_end = os.pipe()
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, *map(str, ports)], stdin=read_end,
                              stdout=subprocess.PIPE, text=True)
    os.close(read_end)
    if holder.stdout.readline().split()[:1] != ["ready"]:
        sys.exit("private_network: the listener on the host's ports did not start")
    os.set_inheritable(write_end, True)
    taken = [describe_taken(port) for port in ports]
    if None in taken:
        sys.exit("private_network: the host's ports are not all held: " + repr(taken))
    return holder.pid


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ports", required=True)
    parser.add_argument("--hold-host-ports", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    ports = [int(p) for p in args.ports.split(",")]
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    prefix, reason = (None, "ZI_PRIVATE_NETWORK=off")
    if os.environ.get("ZI_PRIVATE_NETWORK") != "off":
        prefix, reason = namespace_prefix()
    if args.hold_host_ports and prefix:
        pid = hold_host_ports(ports)
        print(f"private_network: ports {args.ports} held on the host by pid {pid}", flush=True)
    if prefix:
        print("private_network: the test runs in a network namespace of its own", flush=True)
        command = prefix + command
    else:
        print(f"private_network: no network namespace ({reason}): the host's ports are used",
              flush=True)
        taken = list(filter(None, map(describe_taken, ports)))
        if taken:
            print("private_network: " + "; ".join(taken) + " (stop what holds them, or run"
                  " the test where a network namespace can be made)", file=sys.stderr, flush=True)
            return 1
    os.execvp(command[0], command)
    return 127


if __name__ == "__main__":
    sys.exit(main())
