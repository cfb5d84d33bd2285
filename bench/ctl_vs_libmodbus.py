#!/usr/bin/env python3
"""kt7604ctl against a small program on libmodbus (bench/libmodbus_peer.c), side by side in one
run, on kt7604-sim over a pseudo-terminal and over Modbus TCP. Both read the same registers,
the five measurements from register 0 (the simulated sensor refuses a read of 24 there, as the
sensor does):

  one-shot  kt7604ctl read against libmodbus_peer reading them once: the CPU (user +
            system, from wait4) of each process from start to exit, runs interleaved, medians;
  loop      kt7604ctl poll --interval 0 against libmodbus_peer reading N times back to back:
            exchanges per second (rounds interleaved, medians), and system calls per exchange
            (strace -c -f; the count of a run of 1 taken off, over N - 1).

kt7604ctl claims the line with a lock file in /run/lock, made and removed at each start. Debian
keeps /run/lock on a tmpfs; on a machine that keeps it on its disk (a container) the benchmark
points kt7604ctl at a directory on /dev/shm instead (KT7604_LOCK_DIR), as users have it.

With --old-ctl PATH a second kt7604ctl (an earlier build) runs beside the first in every row.
Each program runs from a copy in a directory of the run's own, as a package installs it: the
file a linker has just written costs each start more page faults than the same bytes written
out once, and no user runs that file.

  bench/ctl_vs_libmodbus.py BIN_DIR [--runs 40] [--exchanges 5000] [--rounds 3] [--old-ctl PATH]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def start_sim(sim, work, tcp):
    out = os.path.join(work, "sim-tcp.out" if tcp else "sim.out")
    args = [sim, "--listen", "tcp://127.0.0.1:0"] if tcp else [sim, "--link", os.path.join(work, "line")]
    proc = subprocess.Popen(args, stdout=open(out, "w"), stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(out) as f:
            first = f.readline().strip()
        if first:
            return proc, first
        time.sleep(0.02)
    proc.kill()
    sys.exit("kt7604-sim did not start")


def run(argv):
    """Runs argv with its output dropped; returns (status, cpu seconds, wall seconds)."""
    begin = time.monotonic()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - begin
    return os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime, wall


def syscalls(argv, work):
    out = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", out] + argv, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    with open(out) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "total":
                return int(fields[3])
    return 0


def file_system_of(path):
    """The type of the file system that holds path, from /proc/mounts."""
    best, kind = "", ""
    with open("/proc/mounts") as f:
        for line in f:
            point, fs = line.split()[1:3]
            if (path + "/").startswith(point.rstrip("/") + "/") and len(point) >= len(best):
                best, kind = point, fs
    return kind


def median_ms(values):
    return statistics.median(values) * 1e3


def main():
    p = argparse.ArgumentParser()
    p.add_argument("bin")
    p.add_argument("--runs", type=int, default=40)
    p.add_argument("--exchanges", type=int, default=5000)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--old-ctl")
    a = p.parse_args()
    ctl = os.path.join(a.bin, "kt7604ctl")
    peer = os.path.join(a.bin, "libmodbus_peer")
    sim = os.path.join(a.bin, "kt7604-sim")
    ctls = [("kt7604ctl", ctl)] + ([("kt7604ctl (old)", a.old_ctl)] if a.old_ctl else [])
    print(time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "load average",
          " ".join(f"{x:.1f}" for x in os.getloadavg()))
    lock_dir = None
    lock_fs = file_system_of("/run/lock")
    if lock_fs != "tmpfs" and os.path.isdir("/dev/shm"):
        lock_dir = tempfile.mkdtemp(prefix="kt7604-bench-lock-", dir="/dev/shm")
        os.environ["KT7604_LOCK_DIR"] = lock_dir
        print(f"/run/lock is on {lock_fs}, not a tmpfs as on Debian: "
              f"kt7604ctl claims lines in {lock_dir}")
    with tempfile.TemporaryDirectory() as work:
        def install(path, place):
            os.makedirs(os.path.join(work, place))
            copy = os.path.join(work, place, os.path.basename(path))
            shutil.copy2(path, copy)
            return copy

        ctls = [(name, install(path, f"bin{i}")) for i, (name, path) in enumerate(ctls)]
        peer = install(peer, "bin-peer")
        sims = [start_sim(sim, work, False), start_sim(sim, work, True)]
        try:
            line = os.path.join(work, "line")
            address = sims[1][1]
            host, port = address[len("tcp://"):].rsplit(":", 1)
            for way, port_text, peer_args in (
                    ("pseudo-terminal", line, ["rtu", line, "9600"]),
                    ("Modbus TCP", address, ["tcp", host, port])):
                # One-shot: interleaved, after a few of each to warm the caches.
                cpu = {name: [] for name, _ in ctls + [("libmodbus", peer)]}
                wall = {name: [] for name in cpu}
                for i in range(a.runs + 5):
                    for name, argv in [(n, [c, "-p", port_text, "read"]) for n, c in ctls] + [
                            ("libmodbus", [peer] + peer_args + ["1", "5"])]:
                        status, c, w = run(argv)
                        if status != 0:
                            sys.exit(f"{name} failed ({status}): {' '.join(argv)}")
                        if i >= 5:
                            cpu[name].append(c)
                            wall[name].append(w)
                base = median_ms(cpu["libmodbus"])
                print(f"\none-shot read over the {way}, {a.runs} runs each, interleaved "
                      f"(median CPU, median wall):")
                for name in cpu:
                    print(f"  {name:16} {median_ms(cpu[name]):6.2f} ms CPU ({median_ms(cpu[name]) / base:.2f}x "
                          f"libmodbus)  {median_ms(wall[name]):6.2f} ms wall")

                # The loop: rounds interleaved; the rate from the whole run of N exchanges.
                n = a.exchanges
                rates = {name: [] for name in cpu}
                for _ in range(a.rounds):
                    for name, argv in [(nm, [c, "-p", port_text, "-r", "0", "poll", "-i", "0",
                                             "-n", str(n)]) for nm, c in ctls] + [
                            ("libmodbus", [peer] + peer_args + [str(n), "5"])]:
                        status, _, w = run(argv)
                        if status != 0:
                            sys.exit(f"{name} failed ({status}): {' '.join(argv)}")
                        rates[name].append(n / w)
                calls = {}
                for name, argv in [(nm, [c, "-p", port_text, "-r", "0", "poll", "-i", "0", "-n"])
                                   for nm, c in ctls] + [("libmodbus", [peer] + peer_args)]:
                    tail = ["5"] if name == "libmodbus" else []
                    many = syscalls(argv + [str(n)] + tail, work)
                    one = syscalls(argv + ["1"] + tail, work)
                    calls[name] = (many - one) / (n - 1)
                base = statistics.median(rates["libmodbus"])
                print(f"back-to-back exchanges over the {way}, {n} a run, {a.rounds} rounds "
                      f"interleaved (median rate; system calls an exchange):")
                for name in rates:
                    r = statistics.median(rates[name])
                    print(f"  {name:16} {r:8.0f}/s ({r / base:.2f}x libmodbus; rounds "
                          f"{', '.join(f'{x:.0f}' for x in rates[name])})  {calls[name]:.2f} calls")
        finally:
            for proc, _ in sims:
                proc.terminate()
                proc.wait()
            if lock_dir:
                shutil.rmtree(lock_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
