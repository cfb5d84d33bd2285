// kt7604-bridge towards a broker that speaks TLS and asks for a client certificate
// (require_certificate): with the site's CA and its own certificate it connects and
// publishes; without its certificate, with another CA, by a host name the broker's
// certificate does not hold, or where nothing listens, it is refused, and says which.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

bool Run(const std::vector<std::string>& argv) {
    return RunCommand(argv, kArrives).exitCode == 0;
}

// A CA `name` and two certificates it signed: a server's for the IP address 127.0.0.1 (and no
// host name) and a client's.
bool MakeCertificates(const std::filesystem::path& dir, const std::string& name) {
    const std::string ca = (dir / (name + "-ca")).string();
    if (!Run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
              "-subj", "/CN=kt7604 test CA " + name, "-keyout", ca + ".key", "-out",
              ca + ".crt"})) {
        return false;
    }
    const std::filesystem::path ext = dir / (name + ".ext");
    std::ofstream(ext) << "subjectAltName = IP:127.0.0.1\n";
    for (const std::string role : {"server", "client"}) {
        const std::string cert = (dir / (name + "-" + role)).string();
        std::vector<std::string> sign = {"/usr/bin/openssl",
                                         "x509",
                                         "-req",
                                         "-in",
                                         cert + ".csr",
                                         "-CA",
                                         ca + ".crt",
                                         "-CAkey",
                                         ca + ".key",
                                         "-CAcreateserial",
                                         "-days",
                                         "2",
                                         "-out",
                                         cert + ".crt"};
        if (role == "server") {
            sign.insert(sign.end(), {"-extfile", ext.string()});
        }
        if (!Run({"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj",
                  role == "server" ? "/CN=127.0.0.1" : "/CN=kt7604-bridge", "-keyout",
                  cert + ".key", "-out", cert + ".csr"}) ||
            !Run(sign)) {
            return false;
        }
    }
    return true;
}

struct TlsCase {
    const char* name;
    std::string host;
    std::string ca;          // whose CA the bridge holds the broker to ("junk": a file of no use)
    bool clientCertificate;  // the bridge offers the site's client certificate
    bool listening = true;   // false: a port where nothing listens
    std::string says;        // empty: connects and publishes
};

