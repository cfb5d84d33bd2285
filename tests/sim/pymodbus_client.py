#!/usr/bin/python3
"""A Modbus client that no one here wrote: pymodbus's TCP client, speaking Modbus TCP or RTU
frames over TCP, reads holding registers once and prints them on one line, space-separated.
With --write VALUE it writes one register (function 6) instead and prints the echoed value.
Exit status 1 with the error on stderr when the read fails.

  pymodbus_client.py --framer tcp|rtu --port P [--host H] [--unit N] [--address A] [--count C]
"""
import argparse
import logging
import sys

from pymodbus.client import ModbusTcpClient
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--framer", choices=["tcp", "rtu"], required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--address", type=int, default=0)
    parser.add_argument("--count", type=int, default=5)
    parser.add_argument("--write", type=int)
    args = parser.parse_args()
    logging.disable(logging.CRITICAL)
    framer = ModbusSocketFramer if args.framer == "tcp" else ModbusRtuFramer
    client = ModbusTcpClient(args.host, port=args.port, framer=framer, timeout=5, retries=0)
    if not client.connect():
        print("cannot connect", file=sys.stderr)
        return 1
    if args.write is not None:
        reply = client.write_register(args.address, args.write, slave=args.unit)
    else:
        reply = client.read_holding_registers(args.address, args.count, slave=args.unit)
    client.close()
    if reply.isError():
        print(reply, file=sys.stderr)
        return 1
    values = [reply.value] if args.write is not None else reply.registers
    print(" ".join(str(v) for v in values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
