// kt7604-sim: a simulated KT7604 sensor for trying and testing the tool without the hardware.

#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kt7604_version.h"
#include "platform/control_signals.h"
#include "sim/line_mode.h"
#include "sim/listener.h"
#include "sim/network_serve_loop.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"
#include "toolkit/control_events.h"
#include "toolkit/event_loop.h"

namespace kt7604::sim {
namespace {

int Fail(const std::string& message) {
    std::cerr << "kt7604-sim: " << message << std::endl;
    return 1;
}

// The stations of the bus. The first is the one the state file keeps; the others start fresh.
Bus MakeBus(const SimOptions& options, const StationSettings& first) {
    std::vector<BusStation> stations;
    for (std::size_t i = 0; i < options.addresses.size(); ++i) {
        StationSettings own;
        own.address = static_cast<std::uint8_t>(options.addresses[i]);
        const bool silent = std::find(options.silent.begin(), options.silent.end(),
                                      options.addresses[i]) != options.silent.end();
        stations.push_back(
            BusStation{Station(i == 0 ? first : own, static_cast<int>(i) * kStationPhase), silent});
    }
    // A twin stands further along the curves than every station, so that its values differ.
    for (const int twin : options.twins) {
        StationSettings own;
        own.address = static_cast<std::uint8_t>(twin);
        stations.push_back(
            BusStation{Station(own, static_cast<int>(stations.size()) * kStationPhase), false});
    }
    for (BusStation& s : stations) {
        s.station.SetTemperatureCentre(options.temperatureCentre);
        if (options.measurements) {
            s.station.HoldSurroundings(*options.measurements);
        }
    }
    return Bus(std::move(stations));
}

int Main(const SimOptions& options) {
    // Taken before anything is opened, so a stop signal is never lost: it waits in the inbox
    // until the loop takes it, and cleanup runs on the way out. A hang-up stops it too: it
    // has nothing to reload.
    constexpr platform::ControlSignal kStops[] = {platform::ControlSignal::Interrupt,
                                                  platform::ControlSignal::Terminate,
                                                  platform::ControlSignal::Hangup};
    toolkit::EventLoop loop;
    WireLog* stopLog = nullptr;  // once there is one
    toolkit::ControlEvents stops(loop, kStops, [&](platform::ControlSignal signal) {
        if (stopLog != nullptr) {
            stopLog->Note("stopped by " + platform::DescribeSignal(signal));
        }
        loop.Quit(0);
    });
    if (!stops.ok()) {
        return Fail(stops.Error());
    }
    platform::IgnoreBrokenPipes();

    StationSettings settings;
    settings.address = static_cast<std::uint8_t>(options.address);
    if (!options.state.empty()) {
        const StateLoad load = LoadState(options.state);
        if (load.status == StateLoad::Status::Invalid) {
            return Fail(load.error);
        }
        if (load.status == StateLoad::Status::Loaded) {
            settings = load.settings;
        }
        std::string error;
        if (load.status == StateLoad::Status::Missing &&
            !SaveState(options.state, settings, error)) {
            return Fail(error);
        }
    }

    WireLog log(options.log, std::cerr);
    stopLog = &log;
    Bus bus = MakeBus(options, settings);
    if (options.listen) {
        const ListenerOpen listener = OpenListener(*options.listen);
        if (!listener.listener) {
            return Fail(listener.error);
        }
        std::cout << listener.address << std::endl;
        NetworkServeSetup setup;
        setup.listener = listener.listener.get();
        setup.loop = &loop;
        setup.mode = options.listen->mode;
        setup.baud = options.baud;
        setup.faults = options.faults;
        setup.statePath = options.state;
        setup.absentUnitException = options.absentUnitException;
        return NetworkServeLoop(setup, bus, log).Run();
    }

    return ServeLine(options, loop, bus, log);
}

}  // namespace
}  // namespace kt7604::sim

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const kt7604::sim::OptionsParse parsed = kt7604::sim::ParseOptions(args);
    if (!parsed.options) {
        std::cerr << "kt7604-sim: " << parsed.error << "\nTry 'kt7604-sim --help'." << std::endl;
        return 2;
    }
    if (parsed.options->help) {
        std::cout << kt7604::sim::HelpText();
        return 0;
    }
    if (parsed.options->version) {
        std::cout << "kt7604-sim " << kt7604::kVersion << std::endl;
        return 0;
    }
    return kt7604::sim::Main(*parsed.options);
}
