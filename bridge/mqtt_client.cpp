#include "bridge/mqtt_client.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "bridge/connection_failure.h"

namespace kt7604::bridge {
namespace {

std::string Why(int rc) {
    if (rc == MOSQ_ERR_ERRNO) {
        return mosquitto_strerror(rc) + std::string(": ") + std::strerror(errno);
    }
    return mosquitto_strerror(rc);
}

// The first of the named files that this process cannot open for reading, with the reason.
std::string Unreadable(const std::vector<std::pair<const char*, std::string>>& files) {
    for (const auto& [what, path] : files) {
        if (!path.empty() && access(path.c_str(), R_OK) != 0) {
            return std::string(what) + " " + path + " (" + std::strerror(errno) + ")";
        }
    }
    return "one of its files";
}

}  // namespace

MqttClient::MqttClient(MqttSettings settings, MqttEvents events, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      events_(std::move(events)),
      pause_({settings_.reconnectMin, settings_.reconnectMax, settings_.reconnectJitter}) {
    static std::once_flag init;
    std::call_once(init, [] {
        mosquitto_lib_init();
        std::atexit([] { mosquitto_lib_cleanup(); });
    });
    misc_.setInterval(1000);
    misc_.setTimerType(Qt::CoarseTimer);
    connect(&misc_, &QTimer::timeout, this, &MqttClient::Misc);
    reconnect_.setSingleShot(true);
    connect(&reconnect_, &QTimer::timeout, this, &MqttClient::Connect);
    connectLimit_.setSingleShot(true);
    connectLimit_.setTimerType(Qt::PreciseTimer);
    connect(&connectLimit_, &QTimer::timeout, this, [this] {
        if (connecting_) {
            Lost("no answer to the MQTT CONNECT within " +
                 std::to_string(settings_.connectTimeout.count()) + " ms");
        }
    });
}

MqttClient::~MqttClient() {
    DropNotifiers();
    if (mosq_) {
        mosquitto_destroy(mosq_);
    }
}

bool MqttClient::Setup(std::string& error) {
    mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!mosq_) {
        error = std::string("cannot make an MQTT client: ") + std::strerror(errno);
        return false;
    }
    return Configure(error);
}

bool MqttClient::Configure(std::string& error) {
    mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
    mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
    mosquitto_message_callback_set(mosq_, &MqttClient::OnMessage);
    mosquitto_subscribe_callback_set(mosq_, &MqttClient::OnSubscribe);
    // Always: its error lines hold OpenSSL's reasons, which a failure is explained by.
    mosquitto_log_callback_set(mosq_, &MqttClient::OnLog);
    mosquitto_max_inflight_messages_set(mosq_, static_cast<unsigned>(settings_.maxInflight));
    int rc = MOSQ_ERR_SUCCESS;
    if (!settings_.username.empty()) {
        rc = mosquitto_username_pw_set(
            mosq_, settings_.username.c_str(),
            settings_.password.empty() ? nullptr : settings_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the broker username is refused: " + Why(rc);
            return false;
        }
    }
    if (!settings_.tlsCaFile.empty()) {
        const auto file = [](const std::string& path) {
            return path.empty() ? nullptr : path.c_str();
        };
        rc = mosquitto_tls_set(mosq_, settings_.tlsCaFile.c_str(), nullptr,
                               file(settings_.tlsCertFile), file(settings_.tlsKeyFile), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            // libmosquitto opens each file here and says only that an argument is wrong.
            error = "TLS: " +
                    Unreadable({{"the CA file", settings_.tlsCaFile},
                                {"the client certificate", settings_.tlsCertFile},
                                {"the client key", settings_.tlsKeyFile}}) +
                    " cannot be read";
            return false;
        }
        // The broker's certificate is always verified, its host name included.
        rc = mosquitto_tls_opts_set(mosq_, 1, file(settings_.tlsVersion), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "TLS version " + settings_.tlsVersion + ": " + Why(rc);
            return false;
        }
    }
    if (!settings_.willTopic.empty()) {
        rc = mosquitto_will_set(mosq_, settings_.willTopic.c_str(),
                                static_cast<int>(settings_.willPayload.size()),
                                settings_.willPayload.data(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the last will is refused: " + Why(rc);
            return false;
        }
    }
    return true;
}

void MqttClient::Start() {
    misc_.start();
    Connect();
}

void MqttClient::Connect() {
    if (stopping_ || connecting_ || connected_) {
        return;
    }
    connecting_ = true;
    connectLimit_.start(static_cast<int>(settings_.connectTimeout.count()));
    // Each connection starts from a fresh client: libmosquitto would otherwise send what it
    // had in flight again after whatever is published first on the new connection, out of
    // order. The owner hands unacknowledged messages again itself, oldest first.
    if (used_) {
        std::string error;
        if (mosquitto_reinitialise(mosq_, settings_.clientId.c_str(), true, this) !=
                MOSQ_ERR_SUCCESS ||
            !Configure(error)) {
            connecting_ = false;
            Lost("cannot renew the MQTT client: " + error);
            return;
        }
    }
    used_ = true;
    if (events_.trace) {
        events_.trace("mqtt: connecting to " + settings_.host + ":" +
                      std::to_string(settings_.port));
    }
    tlsLog_.clear();
    verifyResult_ = 0;
    hostMismatch_ = false;
    tcpUp_ = false;
    errno = 0;
    const int rc = mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port,
                                           settings_.keepaliveS);
    connectError_ = 0;
    for (const int early : {ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET}) {
        if (errno == early) {
            connectError_ = early;
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(Explain(rc));
        return;
    }
    Follow(MOSQ_ERR_SUCCESS);
}

void MqttClient::Read() {
    if (!ConnectFailed()) {
        Follow(mosquitto_loop_read(mosq_, 1));
    }
}

void MqttClient::Write() {
    if (!ConnectFailed()) {
        Follow(mosquitto_loop_write(mosq_, 1));
    }
}

bool MqttClient::ConnectFailed() {
    // libmosquitto takes a TLS connect that the system refused for one still under way and
    // tries it again at every call: the socket would wake the loop for ever, and nothing
    // would ever be said. The socket's own error ends the attempt.
    if (!connecting_ || fd_ < 0 || tcpUp_) {
        return false;  // once the connection stands, libmosquitto reads what ends it (a TLS alert)
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return false;
    }
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (error == 0 && getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
        tcpUp_ = true;
        return false;
    }
    if (error == 0) {
        // The socket woke the loop, so its connect is over; unconnected, it failed, and
        // libmosquitto's first write took the reason (kept from Connect when it could be).
        if (errno != ENOTCONN) {
            return false;
        }
        error = connectError_ != 0 ? connectError_ : ENOTCONN;
    }
    tlsLog_.clear();
    errno = error;
    Lost(Explain(MOSQ_ERR_ERRNO));
    return true;
}

void MqttClient::Misc() {
    if (fd_ >= 0) {
        Follow(mosquitto_loop_misc(mosq_));
    }
}

void MqttClient::Follow(int rc) {
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(Explain(rc));
        return;
    }
    const int fd = mosquitto_socket(mosq_);
    if (fd != fd_) {
        DropNotifiers();
        fd_ = fd;
        if (fd_ >= 0) {
            readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            connect(readNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::Read);
            writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &MqttClient::Write);
        }
    }
    if (fd_ < 0) {
        if (connecting_ || connected_) {
            Lost("the connection closed");
        }
        return;
    }
    writeNotifier_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttClient::DropNotifiers() {
    // A notifier may be the one whose signal is running: let the event loop delete it.
    if (readNotifier_) {
        readNotifier_->setEnabled(false);
        readNotifier_.release()->deleteLater();
    }
    if (writeNotifier_) {
        writeNotifier_->setEnabled(false);
        writeNotifier_.release()->deleteLater();
    }
    fd_ = -1;
}

void MqttClient::Lost(const std::string& why) {
    const bool wasConnected = connected_;
    connected_ = false;
    connecting_ = false;
    connectLimit_.stop();
    inFlight_ = 0;
    // No DISCONNECT here: the broker is to treat this as the unannounced loss it is. The next
    // attempt renews the client, which closes the old socket.
    DropNotifiers();
    if (stopping_) {
        return;
    }
    // Said once per outage: when the connection goes, or when the very first attempt fails;
    // the attempts after that are not news.
    if ((wasConnected || !downReported_) && events_.disconnected) {
        events_.disconnected(why);
    }
    downReported_ = true;
    reconnect_.start(static_cast<int>(pause_.Next().count()));
}

MqttClient::Handover MqttClient::Publish(const std::string& topic, const std::string& payload,
                                         int qos, bool retain) {
    if (!connected_) {
        return {};
    }
    // libmosquitto reads the topic up to its first NUL: it would go to another topic.
    if (topic.find('\0') != std::string::npos) {
        return {std::nullopt, "the topic holds a NUL character"};
    }
    int mid = 0;
    const int rc =
        payload.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
            ? MOSQ_ERR_PAYLOAD_SIZE
            : mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                payload.data(), qos, retain);
    switch (rc) {
        case MOSQ_ERR_SUCCESS:
            break;
        case MOSQ_ERR_INVAL:
        case MOSQ_ERR_PAYLOAD_SIZE:
        case MOSQ_ERR_MALFORMED_UTF8:
        case MOSQ_ERR_OVERSIZE_PACKET:
        case MOSQ_ERR_QOS_NOT_SUPPORTED:
            return {std::nullopt, Why(rc)};
        default:
            Lost(Why(rc));
            return {};
    }
    if (qos > 0) {
        ++inFlight_;
    }
    Follow(MOSQ_ERR_SUCCESS);
    return {mid, {}};
}

