#pragma once
// The simulator on the network (--listen), on one thread like the serial line's loop:
//  - tcp://   as a Modbus TCP gateway: each ADU's unit id addresses a station of the bus, the
//             reply goes back in an ADU with the request's transaction id; a unit the bus does
//             not answer gets no reply, or exception 0x0B when asked for;
//  - rtu+tcp:// as a serial device server in transparent mode: RTU frames with their check
//             codes both ways, and pushed upload frames go to every client.
// Several clients may be connected; their requests are answered one at a time in the order
// they came, as a gateway serialises its one line, and the faults shape every reply.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/network_port.h"
#include "platform/tcp_listener.h"
#include "platform/tcp_socket.h"
#include "sim/bus.h"
#include "sim/fault_injector.h"
#include "sim/responder.h"
#include "sim/rtu_framer.h"
#include "sim/upload_schedule.h"
#include "sim/wire_log.h"
#include "toolkit/event_loop.h"

namespace kt7604::sim {

struct NetworkServeSetup {
    platform::TcpListener* listener = nullptr;  // listening, non-blocking
    toolkit::EventLoop* loop = nullptr;         // which the stop signals quit with 0
    network::NetworkMode mode = network::NetworkMode::ModbusTcp;
    int baud = 9600;  // of the line the simulated gateway serves: its frame silence
    FaultOptions faults;
    std::filesystem::path statePath;
    bool absentUnitException = false;  // Modbus TCP: exception 0x0B for a unit that is silent
};

class NetworkServeLoop {
public:
    NetworkServeLoop(const NetworkServeSetup& setup, Bus& bus, WireLog& log);

    // Serves until a stop signal (returns 0) or a failure of the listening socket (1).
    int Run();

private:
    struct Client {
        std::unique_ptr<platform::TcpSocket> socket;
        std::uint64_t id;
        toolkit::EventLoop::WatchId watch;
        RtuFramer framer;  // RTU over TCP
        Frame inbound;     // Modbus TCP: bytes of an ADU not yet whole
    };
    struct Job {
        std::uint64_t client;
        Frame request;  // as it came: an ADU, or an RTU frame
    };
    struct PendingWrite {
        SteadyClock::time_point due;
        std::uint64_t client;  // 0: every client (a pushed frame)
        Frame bytes;
        const char* tag;
    };

    bool ModbusTcp() const { return setup_.mode == network::NetworkMode::ModbusTcp; }
    bool Idle() const;
    std::chrono::milliseconds SinceStart(SteadyClock::time_point now) const;
    void Accept();
    // Reads what the client sent; false when it has gone.
    bool Read(Client& client, SteadyClock::time_point now);
    // Whole ADUs from the client's bytes; false when they are not Modbus TCP.
    bool TakeAdus(Client& client);
    void Close(std::uint64_t id, const std::string& why);
    void Answer(const Job& job, SteadyClock::time_point now);
    void Queue(std::vector<TimedWrite> writes, std::uint64_t client, SteadyClock::time_point now,
               const char* tag);
    void FlushDue(SteadyClock::time_point now);
    void Write(Client& client, const PendingWrite& write);
    void Push(SteadyClock::time_point now);
    std::optional<SteadyClock::time_point> NextWake() const;
    // What is due now: framed requests taken, due writes made, the next request answered once
    // the last reply is out, pushes; then the loop's next wake set.
    void Pass();
    void OnClient(std::uint64_t id);

    NetworkServeSetup setup_;
    Bus& bus_;
    WireLog& log_;
    Responder responder_;
    std::list<Client> clients_;
    std::uint64_t nextId_ = 1;
    std::deque<Job> jobs_;
    std::deque<PendingWrite> output_;
    std::vector<UploadSchedule> uploads_;
    SteadyClock::time_point start_;
    toolkit::LoopTimer* wake_ = nullptr;  // while running
};

}  // namespace kt7604::sim
