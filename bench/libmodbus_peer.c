/* The peer kt7604ctl is measured against: a small program on libmodbus that connects, reads
 * REGISTERS holding registers of unit 1 from register 0 (24 unless told) COUNT times back to
 * back (no pause between), and exits; its status is the number of reads that failed (at most
 * 99), 100 when it cannot connect.
 *
 *   libmodbus_peer rtu DEVICE BAUD COUNT [REGISTERS]
 *   libmodbus_peer tcp HOST PORT COUNT [REGISTERS]
 */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6 || (strcmp(argv[1], "rtu") != 0 && strcmp(argv[1], "tcp") != 0)) {
        fprintf(stderr,
                "usage: libmodbus_peer rtu DEVICE BAUD COUNT [REGISTERS] | tcp HOST PORT "
                "COUNT [REGISTERS]\n");
        return 100;
    }
    modbus_t* ctx = strcmp(argv[1], "rtu") == 0 ? modbus_new_rtu(argv[2], atoi(argv[3]), 'N', 8, 1)
                                                : modbus_new_tcp(argv[2], atoi(argv[3]));
    if (ctx == NULL || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "libmodbus_peer: cannot connect: %s\n", modbus_strerror(errno));
        return 100;
    }
    const long count = atol(argv[4]);
    const int wanted = argc == 6 ? atoi(argv[5]) : 24;
    if (wanted < 1 || wanted > 125) {
        fprintf(stderr, "libmodbus_peer: REGISTERS is 1 to 125\n");
        return 100;
    }
    long failed = 0;
    uint16_t registers[125];
    for (long i = 0; i < count; ++i) {
        if (modbus_read_registers(ctx, 0, wanted, registers) != wanted) {
            ++failed;
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return failed > 99 ? 99 : (int)failed;
}
