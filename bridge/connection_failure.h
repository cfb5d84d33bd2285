#pragma once
// Why a connection to the broker could not be made or went, in words an operator can act on:
// the host and port, and for TLS which side refused what (the broker's certificate not
// trusted, made out for another host, the bridge's own certificate missing or refused, a CA
// file that holds no certificate), never libmosquitto's generic text alone.

#include <string>

namespace kt7604::bridge {

struct ConnectionFailure {
    int code = 0;         // libmosquitto's result (MOSQ_ERR_...)
    int systemError = 0;  // errno with MOSQ_ERR_ERRNO
    long verifyResult =
        0;               // OpenSSL's verdict on the broker's certificate (X509_V_...), 0 when none
    std::string tlsLog;  // libmosquitto's last error line (OpenSSL's reason)
    std::string host;
    int port = 0;
    std::string caFile;
    bool clientCertificate = false;  // the bridge offered one
    bool hostMismatch = false;       // the broker's certificate does not hold `host`
    bool handshaking = false;        // it went before the broker accepted the session
};

std::string ConnectionFailureText(const ConnectionFailure& failure);

}  // namespace kt7604::bridge
