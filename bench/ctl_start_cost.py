#!/usr/bin/env python3
"""Where the CPU of a one-shot kt7604ctl read goes, beside the small program on libmodbus
(bench/libmodbus_peer.c) reading the same registers of the same kt7604-sim on a pseudo-terminal
(or over Modbus TCP with --tcp).

  CPU       the median of user + system time (wait4) over RUNS runs of each, interleaved;
  shares    perf record -e cpu-clock over a loop of RUNS runs of each: the samples of the
            kernel (exec, mappings, page faults, exit), of the loader (the processor's features,
            which a virtual machine answers slowly, and the mapping, relocation and binding of
            the libraries), and of the program with the C libraries;
  program   callgrind's instruction counts of one run, split by what main and the static
            initialisers call: the C++ runtime's start (iostreams, locale), the command line,
            the port's choice (comm.set, the program's folder), the line and the event loop up
            to the exchange, the exchange with its output, and the rest.

  bench/ctl_start_cost.py BIN_DIR [--runs 300] [--tcp]
"""
import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from ctl_vs_libmodbus import start_sim

FEATURES = re.compile(r"init_cpu_features|handle_amd|handle_intel|get_common_indices|"
                      r"update_active|get_extended_indices|intel_check_word|dl_init_cacheinfo")


def cpu(argv):
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                                       (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime


def floors(ctl, work):
    """kt7604ctl copied to a fresh file, and the three programs that do nothing."""
    copy = os.path.join(work, "kt7604ctl-copy")
    shutil.copyfile(ctl, copy)
    os.chmod(copy, 0o755)
    made = [("kt7604ctl copied", copy)]
    sources = [("empty C", "c", "int main(void) { return 0; }\n", ["cc", "-O2"]),
               ("empty C, libm loaded", "c", "int main(void) { return 0; }\n",
                ["cc", "-O2", "-Wl,--no-as-needed", "-lm"]),
               ("empty C++ with <iostream>", "cpp", "#include <iostream>\nint main() { return 0; }\n",
                ["c++", "-O2", "-static-libstdc++", "-static-libgcc"])]
    for i, (name, ext, text, compiler) in enumerate(sources):
        source = os.path.join(work, f"floor{i}.{ext}")
        with open(source, "w") as f:
            f.write(text)
        program = os.path.join(work, f"floor{i}")
        subprocess.run(compiler[:1] + [source, "-o", program] + compiler[1:], check=True)
        made.append((name, program))
    return made


def shares(argv, runs, work):
    """The shares of kernel, loader (features; the rest) and program in perf's samples."""
    data = os.path.join(work, "perf.data")
    loop = os.path.join(work, "loop.sh")
    with open(loop, "w") as f:
        f.write("#!/bin/sh\nfor i in $(seq %d); do \"$@\" >/dev/null 2>&1; done\n" % runs)
    os.chmod(loop, 0o755)
    subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "20000", "-o", data, loop]
                   + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,ip,sym,dso"],
                            capture_output=True, text=True, check=True).stdout
    comm = os.path.basename(argv[0])[:15]
    count = collections.Counter()
    for line in script.splitlines():
        fields = line.split()
        if not fields or fields[0] != comm:
            continue
        dso = fields[-1]
        if "kernel" in dso:
            count["kernel"] += 1
        elif "ld-linux" in dso:
            count["loader: processor features" if FEATURES.search(line) else
                  "loader: libraries"] += 1
        else:
            count["program and C libraries"] += 1
    total = sum(count.values())
    return {k: v / total for k, v in count.items()}


def program_parts(argv, work):
    """Instructions of one run by part, from callgrind's inclusive counts."""
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True, check=True).stdout
    inclusive = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)", line)
        if m:
            name = m.group(2)
            inclusive.setdefault(name, int(m.group(1).replace(",", "")))

    def first(pattern):
        for name, n in inclusive.items():
            if re.search(pattern, name):
                return n
        return 0

    total = first(r"PROGRAM TOTALS")
    loader = first(r"rtld\.c:_dl_start \[")
    parts = {
        "loader (instructions)": loader,
        "C++ runtime start (iostreams, locale)": first(r"ios_base::Init::Init\(\)"),
        "command line": first(r"ctl::ParseCommandLine"),
        "port choice (comm.set, program folder)": first(r"ctl::ChoosePort"),
        "loop, line and exchange with its output": first(r"RunLoop"),
    }
    if not parts["loop, line and exchange with its output"]:
        parts["loop, line and exchange with its output"] = first(r"EventLoop::Run\(\)")
    parts["the rest"] = total - sum(parts.values())
    return total, parts


def main():
    p = argparse.ArgumentParser()
    p.add_argument("bin")
    p.add_argument("--runs", type=int, default=300)
    p.add_argument("--tcp", action="store_true")
    p.add_argument("--floors", action="store_true")
    a = p.parse_args()
    ctl = os.path.join(a.bin, "kt7604ctl")
    peer = os.path.join(a.bin, "libmodbus_peer")
    print(time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "load average",
          " ".join(f"{x:.1f}" for x in os.getloadavg()))
    with tempfile.TemporaryDirectory() as work:
        sim, address = start_sim(os.path.join(a.bin, "kt7604-sim"), work, a.tcp)
        try:
            if a.tcp:
                host, port = address[len("tcp://"):].rsplit(":", 1)
                programs = [("kt7604ctl", [ctl, "-p", address, "read"]),
                            ("libmodbus", [peer, "tcp", host, port, "1", "5"])]
            else:
                line = os.path.join(work, "line")
                programs = [("kt7604ctl", [ctl, "-p", line, "read"]),
                            ("libmodbus", [peer, "rtu", line, "9600", "1", "5"])]
            extra = []
            if a.floors:
                for name, program in floors(ctl, work):
                    extra.append((name, [program] + programs[0][1][1:] if
                                  name == "kt7604ctl copied" else [program]))
            times = {name: [] for name, _ in programs + extra}
            for i in range(a.runs + 5):
                for name, argv in programs + extra:
                    t = cpu(argv)
                    if i >= 5:
                        times[name].append(t)
            for name, _ in extra:
                print(f"{name:28} {statistics.median(times[name]) * 1e3:.3f} ms CPU "
                      f"(median of {a.runs}, interleaved)")
            for name, argv in programs:
                median = statistics.median(times[name]) * 1e3
                print(f"\n{name}: {median:.3f} ms CPU (median of {a.runs}, interleaved)")
                for part, share in sorted(shares(argv, a.runs, work).items(),
                                          key=lambda kv: -kv[1]):
                    print(f"  {part:40} {share * 100:5.1f} %  {share * median:.3f} ms")
                total, parts = program_parts(argv, work)
                print(f"  instructions in user space: {total:,}")
                for part, n in parts.items():
                    print(f"    {part:40} {n:9,}")
        finally:
            sim.terminate()
            sim.wait()


if __name__ == "__main__":
    main()
