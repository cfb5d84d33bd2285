#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

#include "bench/exchange_clients.h"
#include "bench/process_usage.h"

namespace kt7604::bench {
namespace {

struct ModbusFree {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};

}  // namespace

// libmodbus as its users set it up: modbus_new_rtu at 9600 8N1, the station, and a response
// timeout that no simulated reply comes near. Its byte timeout stays at the default, and the
// serial mode at plain RS-232 (a pseudo-terminal has no RS-485 ioctl).
ExchangeRun RunLibmodbusClient(const std::string& device, const ExchangePlan& plan) {
    ExchangeRun run;
    std::unique_ptr<modbus_t, ModbusFree> ctx(modbus_new_rtu(device.c_str(), 9600, 'N', 8, 1));
    if (!ctx || modbus_set_slave(ctx.get(), 1) != 0 ||
        modbus_set_response_timeout(ctx.get(), 2, 0) != 0 || modbus_connect(ctx.get()) != 0) {
        run.error = std::string("libmodbus cannot open the device: ") + modbus_strerror(errno);
        return run;
    }
    return TimeBlockingExchanges(plan, [&ctx](int i) {
        std::uint16_t registers[5] = {};
        if (modbus_read_registers(ctx.get(), 0, 5, registers) != 5) {
            return "request " + std::to_string(i) + ": " + modbus_strerror(errno);
        }
        return std::string();
    });
}

}  // namespace kt7604::bench
