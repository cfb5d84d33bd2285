/*
 * Runs a real mosquitto as a child process and records its traffic through a libmosquitto client.
 * Broker writes its config once, on a port picked in the constructor, so a Stop and a new Start
 * come back on the same port with the same persistence folder. Subscriber's callbacks run on the
 * library's network thread and fill messages_ and subscribed_ under mutex_; test threads wait on
 * changed_ or take copies.
 */
#include "tests/support/mqtt_peers.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace kt7604::testing {
namespace {

using Clock = std::chrono::steady_clock;

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string UserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    // A user id without a passwd entry falls back to root. The name matters only when mosquitto
    // starts as root, since it ignores the setting otherwise.
    return pw ? pw->pw_name : "root";
}

}  // namespace

namespace {

// Whether a listener could bind `port` on 127.0.0.1 now (0: any; the port taken is returned).
int BindableLoopbackPort(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof addr;
    // Stays 0 when the bind fails, which no bound port can equal. Closing the socket frees the
    // port again, so the result is a finding and no reservation.
    int taken = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        taken = ntohs(addr.sin_port);
    }
    ::close(fd);
    return taken;
}

}  // namespace

// Chosen below Linux's ephemeral range (32768 up): a port the kernel hands out for bind(0) is
// also what every outgoing connection of the parallel tests takes as its local port, so
// between this check and the server's own bind one of them could take it.
int FreePort() {
    // Seeded once per process; the process id keeps parallel test programs apart even if
    // random_device gave them the same value.
    static std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> below(20000, 32767);
    for (int tries = 0; tries < 64; ++tries) {
        if (const int port = BindableLoopbackPort(below(pick)); port != 0) {
            return port;
        }
    }
    // After 64 taken ports the kernel chooses one, from the ephemeral range after all; 0 if even
    // that fails.
    return BindableLoopbackPort(0);
}

// config_ is built from the member dir_, as the parameter has been moved from by then; dir_ must
// stay declared before it.
Broker::Broker(std::filesystem::path dir, std::vector<std::string> extra)
    : dir_(std::move(dir)), config_(dir_ / "mosquitto.conf"), port_(FreePort()) {
    std::ofstream out(config_);
    out << "listener " << port_ << " 127.0.0.1\n"
        << "persistence true\n"
        << "persistence_location " << dir_.string() << "/\n"
        << "autosave_interval 0\n"
        // Started as root, mosquitto would run as its own user, who may not write this folder.
        << "user " << UserName() << "\n"
        << "log_dest stderr\n"
        << "log_type error\nlog_type warning\nlog_type notice\n";
    bool hasAuth = false;
    for (const std::string& line : extra) {
        out << line << "\n";
        // Matches only at the start of a line: "password_file /x" turns anonymous access off,
        // while the same words further along would not.
        hasAuth = hasAuth || line.rfind("password_file", 0) == 0;
    }
    out << "allow_anonymous " << (hasAuth ? "false" : "true") << "\n";
}

Broker::~Broker() {
    Stop();
}

bool Broker::Start() {
    // Call Stop() before starting again: the new child is created before the assignment destroys
    // the old one, and both would want the same port.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/sbin/mosquitto", "-c", config_.string()});
    if (!process_->started()) {
        return false;
    }
    const auto deadline = Clock::now() + kArrives;
    while (Clock::now() < deadline) {
        if (Accepts(port_)) {
            return true;
        }
        // Doubles as the pause between probes, and returns early if the broker ends.
        if (process_->Wait(std::chrono::milliseconds(20))) {
            return false;  // it ended: the port was taken after all, or the config is bad
        }
    }
    return false;
}

bool Broker::Stop() {
    if (!process_) {
        return true;
    }
    process_->Signal(SIGTERM);
    process_->Signal(SIGCONT);  // a paused broker takes the SIGTERM only once it goes on
    // If the broker outlasts this wait the result is false, and the reset kills and reaps it, so
    // its sessions may not be saved. Either way its log goes with it: read log() before stopping.
    const bool ended = process_->Wait(kArrives).has_value();
    process_.reset();
    return ended;
}

bool Broker::Pause() {
    return process_ && process_->Signal(SIGSTOP);
}

bool Broker::Resume() {
    return process_ && process_->Signal(SIGCONT);
}

