// Exchange speed: the same back-to-back reads of registers 0..4 through the tool's own path,
// libmodbus and pymodbus, each against a fresh kt7604-sim, after a raw client that shows what
// the simulator and the pseudo-terminal cost by themselves.
//
//   exchange [--count N] [--warm-up N] [--rounds R] [--python PATH] [--only CLIENT]
//
// --rounds R (5 unless told) runs each client R times for count / R exchanges, the clients
// taking turns, so that a change in the machine's load falls on all of them alike. --only runs one
// client (raw, kt7604, libmodbus, pymodbus), for profiling.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_sim.h"
#include "bench/exchange_clients.h"
#include "bench/stats.h"

namespace {

using kt7604::bench::ExchangePlan;
using kt7604::bench::ExchangeRun;

struct Client {
    const char* key;
    const char* name;
    std::function<ExchangeRun(const std::string& device, const ExchangePlan& plan)> run;
    ExchangeRun total;                    // every round's exchanges together
    std::vector<double> roundsPerSecond;  // each round's throughput
};

void Add(ExchangeRun& total, const ExchangeRun& round) {
    total.roundTripsUs.insert(total.roundTripsUs.end(), round.roundTripsUs.begin(),
                              round.roundTripsUs.end());
    total.seconds += round.seconds;
    total.cpuSeconds += round.cpuSeconds;
}

double PerSecond(const ExchangeRun& run) {
    return run.seconds > 0 ? static_cast<double>(run.roundTripsUs.size()) / run.seconds : 0;
}

double CpuMicrosPerExchange(const ExchangeRun& run) {
    return run.cpuSeconds * 1e6 / static_cast<double>(run.roundTripsUs.size());
}

void PrintTable(const std::vector<const Client*>& clients) {
    std::printf(
        "| client | exchanges/s | p50 RTT us | p99 RTT us | max RTT us | CPU us/exchange |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Client* c : clients) {
        const kt7604::bench::Spread s = kt7604::bench::SpreadOf(c->total.roundTripsUs);
        std::printf("| %s | %.0f | %.1f | %.1f | %.1f | %.1f |\n", c->name, PerSecond(c->total),
                    s.p50, s.p99, s.max, CpuMicrosPerExchange(c->total));
    }
}

const Client* Find(const std::vector<const Client*>& clients, std::string_view key) {
    for (const Client* c : clients) {
        if (c->key == key) {
            return c;
        }
    }
    return nullptr;
}

void PrintComparison(const std::vector<const Client*>& clients) {
    const Client* raw = Find(clients, "raw");
    const Client* ours = Find(clients, "kt7604");
    if (ours == nullptr) {
        return;
    }
    std::printf("\n");
    for (const char* peer : {"libmodbus", "pymodbus"}) {
        if (const Client* p = Find(clients, peer)) {
            std::printf("throughput ratio kt7604 / %s: %.2f (by round:", peer,
                        PerSecond(ours->total) / PerSecond(p->total));
            for (std::size_t r = 0; r < p->roundsPerSecond.size(); ++r) {
                std::printf(" %.2f", ours->roundsPerSecond[r] / p->roundsPerSecond[r]);
            }
            std::printf(")\n");
        }
    }
    if (raw == nullptr) {
        return;
    }
    // The raw client's round trip is the simulator's reply time plus the pseudo-terminal's;
    // what kt7604 takes beyond it is its own code and Qt's event loop. The CPU time per
    // exchange measures that code directly, without the waits.
    const kt7604::bench::Spread r = kt7604::bench::SpreadOf(raw->total.roundTripsUs);
    const kt7604::bench::Spread o = kt7604::bench::SpreadOf(ours->total.roundTripsUs);
    std::printf("kt7604 round trip minus the raw round trip: p50 %.1f us, p99 %.1f us\n",
                o.p50 - r.p50, o.p99 - r.p99);
    std::printf("kt7604 CPU per exchange minus the raw client's: %.1f us\n",
                CpuMicrosPerExchange(ours->total) - CpuMicrosPerExchange(raw->total));
}

int Usage() {
    std::fprintf(stderr,
                 "usage: exchange [--count N] [--warm-up N] [--rounds R] [--python PATH] "
                 "[--only raw|kt7604|libmodbus|pymodbus]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    ExchangePlan plan;
    int rounds = 5;
    std::string python = "/usr/bin/python3";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--count") == 0 && hasValue) {
            plan.count = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--warm-up") == 0 && hasValue) {
            plan.warmUp = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--python") == 0 && hasValue) {
            python = argv[++i];
        } else if (std::strcmp(argv[i], "--only") == 0 && hasValue) {
            only = argv[++i];
        } else {
            return Usage();
        }
    }
    if (plan.warmUp < 0 || rounds < 1 || plan.count < rounds) {
        return Usage();
    }
    QCoreApplication app(argc, argv);

    using namespace kt7604::bench;
    std::vector<Client> all{
        {"raw", "raw write/poll/read (floor)", RunRawClient, {}, {}},
        {"kt7604", "kt7604: QtSerialPort, SendPoll, OnComm", RunToolClient, {}, {}},
        {"libmodbus", "libmodbus 3.1.6", RunLibmodbusClient, {}, {}},
        {"pymodbus",
         "pymodbus 3.0.0rc1",
         [&python](const std::string& d, const ExchangePlan& p) {
             return RunPymodbusClient(python, KT7604_PYMODBUS_CLIENT, d, p);
         },
         {},
         {}},
    };
    std::vector<Client*> chosen;
    for (Client& c : all) {
        if (only.empty() || only == c.key) {
            chosen.push_back(&c);
        }
    }
    if (chosen.empty()) {
        return Usage();
    }

    for (int round = 0; round < rounds; ++round) {
        ExchangePlan share = plan;
        share.count = plan.count / rounds + (round < plan.count % rounds ? 1 : 0);
        for (Client* c : chosen) {
            BenchSim sim;
            if (!sim.ok()) {
                std::fprintf(stderr, "%s\n", sim.error().c_str());
                return 1;
            }
            const ExchangeRun run = c->run(sim.path(), share);
            if (!run.error.empty()) {
                std::fprintf(stderr, "%s: %s\n", c->name, run.error.c_str());
                return 1;
            }
            Add(c->total, run);
            c->roundsPerSecond.push_back(PerSecond(run));
        }
    }

    std::printf(
        "%d back-to-back reads of registers 0..4 (8-byte request, 15-byte reply) per "
        "client in %d round(s), %d more per round not measured; each client against "
        "its own kt7604-sim\n\n",
        plan.count, rounds, plan.warmUp);
    const std::vector<const Client*> shown(chosen.begin(), chosen.end());
    PrintTable(shown);
    PrintComparison(shown);
    return 0;
}
