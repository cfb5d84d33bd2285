// kt7604-bridge towards a broker that speaks TLS: with the broker's CA in tls_ca_file it
// connects and publishes; with another CA it refuses the broker and says so.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// A CA and a server certificate it signed for 127.0.0.1, made with openssl.
bool MakeCertificates(const std::filesystem::path& dir, const std::string& name) {
    const std::string ca = (dir / (name + "-ca")).string();
    const std::string server = (dir / (name + "-server")).string();
    const std::vector<std::vector<std::string>> steps = {
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
         "/CN=kt7604 test CA " + name, "-keyout", ca + ".key", "-out", ca + ".crt"},
        {"/usr/bin/openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
         "-keyout", server + ".key", "-out", server + ".csr"},
    };
    for (const auto& step : steps) {
        if (RunCommand(step, kArrives).exitCode != 0) {
            return false;
        }
    }
    const std::filesystem::path ext = dir / (name + ".ext");
    std::ofstream(ext) << "subjectAltName = IP:127.0.0.1\n";
    return RunCommand({"/usr/bin/openssl", "x509", "-req", "-in", server + ".csr", "-CA",
                       ca + ".crt", "-CAkey", ca + ".key", "-CAcreateserial", "-days", "2",
                       "-extfile", ext.string(), "-out", server + ".crt"},
                      kArrives)
               .exitCode == 0;
}

TEST(BridgeTls, ConnectsWithTheBrokersCaAndRefusesABrokerItCannotVerify) {
    TempDir dir;
    ScopedEnv stateDirectory("STATE_DIRECTORY", (dir.path() / "state").string());
    ASSERT_TRUE(MakeCertificates(dir.path(), "site"));
    ASSERT_TRUE(MakeCertificates(dir.path(), "other"));
    const int tlsPort = FreePort();
    // The plain listener is the subscriber's; the bridge comes in over TLS.
    Broker broker(dir.path(), {"listener " + std::to_string(tlsPort) + " 127.0.0.1",
                               "cafile " + (dir.path() / "site-ca.crt").string(),
                               "certfile " + (dir.path() / "site-server.crt").string(),
                               "keyfile " + (dir.path() / "site-server.key").string()});
    ASSERT_TRUE(broker.Start()) << broker.log();
    Subscriber sub(broker.port(), "watch-tls");
    ASSERT_TRUE(sub.Connected(kArrives));
    ChildProcess sim({KT7604_SIM_PATH, "--link", (dir.path() / "hall").string()});
    ASSERT_TRUE(sim.ReadLine(kArrives));

    const auto config = [&](const std::string& ca) {
        const std::filesystem::path file = dir.path() / ("bridge-" + ca + ".toml");
        std::ofstream(file) << "[broker]\nport = " << tlsPort << "\ntls_ca_file = \""
                            << (dir.path() / (ca + "-ca.crt")).string()
                            << "\"\nreconnect_min_ms = 50\nreconnect_max_ms = 300\n"
                            << "[[line]]\nname = \"hall\"\nport = \""
                            << (dir.path() / "hall").string()
                            << "\"\ntimeout_ms = 60\n[[line.station]]\naddress = 1\n"
                            << "interval_ms = 100\n";
        return file.string();
    };

    {
        ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", config("site")});
        EXPECT_TRUE(sub.WaitFor(
            [](const std::vector<Received>& all) {
                return Payloads(all, "kt7604/hall/1/state").size() >= 3;
            },
            kArrives, [&] { bridge.CollectAvailable(); }))
            << bridge.err() << broker.log();
    }

    const std::size_t before = sub.On("kt7604/hall/1/state").size();
    ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", config("other"), "--verbose"});
    std::size_t refused = std::string::npos;
    ASSERT_TRUE(sub.WaitFor(
        [&](const auto&) {
            refused = bridge.err().find("cannot connect");
            return refused != std::string::npos;
        },
        kArrives, [&] { bridge.CollectAvailable(); }))
        << bridge.err();
    // Polling goes on into the queue (five readings taken since the refusal); nothing
    // reaches a broker the bridge cannot verify.
    const auto readingsSince = [&] {
        std::size_t n = 0;
        for (std::size_t at = bridge.err().find("(reply, ", refused); at != std::string::npos;
             at = bridge.err().find("(reply, ", at + 1)) {
            ++n;
        }
        return n;
    };
    ASSERT_TRUE(sub.WaitFor([&](const auto&) { return readingsSince() >= 5; }, kArrives,
                            [&] { bridge.CollectAvailable(); }))
        << bridge.err();
    EXPECT_EQ(sub.On("kt7604/hall/1/state").size(), before);
    EXPECT_EQ(bridge.err().find(": connected"), std::string::npos) << bridge.err();
}

}  // namespace
}  // namespace kt7604::testing
