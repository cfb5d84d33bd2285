#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

#include "bench/exchange_clients.h"
#include "bench/process_usage.h"

namespace kt7604::bench {
namespace {

using Clock = std::chrono::steady_clock;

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
    run.roundTripsUs.reserve(static_cast<std::size_t>(plan.count));
    Clock::time_point started;
    double cpuAtStart = 0;
    for (int i = 0; i < plan.warmUp + plan.count; ++i) {
        if (i == plan.warmUp) {
            started = Clock::now();
            cpuAtStart = SelfCpuSeconds();
        }
        std::uint16_t registers[5] = {};
        const Clock::time_point sent = Clock::now();
        if (modbus_read_registers(ctx.get(), 0, 5, registers) != 5) {
            run.error = "request " + std::to_string(i) + ": " + modbus_strerror(errno);
            return run;
        }
        if (i >= plan.warmUp) {
            run.roundTripsUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.cpuSeconds = SelfCpuSeconds() - cpuAtStart;
    return run;
}

}  // namespace kt7604::bench
