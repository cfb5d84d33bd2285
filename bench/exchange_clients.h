#pragma once
// The clients that the exchange benchmark races against one simulator each: every one sends
// a read of registers 0..4 at station 1 as soon as the previous reply is in.

#include <functional>
#include <string>
#include <vector>

namespace kt7604::bench {

struct ExchangePlan {
    int count = 2000;  // exchanges measured
    int warmUp = 20;   // exchanges before them, not measured
};

struct ExchangeRun {
    std::vector<double> roundTripsUs;  // one per measured exchange
    double seconds = 0;                // wall time of the measured exchanges
    double cpuSeconds = 0;             // CPU time the client spent on them (0: not known)
    std::string error;                 // empty when every exchange got a good reply
};

// Times plan.warmUp + plan.count calls of a blocking exchange, measuring the last plan.count.
// `exchange(i)` returns an error text for request i, or an empty one when its reply was good;
// the first error ends the run.
ExchangeRun TimeBlockingExchanges(const ExchangePlan& plan,
                                  const std::function<std::string(int request)>& exchange);

// Plain write, poll and read on the raw device: the floor that the simulator and the
// pseudo-terminal set for every client.
ExchangeRun RunRawClient(const std::string& device, const ExchangePlan& plan);

// The tool's own path: QtSerialPort, SendPoll and OnComm into a plain-data window, on the
// event loop of the QCoreApplication that the caller holds.
ExchangeRun RunToolClient(const std::string& device, const ExchangePlan& plan);

// modbus_read_registers of libmodbus in a loop.
ExchangeRun RunLibmodbusClient(const std::string& device, const ExchangePlan& plan);

// read_holding_registers of pymodbus, in a Python child process.
ExchangeRun RunPymodbusClient(const std::string& python, const std::string& script,
                              const std::string& device, const ExchangePlan& plan);

}  // namespace kt7604::bench
