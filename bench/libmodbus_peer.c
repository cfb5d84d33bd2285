/* The peer kt7604ctl is measured against: a small program on libmodbus that connects, reads
 * 24 holding registers of unit 1 from register 0 COUNT times back to back (no pause between),
 * and exits; its status is the number of reads that failed (at most 100).
 *
 *   libmodbus_peer rtu DEVICE BAUD COUNT
 *   libmodbus_peer tcp HOST PORT COUNT
 */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 5 || (strcmp(argv[1], "rtu") != 0 && strcmp(argv[1], "tcp") != 0)) {
        fprintf(stderr, "usage: libmodbus_peer rtu DEVICE BAUD COUNT | tcp HOST PORT COUNT\n");
        return 100;
    }
    modbus_t* ctx = strcmp(argv[1], "rtu") == 0 ? modbus_new_rtu(argv[2], atoi(argv[3]), 'N', 8, 1)
                                                : modbus_new_tcp(argv[2], atoi(argv[3]));
    if (ctx == NULL || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "libmodbus_peer: cannot connect: %s\n", modbus_strerror(errno));
        return 100;
    }
    const long count = atol(argv[4]);
    long failed = 0;
    uint16_t registers[24];
    for (long i = 0; i < count; ++i) {
        if (modbus_read_registers(ctx, 0, 24, registers) != 24) {
            ++failed;
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return failed > 99 ? 99 : (int)failed;
}
