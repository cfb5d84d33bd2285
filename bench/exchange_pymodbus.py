#!/usr/bin/python3
"""Back-to-back reads of registers 0..4 at station 1 with pymodbus's serial client.

usage: exchange_pymodbus.py DEVICE COUNT WARM_UP

Prints one line "rtt MICROSECONDS" per measured exchange, then "done WALL_SECONDS CPU_SECONDS";
on a failed exchange "error TEXT" and exit status 1. The client keeps pymodbus's defaults
(RTU framer, 3 s timeout, 3 retries, strict timing), as its users would run it.
"""

import sys
import time

from pymodbus.client import ModbusSerialClient
from pymodbus.framer.rtu_framer import ModbusRtuFramer


def main():
    device, count, warm_up = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    client = ModbusSerialClient(
        device, framer=ModbusRtuFramer, baudrate=9600, bytesize=8, parity="N", stopbits=1
    )
    if not client.connect():
        print(f"error cannot open {device}", flush=True)
        return 1
    rtts = []
    started = cpu_started = 0.0
    for i in range(warm_up + count):
        if i == warm_up:
            started = time.perf_counter()
            cpu_started = time.process_time()
        sent = time.perf_counter()
        reply = client.read_holding_registers(0, 5, slave=1)
        answered = time.perf_counter()
        if reply.isError() or len(reply.registers) != 5:
            print(f"error request {i}: {reply}", flush=True)
            return 1
        if i >= warm_up:
            rtts.append((answered - sent) * 1e6)
    wall = time.perf_counter() - started
    cpu = time.process_time() - cpu_started
    client.close()
    sys.stdout.write("".join(f"rtt {r:.1f}\n" for r in rtts))
    print(f"done {wall:.6f} {cpu:.6f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