std::optional<int> MqttClient::Subscribe(const std::string& pattern, int qos) {
    if (!connected_) {
        return std::nullopt;
    }
    int mid = 0;
    const int rc = mosquitto_subscribe(mosq_, &mid, pattern.c_str(), qos);
    Follow(rc);
    return rc == MOSQ_ERR_SUCCESS ? std::optional<int>(mid) : std::nullopt;
}

void MqttClient::OnSubscribe(mosquitto*, void* self, int mid, int, const int*) {
    auto* c = static_cast<MqttClient*>(self);
    if (c->events_.subscribed) {
        c->events_.subscribed(mid);
    }
}

void MqttClient::Stop() {
    reconnect_.stop();
    connectLimit_.stop();
    stopping_ = true;
    misc_.stop();
    if (mosquitto_socket(mosq_) >= 0) {
        mosquitto_disconnect(mosq_);
        // The DISCONNECT packet goes out now, before the socket closes.
        mosquitto_loop_write(mosq_, 1);
    }
    connected_ = false;
    connecting_ = false;
    DropNotifiers();
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    c->connecting_ = false;
    c->connectLimit_.stop();
    if (rc != 0) {
        // Refused by the broker (bad credentials, for one): the socket closes after this.
        c->connected_ = false;
        if (c->events_.disconnected && !c->downReported_) {
            c->downReported_ = true;
            c->events_.disconnected(std::string("the broker refused the connection: ") +
                                    mosquitto_connack_string(rc));
        }
        return;
    }
    c->connected_ = true;
    c->downReported_ = false;
    c->pause_.Reset();
    if (c->events_.connected) {
        c->events_.connected();
    }
}