std::string Broker::log() const {
    if (!process_) {
        return {};
    }
    // Fetches what has reached the pipe since the last call. A const method may do so because
    // const covers the pointer and not the child it points to.
    process_->CollectAvailable();
    return process_->err();
}

Subscriber::Subscriber(int port, const std::string& id, const std::string& username,
                       const std::string& password) {
    mosquitto_lib_init();
    // Clean session is false, so the broker keeps the subscription and queued messages under this
    // id; a later client with the same id inherits them. The callbacks get this object back as
    // their self argument.
    mosq_ = mosquitto_new(id.c_str(), false, this);
    // The callbacks must be in place before the loop starts, since its thread may call them at
    // once.
    mosquitto_connect_callback_set(mosq_, &Subscriber::OnConnect);
    mosquitto_subscribe_callback_set(mosq_, &Subscriber::OnSubscribe);
    mosquitto_message_callback_set(mosq_, &Subscriber::OnMessage);
    if (!username.empty()) {
        mosquitto_username_pw_set(mosq_, username.c_str(), password.c_str());
    }
    // Retries at a steady one second with no back-off, so a restarted broker is found again
    // quickly.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 10);
    mosquitto_loop_start(mosq_);
}

Subscriber::~Subscriber() {
    // The disconnect has to come first: the unforced stop joins the network thread, which ends
    // only once disconnected. After that no callback can touch the members being destroyed.
    mosquitto_disconnect(mosq_);
    // Wait for the network thread to see the disconnect and return: cancelling it (force)
    // could stop it inside a message it was still taking in, leaking that message.
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void Subscriber::OnConnect(mosquitto* m, void*, int rc) {
    if (rc == 0) {
        // Runs after every successful connect, reconnects included. The "#" filter leaves out
        // topics that begin with "$", such as the broker's own $SYS tree.
        mosquitto_subscribe(m, nullptr, "#", 1);
    }
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // Set once the broker has acknowledged the subscription, and never cleared: Connected() stays
    // true through a later loss of the connection.
    s->subscribed_ = true;
    s->changed_.notify_all();
}

void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // Copies everything, because the library frees the message after the callback returns. The
    // payload is taken by length, as it has no terminating zero.
    s->messages_.push_back(Received{
        m->topic,
        std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
        m->retain, std::chrono::system_clock::now(), m->qos});
    s->changed_.notify_all();
}

bool Subscriber::Connected(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return subscribed_; });
}

bool Subscriber::WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                         std::chrono::milliseconds timeout, const std::function<void()>& pump) {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    // The condition runs with mutex_ held, so it must work on the vector it is given; calling
    // Messages(), On() or Last() from it would deadlock. It is checked before the deadline, so
    // even a zero timeout gets one look.
    while (!done(messages_)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        if (pump) {
            // Unlocked, so messages can still be recorded while pump runs and pump may call this
            // object's methods.
            lock.unlock();
            pump();
            lock.lock();
        }
        // The 50 ms cap keeps pump running and the deadline checked when nothing arrives. It also
        // bounds the delay for a message that came during pump, whose notification found nobody
        // waiting.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

std::vector<Received> Subscriber::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<Received> Subscriber::On(const std::string& topic) const {
    std::vector<Received> out;
    for (const Received& r : Messages()) {
        if (r.topic == topic) {
            out.push_back(r);
        }
    }
    return out;
}

std::string Subscriber::Last(const std::string& topic) const {
    const std::vector<Received> on = On(topic);
    // An empty result can also mean that the latest message had an empty payload.
    return on.empty() ? std::string() : on.back().payload;
}

bool Subscriber::Publish(const std::string& topic, const std::string& payload, bool retain) {
    // Success means the library accepted the message, not that the broker has acknowledged it. The
    // client's own subscription brings it back into messages_ too.
    return mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
}

// Takes effect only with all four arguments: Publish(t, p, 1) picks the other overload, where the
// 1 means retain.
bool Subscriber::Publish(const std::string& topic, const std::string& payload, int qos,
                         bool retain) {
    return mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retain) == MOSQ_ERR_SUCCESS;
}

// Takes no lock, so unlike Subscriber::On() it can be used inside a WaitFor condition.
std::vector<std::string> Payloads(const std::vector<Received>& messages, const std::string& topic) {
    std::vector<std::string> out;
    for (const Received& r : messages) {
        if (r.topic == topic) {
            out.push_back(r.payload);
        }
    }
    return out;
}

}  // namespace kt7604::testing
