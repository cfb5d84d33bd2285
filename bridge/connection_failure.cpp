/*
 * Turns the codes, OpenSSL verdict and log line gathered in a ConnectionFailure into one sentence
 * for the operator. ConnectionFailureText first asks InTls whether the TLS session is to blame,
 * since libmosquitto uses some of the same codes for network faults. TlsText then goes from the
 * firmest evidence to the weakest: the certificate verdict, known phrases in the log, the raw log,
 * and last a guess from whether a client certificate was offered. Other failures are told apart by
 * libmosquitto's code and, for MOSQ_ERR_ERRNO, by errno.
 */
#include "bridge/connection_failure.h"

#include <mosquitto.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstring>

namespace kt7604::bridge {
namespace {

// The match is case-sensitive, so the phrases must be spelled as the libraries log them.
bool Holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string TlsText(const ConnectionFailure& f, const std::string& where) {
    const std::string mismatch = "TLS: the broker's certificate is not made out for " + f.host +
                                 " (host name mismatch); connect by a name the certificate holds";
    switch (f.verifyResult) {
        // Zero also stands for no verdict at all, so the cause has to be sought in the log below.
        case X509_V_OK:
            break;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return mismatch;
        // These verdicts share one cause for the operator: the chain does not lead to a
        // certificate in the CA file. OpenSSL's own words in brackets keep the difference.
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            return "TLS: the broker's certificate is not trusted: no CA in " + f.caFile +
                   " signed it (" + X509_verify_cert_error_string(f.verifyResult) + ")";
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return std::string("TLS: the broker's certificate is out of its validity (") +
                   X509_verify_cert_error_string(f.verifyResult) + ")";
        // The mismatch flag is consulted only for a verdict not listed above, so a known cause
        // such as an expired certificate is named first.
        default:
            if (f.hostMismatch) {
                return mismatch;  // libmosquitto's own check, which gives no reason
            }
            return std::string("TLS: the broker's certificate is refused (") +
                   X509_verify_cert_error_string(f.verifyResult) + ")";
    }
    // The tests run in order and the first match wins: trouble with the bridge's own files comes
    // before the alerts a broker sends.
    const std::string& log = f.tlsLog;
    if (Holds(log, "Unable to load CA certificates") || Holds(log, "no certificate or crl found")) {
        return "TLS: the CA file " + f.caFile + " holds no certificate that can be used";
    }
    if (Holds(log, "Unable to load client certificate")) {
        return "TLS: the client certificate (tls_cert_file) cannot be used";
    }
    if (Holds(log, "Unable to load client key")) {
        return "TLS: the client key (tls_key_file) cannot be used";
    }
    if (Holds(log, "inconsistent")) {
        return "TLS: tls_key_file is not the key of tls_cert_file";
    }
    // "handshake failure" is a general alert. It points to a missing client certificate only if
    // none was offered; with one, the later tests go on and may end in quoting the log.
    if (Holds(log, "certificate required") ||
        (!f.clientCertificate && Holds(log, "handshake failure"))) {
        return "TLS: the broker asks for a client certificate, and the bridge has none: set "
               "tls_cert_file and tls_key_file";
    }
    if (Holds(log, "unknown ca") || Holds(log, "bad certificate") ||
        Holds(log, "certificate unknown")) {
        return "TLS: the broker does not trust the bridge's client certificate (tls_cert_file)";
    }
    if (Holds(log, "wrong version number") || Holds(log, "protocol version")) {
        return "TLS: " + where + " does not speak TLS, or not the version asked for";
    }
    if (!log.empty()) {
        return "TLS handshake with " + where + " failed: " + log;
    }
    // The broker's alert that would say why can be lost with the reset that follows it.
    return "TLS: the broker at " + where + " ended the handshake without a reason; " +
           (f.clientCertificate ? "it may not trust the bridge's client certificate (tls_cert_file)"
                                : "it may ask for a client certificate, and the bridge has none: "
                                  "set tls_cert_file and tls_key_file");
}

// A failure of the TLS session rather than of the network: libmosquitto gives some as the
// system's error of the moment (EPROTO, a reset) or as a lost connection.
bool InTls(const ConnectionFailure& f) {
    // Without a CA file the connection is taken as plain, and no code is read as a TLS failure.
    if (f.caFile.empty()) {
        return false;
    }
    if (f.code == MOSQ_ERR_TLS || f.code == MOSQ_ERR_TLS_HANDSHAKE) {
        return true;
    }
    // These codes fit a plain network loss as well, so they need a second sign. ECONNRESET during
    // the handshake counts as TLS; the same reset in an accepted session with an empty tlsLog is
    // reported as a network error.
    const bool lostSession =
        f.code == MOSQ_ERR_CONN_LOST ||
        (f.code == MOSQ_ERR_ERRNO &&
         (f.systemError == EPROTO || f.systemError == ECONNRESET || f.systemError == EPIPE));
    return lostSession && (f.handshaking || !f.tlsLog.empty());
}

}  // namespace

std::string ConnectionFailureText(const ConnectionFailure& f) {
    const std::string where = f.host + ":" + std::to_string(f.port);
    // Must come before the switch, which would describe a TLS failure given as MOSQ_ERR_CONN_LOST
    // merely as a lost connection.
    if (InTls(f)) {
        return TlsText(f, where);
    }
    switch (f.code) {
        case MOSQ_ERR_EAI:
            return "the host name " + f.host + " cannot be resolved";
        case MOSQ_ERR_CONN_REFUSED:
            return "the broker at " + where + " refused the connection";
        case MOSQ_ERR_ERRNO:
            switch (f.systemError) {
                case ECONNREFUSED:
                    return "connection refused at " + where + ": nothing listens there";
                case ETIMEDOUT:
                    return "no answer from " + where + " (timed out)";
                case EHOSTUNREACH:
                case ENETUNREACH:
                    return where + " cannot be reached: " + std::strerror(f.systemError);
                case ENOTCONN:
                    return "cannot connect to " + where;
                // No errno was recorded, and strerror(0) would speak of success; libmosquitto's
                // text at the end is used instead.
                case 0:
                    break;
                default:
                    return where + ": " + std::strerror(f.systemError);
            }
            break;
        case MOSQ_ERR_CONN_LOST:
            return "the connection to " + where + " was lost";
        default:
            break;
    }
    return where + ": " + mosquitto_strerror(f.code);
}

}  // namespace kt7604::bridge
