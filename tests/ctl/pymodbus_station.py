#!/usr/bin/python3
"""A Modbus RTU station that no one here wrote: pymodbus's serial server holding the sensor's
registers 0..12 (measurements 1234 lux, 456 ppm, 25 degC, 61 %RH, 1013 hPa; parameter rows
10000, 1, 10, 500 x 5), on a pseudo-terminal.

pymodbus opens a device by path, and so does kt7604ctl; two pseudo-terminals joined by a
relay give both a path. The first line on stdout is the path for kt7604ctl.

  --unit L   station addresses, one or several (1,2,3; default 1), each with registers of
             its own; other stations stay silent
  --wide     hold registers 0..0x0BFF, so that writes to 0x0A05.. are accepted (they do not
             reach registers 5..12, so a read-back differs)
  --sensor-writes
             hold registers 0..0x0BFF, and a write to 0x0A05..0x0A0C reaches register 5..12
             as on the sensor, so that a parameter row reads back as written
  --refuse-writes N
             station N holds registers 0..12 only: a parameter write is an exception
             (illegal data address); may be given more than once
  --forget-writes N
             station N holds registers 0..0x0BFF without the sensor's mirror: a parameter
             write is taken and reads back the old value; may be given more than once
  --tcp      pymodbus's TCP server instead, as a Modbus TCP gateway on 127.0.0.1; the first
             line is then tcp://127.0.0.1:PORT
  --rtu-over-tcp
             the serial server behind socat (TCP-LISTEN on 127.0.0.1 to the pseudo-terminal),
             as a serial device server in transparent mode; the first line is then
             rtu+tcp://127.0.0.1:PORT
"""
import argparse
import asyncio
import ctypes
import logging
import os
import signal
import socket
import subprocess
import sys
import time
import tty

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer
from pymodbus.transaction import ModbusRtuFramer

REGISTERS = [1234, 456, 25, 61, 1013, 10000, 1, 10, 500, 500, 500, 500, 500]
WIDE = 0x0C00
WRITE_BLOCK = 0x0A00
FIRST_ROW, LAST_ROW = 5, 12


class SensorBlock(ModbusSequentialDataBlock):
    """Registers where a write to 0x0A00 + r lands in register r too, for the parameter
    rows, as the sensor keeps them."""

    def setValues(self, address, values):
        values = values if isinstance(values, list) else [values]
        super().setValues(address, values)
        for i, value in enumerate(values):
            row = address + i - WRITE_BLOCK
            if FIRST_ROW <= row <= LAST_ROW:
                super().setValues(row, [value])


def registers_of(unit, args):
    """The registers of one station, by how it takes a parameter write."""
    wide = list(REGISTERS) + [0] * (WIDE - len(REGISTERS))
    if unit in args.refuse_writes:
        return ModbusSequentialDataBlock(0, list(REGISTERS))
    if unit in args.forget_writes or args.wide:
        return ModbusSequentialDataBlock(0, wide)
    if args.sensor_writes:
        return SensorBlock(0, wide)
    return ModbusSequentialDataBlock(0, list(REGISTERS))


def die_with_parent():
    """Run in the child before exec: the pipe gets SIGTERM when this script ends, however it
    ends (a test that kills the script with SIGKILL never reaches the stop below)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port):
    """Until something listens on 127.0.0.1 at the port, seen in the kernel's table rather
    than by connecting (socat would start a child for the probe)."""
    wanted = f"0100007F:{port:04X}"
    while True:
        with open("/proc/net/tcp") as table:
            for row in table.readlines()[1:]:
                fields = row.split()
                if fields[1] == wanted and fields[3] == "0A":
                    return
        time.sleep(0.01)  # the table is looked at again; socat starts within milliseconds


def relay(loop, a, b):
    def copy(src, dst):
        try:
            data = os.read(src, 4096)
        except OSError:
            return
        if data:
            os.write(dst, data)
    loop.add_reader(a, copy, a, b)
    loop.add_reader(b, copy, b, a)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unit", default="1")
    parser.add_argument("--wide", action="store_true")
    parser.add_argument("--sensor-writes", action="store_true")
    parser.add_argument("--refuse-writes", type=int, action="append", default=[])
    parser.add_argument("--forget-writes", type=int, action="append", default=[])
    parser.add_argument("--tcp", action="store_true")
    parser.add_argument("--rtu-over-tcp", action="store_true")
    args = parser.parse_args()
    logging.disable(logging.CRITICAL)

    units = [int(u) for u in args.unit.split(",")]
    slaves = {u: ModbusSlaveContext(hr=registers_of(u, args), zero_mode=True) for u in units}
    context = ModbusServerContext(slaves=slaves, single=False)

    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)

    if args.tcp:
        port = free_port()
        server = await StartAsyncTcpServer(
            context=context, address=("127.0.0.1", port), ignore_missing_slaves=True,
            allow_reuse_address=True, defer_start=True)
        serving = asyncio.create_task(server.serve_forever())
        await loop.run_in_executor(None, wait_listening, port)
        print(f"tcp://127.0.0.1:{port}", flush=True)
        await stop.wait()
        serving.cancel()
        await server.shutdown()
        return

    server_master, server_slave = os.openpty()
    tool_master, tool_slave = os.openpty()
    for fd in (server_slave, tool_slave):
        tty.setraw(fd)
    relay(loop, server_master, tool_master)

    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=os.ttyname(server_slave),
        baudrate=9600, ignore_missing_slaves=True, defer_start=True)
    await server.start()
    serving = asyncio.create_task(server.serve_forever())
    pipe = None
    if args.rtu_over_tcp:
        port = free_port()
        pipe = subprocess.Popen(
            # One connection at a time (max-children), each ended soon after its client
            # goes (-t), so that no two ever read the pseudo-terminal.
            ["socat", "-t", "0.05", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork,max-children=1",
             f"FILE:{os.ttyname(tool_slave)},raw,echo=0"],
            preexec_fn=die_with_parent)
        await loop.run_in_executor(None, wait_listening, port)
        print(f"rtu+tcp://127.0.0.1:{port}", flush=True)
    else:
        print(os.ttyname(tool_slave), flush=True)
    await stop.wait()
    if pipe:
        pipe.terminate()
        pipe.wait()
    serving.cancel()
    await server.shutdown()


if __name__ == "__main__":
    asyncio.run(main())
