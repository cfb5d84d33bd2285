#pragma once
// libmosquitto driven from Qt's event loop, on the thread that runs it: the socket under
// QSocketNotifiers (write interest only while libmosquitto has bytes to send), loop_misc on a
// timer for keep-alive and retries, and reconnection after a growing pause from the least to
// the greatest (toolkit/growing_pause.h, up to a quarter shorter at random). No thread of
// libmosquitto's own, so its callbacks run inside the loop calls made here and reach the owner in
// order, from the event loop.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/growing_pause.h"

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;

namespace kt7604::bridge {

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string username;
    std::string password;  // held only to hand to libmosquitto
    std::string tlsCaFile;
    std::string tlsCertFile;
    std::string tlsKeyFile;
    std::string tlsVersion;
    int keepaliveS = 30;
    std::chrono::milliseconds reconnectMin{500};
    std::chrono::milliseconds reconnectMax{30'000};
    // The largest share of a reconnection's pause taken off at random.
    double reconnectJitter = 0.25;
    // How long the broker may take to answer CONNECT once the attempt began; then the
    // attempt is given up and tried again after the pause.
    std::chrono::milliseconds connectTimeout{10'000};
    // The last will: the broker publishes it (retained) when the connection dies unannounced.
    std::string willTopic;
    std::string willPayload;
    int maxInflight = 64;
};

struct MqttEvents {
    std::function<void()> connected;
    // The connection went, or could not be made; once per outage, not per attempt.
    std::function<void(const std::string& why)> disconnected;
    std::function<void(int mid)> acknowledged;  // QoS 1: the broker has it
    // `retained`: the broker kept it and handed it over on subscribing, not sent just now.
    std::function<void(const std::string& topic, const std::string& payload, bool retained)>
        message;
    std::function<void(const std::string& line)> trace;  // libmosquitto's own log, for --verbose
    // The broker took the subscription `mid`: the retained messages of the subscriptions
    // made before it have all come.
    std::function<void(int mid)> subscribed;
};

class MqttClient : public QObject {
public:
    MqttClient(MqttSettings settings, MqttEvents events, QObject* parent = nullptr);
    ~MqttClient() override;

    // False with `error` when libmosquitto refuses the settings (TLS file, for example).
    bool Setup(std::string& error);

    // Starts connecting; reconnects by itself from then on.
    void Start();

    bool Connected() const { return connected_; }
    const MqttSettings& settings() const { return settings_; }

    // A message towards the broker while connected: its message id; or, when it could not be
    // handed over, whether for want of a connection or because libmosquitto refused this
    // message itself (a topic or size no broker takes), which no reconnection would mend.
    struct Handover {
        std::optional<int> mid;
        std::string refused;  // why, when the message itself was refused
    };
    Handover Publish(const std::string& topic, const std::string& payload, int qos, bool retain);
    // The subscription's message id, nothing while not connected or when refused.
    std::optional<int> Subscribe(const std::string& pattern, int qos);

    // Ends the session cleanly: an announced disconnect, so the last will is not sent.
    void Stop();

    // Messages handed to libmosquitto and not yet acknowledged.
    int InFlight() const { return inFlight_; }

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnLog(mosquitto*, void* self, int level, const char* text);

    bool Configure(std::string& error);
    // A failed connection in words: host and port, and what TLS refused.
    std::string Explain(int rc) const;
    void Connect();
    void Read();
    void Write();
    void Misc();
    // True when the attempt under way failed at the socket (and was given up).
    bool ConnectFailed();
    // After every libmosquitto call: follow its socket (a new one after each reconnect) and its
    // wish to write; notice a connection that has gone.
    void Follow(int rc);
    void Lost(const std::string& why);
    void DropNotifiers();

    MqttSettings settings_;
    MqttEvents events_;
    mosquitto* mosq_ = nullptr;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer misc_;
    QTimer reconnect_;
    QTimer connectLimit_;  // the broker's time to answer CONNECT
    bool used_ = false;    // connect was called on mosq_ before
    bool downReported_ = false;
    bool connecting_ = false;
    bool connected_ = false;
    bool stopping_ = false;
    int inFlight_ = 0;
    std::string tlsLog_;     // libmosquitto's last error line of this attempt
    long verifyResult_ = 0;  // OpenSSL's verdict on the broker's certificate in this attempt
    bool hostMismatch_ = false;
    int connectError_ = 0;
    bool tcpUp_ = false;  // this attempt's TCP connection was seen established  // why the system
                          // refused the connect, when it did so at once  // the broker's
                          // certificate is not made out for settings_.host
    toolkit::GrowingPause pause_;
};

}  // namespace kt7604::bridge
