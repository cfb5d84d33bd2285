#!/usr/bin/python3
"""A Modbus RTU station that no one here wrote: pymodbus's serial server holding the sensor's
registers 0..12 (measurements 1234 lux, 456 ppm, 25 degC, 61 %RH, 1013 hPa; parameter rows
10000, 1, 10, 500 x 5), on a pseudo-terminal.

pymodbus opens a device by path, and so does kt7604ctl; two pseudo-terminals joined by a
relay give both a path. The first line on stdout is the path for kt7604ctl.

  --unit N   station address (default 1); other stations stay silent
  --wide     hold registers 0..0x0BFF, so that writes to 0x0A05.. are accepted (they do not
             reach registers 5..12, so a read-back differs)
"""
import argparse
import asyncio
import logging
import os
import signal
import sys
import tty

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

REGISTERS = [1234, 456, 25, 61, 1013, 10000, 1, 10, 500, 500, 500, 500, 500]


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
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--wide", action="store_true")
    args = parser.parse_args()
    logging.disable(logging.CRITICAL)

    values = list(REGISTERS)
    if args.wide:
        values += [0] * (0x0C00 - len(values))
    block = ModbusSequentialDataBlock(0, values)
    slave = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves={args.unit: slave}, single=False)

    server_master, server_slave = os.openpty()
    tool_master, tool_slave = os.openpty()
    for fd in (server_slave, tool_slave):
        tty.setraw(fd)
    loop = asyncio.get_running_loop()
    relay(loop, server_master, tool_master)
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)

    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=os.ttyname(server_slave),
        baudrate=9600, ignore_missing_slaves=True, defer_start=True)
    await server.start()
    print(os.ttyname(tool_slave), flush=True)
    serving = asyncio.create_task(server.serve_forever())
    await stop.wait()
    serving.cancel()
    await server.shutdown()


if __name__ == "__main__":
    asyncio.run(main())