TEST(BridgeTls, ConnectsWithItsClientCertificateAndSaysWhyEachRefusalHappens) {
    TempDir dir;
    // The bridge's spool stays in the test's own directory, not the user's state folder.
    const ScopedEnv stateDirectory{"STATE_DIRECTORY", (dir.path() / "state").string()};
    ASSERT_TRUE(MakeCertificates(dir.path(), "site"));
    ASSERT_TRUE(MakeCertificates(dir.path(), "other"));
    const std::string site = (dir.path() / "site").string();
    const int tlsPort = FreePort();
    // The plain listener is the subscriber's; the bridge comes in over TLS.
    Broker broker(dir.path(), {"listener " + std::to_string(tlsPort) + " 127.0.0.1",
                               "cafile " + site + "-ca.crt", "certfile " + site + "-server.crt",
                               "keyfile " + site + "-server.key", "require_certificate true"});
    ASSERT_TRUE(broker.Start()) << broker.log();
    Subscriber sub(broker.port(), "watch-tls");
    ASSERT_TRUE(sub.Connected(kArrives));
    ChildProcess sim({KT7604_SIM_PATH, "--link", (dir.path() / "hall").string()});
    ASSERT_TRUE(sim.ReadLine(kArrives));
    const int deaf = FreePort();
    std::ofstream(dir.path() / "junk-ca.crt") << "not a certificate\n";

    const std::vector<TlsCase> cases = {
        {"WithItsCertificate", "127.0.0.1", "site", true, true, ""},
        {"WithoutACertificate", "127.0.0.1", "site", false, true,
         "the bridge has none: set tls_cert_file and tls_key_file"},
        {"UntrustedBroker", "127.0.0.1", "other", true, true,
         "the broker's certificate is not trusted: no CA in " +
             (dir.path() / "other-ca.crt").string() + " signed it"},
        {"WrongHostName", "localhost", "site", true, true,
         "the broker's certificate is not made out for localhost (host name mismatch)"},
        {"CaFileWithoutACertificate", "127.0.0.1", "junk", true, true,
         "the CA file " + (dir.path() / "junk-ca.crt").string() +
             " holds no certificate that can be used"},
        {"NothingListens", "127.0.0.1", "site", true, false,
         "connection refused at 127.0.0.1:" + std::to_string(deaf) + ": nothing listens there"},
    };
    for (const TlsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = dir.path() / (std::string(c.name) + ".toml");
        std::ofstream(file) << "[broker]\nhost = \"" << c.host
                            << "\"\nport = " << (c.listening ? tlsPort : deaf)
                            << "\ntls_ca_file = \"" << (dir.path() / (c.ca + "-ca.crt")).string()
                            << "\"\n"
                            << (c.clientCertificate ? "tls_cert_file = \"" + site +
                                                          "-client.crt\"\ntls_key_file = \"" +
                                                          site + "-client.key\"\n"
                                                    : std::string())
                            << "reconnect_min_ms = 50\nreconnect_max_ms = 300\n"
                            << "[[line]]\nname = \"hall\"\nport = \""
                            << (dir.path() / "hall").string()
                            << "\"\ntimeout_ms = 60\n[[line.station]]\naddress = 1\n"
                            << "interval_ms = 100\n";
        const CommandResult check =
            RunCommand({KT7604_BRIDGE_PATH, "--config", file.string(), "--check"}, kArrives);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

        const std::size_t before = sub.On("kt7604/hall/1/state").size();
        ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", file.string()});
        const auto pump = [&] { bridge.CollectAvailable(); };
        if (c.says.empty()) {
            EXPECT_TRUE(sub.WaitFor(
                [&](const std::vector<Received>& all) {
                    return Payloads(all, "kt7604/hall/1/state").size() >= before + 3;
                },
                kArrives, pump))
                << bridge.err() << broker.log();
            continue;
        }
        EXPECT_TRUE(sub.WaitFor(
            [&](const auto&) { return bridge.err().find("cannot connect") != std::string::npos; },
            kArrives, pump))
            << bridge.err();
        EXPECT_NE(bridge.err().find(c.says), std::string::npos) << bridge.err();
        for (const char* generic : {"A TLS error occurred", "Invalid function arguments"}) {
            EXPECT_EQ(bridge.err().find(generic), std::string::npos) << bridge.err();
        }
        EXPECT_EQ(bridge.err().find(": connected"), std::string::npos) << bridge.err();
    }
    // A CA file that is not there is refused before anything starts, at its place in the file.
    const std::filesystem::path missing = dir.path() / "missing.toml";
    std::ofstream(missing) << "[broker]\ntls_ca_file = \"" << (dir.path() / "none.crt").string()
                           << "\"\n[[line]]\nname = \"hall\"\nport = \"/dev/null\"\n"
                           << "[[line.station]]\naddress = 1\n";
    for (const bool check : {true, false}) {
        std::vector<std::string> argv = {KT7604_BRIDGE_PATH, "--config", missing.string()};
        if (check) {
            argv.push_back("--check");
        }
        const CommandResult r = RunCommand(argv, kArrives);
        EXPECT_EQ(r.exitCode, 78) << check;
        EXPECT_NE(r.err.find(missing.string() +
                             ":2:15: broker.tls_ca_file: " + (dir.path() / "none.crt").string() +
                             " cannot be found: No such file or directory"),
                  std::string::npos)
            << r.err;
    }
    // Nothing of a refused bridge reached the broker: every reading came from the first.
    EXPECT_EQ(sub.Last("kt7604/bridge/availability"), "offline");
}

}  // namespace
}  // namespace kt7604::testing
