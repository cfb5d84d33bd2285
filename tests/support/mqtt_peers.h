#pragma once
// For the bridge's end-to-end tests and benchmark: Debian's mosquitto as the broker on
// 127.0.0.1 at a free port with its own config file, and a subscriber over libmosquitto that
// records what arrives.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

struct mosquitto;
struct mosquitto_message;

namespace kt7604::testing {

// Generous: sanitiser builds on a loaded two-core machine.
inline constexpr std::chrono::milliseconds kArrives{10'000};

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int FreePort();

class Broker {
public:
    // `extra` lines go into the config file (a password_file, for one).
    Broker(std::filesystem::path dir, std::vector<std::string> extra = {});
    ~Broker();

    // Starts mosquitto and waits until it takes connections; false when it does not.
    bool Start();
    // SIGTERM and wait: the broker saves its sessions on the way out.
    bool Stop();
    // SIGSTOP / SIGCONT: a broker that is there (its connections stay open) but answers
    // nothing, until it goes on.
    bool Pause();
    bool Resume();
    int port() const { return port_; }
    std::string log() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path config_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::system_clock::time_point at;
    int qos = 0;  // as delivered: the lower of the publisher's and the subscription's (1)
};

// Subscribes to everything (QoS 1) with a session the broker keeps across its restarts, so
// nothing published while this client is reconnecting is lost to the test.
class Subscriber {
public:
    Subscriber(int port, const std::string& id, const std::string& username = {},
               const std::string& password = {});
    ~Subscriber();

    bool Connected(std::chrono::milliseconds timeout);

    // Waits until `done` holds over what arrived so far, at most `timeout`; `pump` runs
    // between waits (to drain a child's pipes).
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                 std::chrono::milliseconds timeout, const std::function<void()>& pump = {});

    std::vector<Received> Messages() const;
    std::vector<Received> On(const std::string& topic) const;
    // The latest payload on `topic`, empty when none came.
    std::string Last(const std::string& topic) const;

    bool Publish(const std::string& topic, const std::string& payload, bool retain = false);
    // As another client would send it: at this QoS, retained or not.
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain);

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);

    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<Received> messages_;
};

// The payloads of `messages` on `topic`, in order of arrival.
std::vector<std::string> Payloads(const std::vector<Received>& messages, const std::string& topic);

}  // namespace kt7604::testing