void MqttClient::OnDisconnect(mosquitto*, void*, int) {
    // Called from inside a loop call, which then returns the error: Follow() handles the loss.
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
    auto* c = static_cast<MqttClient*>(self);
    c->inFlight_ = std::max(0, c->inFlight_ - 1);
    if (c->events_.acknowledged) {
        c->events_.acknowledged(mid);
    }
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* c = static_cast<MqttClient*>(self);
    if (c->events_.message) {
        c->events_.message(message->topic,
                           std::string(static_cast<const char*>(message->payload),
                                       static_cast<std::size_t>(message->payloadlen)),
                           message->retain);
    }
}

std::string MqttClient::Explain(int rc) const {
    ConnectionFailure f;
    f.code = rc;
    f.systemError = rc == MOSQ_ERR_ERRNO ? errno : 0;
    f.verifyResult = verifyResult_;
    f.tlsLog = tlsLog_;
    f.host = settings_.host;
    f.port = settings_.port;
    f.caFile = settings_.tlsCaFile;
    f.clientCertificate = !settings_.tlsCertFile.empty();
    f.hostMismatch = hostMismatch_;
    f.handshaking = connecting_;
    return ConnectionFailureText(f);
}

void MqttClient::OnLog(mosquitto* mosq, void* self, int level, const char* text) {
    auto* c = static_cast<MqttClient*>(self);
    if (level & MOSQ_LOG_ERR) {
        c->tlsLog_ = text;
        // OpenSSL's verdict on the broker's certificate, while the session is still there.
        if (auto* ssl = static_cast<SSL*>(mosquitto_ssl_get(mosq))) {
            const long verdict = SSL_get_verify_result(ssl);
            if (verdict != X509_V_OK) {
                c->verifyResult_ = verdict;
            }
            // libmosquitto checks the host name itself and refuses without a reason of
            // OpenSSL's: the broker's own certificate tells whether that was the refusal.
            if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
                chain && sk_X509_num(chain) > 0) {
                X509* leaf = sk_X509_value(chain, 0);
                const std::string& host = c->settings_.host;
                c->hostMismatch_ =
                    X509_check_host(leaf, host.data(), host.size(), 0, nullptr) != 1 &&
                    X509_check_ip_asc(leaf, host.c_str(), 0) != 1;
            }
        }
    }
    if ((level & MOSQ_LOG_DEBUG) && c->events_.trace) {
        c->events_.trace(std::string("mqtt: ") + text);
    }
}

}  // namespace kt7604::bridge
