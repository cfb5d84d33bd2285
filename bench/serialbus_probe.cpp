// What Qt Serial Bus's QModbusRtuSerialClient makes of the sensor's replies and of the faults
// kt7604ctl must tell apart, against the simulator: the measurement read, the address change
// (a 7-byte reply to function 6), the address read (function 0x25 with a registered reply
// size) and its exception reply, a bad check code and a cut reply, and a missing device.
// kt7604ctl's line is our own because of what this prints; run it again when Qt changes.

#include <QCoreApplication>
#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QVariant>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_sim.h"

namespace {

struct Probe {
    const char* what;
    std::vector<std::string> simOptions;
    int station;
    QModbusRequest request;
    const char* needed;  // what kt7604ctl needs to see
};

int AddressReadSize(const QModbusResponse&) {
    return 3;  // 02 aa 00: FA 25 02 aa 00 CRC
}

// Runs one request to its end; the reply's error and raw result as text.
std::string Run(const std::string& port, int station, const QModbusRequest& request) {
    QModbusRtuSerialClient client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter,
                                  QString::fromStdString(port));
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, 9600);
    client.setTimeout(300);
    client.setNumberOfRetries(0);
    if (!client.connectDevice() || client.state() != QModbusDevice::ConnectedState) {
        return "open failed: error " + std::to_string(client.error()) + " \"" +
               client.errorString().toStdString() + "\"";
    }
    QModbusReply* reply = client.sendRawRequest(request, station);
    std::string result = "no reply object";
    if (reply != nullptr) {
        QEventLoop loop;
        QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) {
            loop.exec();
        }
        result = "error " + std::to_string(reply->error()) + " \"" +
                 reply->errorString().toStdString() + "\", raw \"" +
                 reply->rawResult().data().toHex(' ').toStdString() + "\"";
        delete reply;
    }
    client.disconnectDevice();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QModbusResponse::registerDataSizeCalculator(QModbusPdu::FunctionCode(0x25), AddressReadSize);
    const auto read =
        QModbusRequest(QModbusPdu::ReadHoldingRegisters, QByteArray::fromHex("00000005"));
    const std::vector<Probe> probes = {
        {"measurement read", {}, 1, read, "a reading"},
        {"address change 1 -> 5",
         {},
         1,
         QModbusRequest(QModbusPdu::WriteSingleRegister, QByteArray::fromHex("0b000005")),
         "the 7-byte reply 01 06 02 05 00 CRC"},
        {"address read (0x25, size registered)",
         {},
         0xFA,
         QModbusRequest(QModbusPdu::FunctionCode(0x25), QByteArray::fromHex("02000001")),
         "the reply FA 25 02 01 00 CRC"},
        {"exception to 0x25",
         {},
         0xFA,
         QModbusRequest(QModbusPdu::FunctionCode(0x25), QByteArray::fromHex("020000")),
         "an exception reply, code 3"},
        {"bad check code", {"--bad-crc-every", "1"}, 1, read, "a bad reply, not a timeout"},
        {"cut reply", {"--short-every", "1"}, 1, read, "a bad reply, not a timeout"},
    };
    for (const Probe& p : probes) {
        kt7604::bench::BenchSim sim(p.simOptions);
        if (!sim.ok()) {
            std::fprintf(stderr, "%s\n", sim.error().c_str());
            return 1;
        }
        std::printf("%-38s needs %-38s got %s\n", p.what, p.needed,
                    Run(sim.path(), p.station, p.request).c_str());
    }
    std::printf("%-38s needs %-38s got %s\n", "missing device", "missing / busy / permission",
                Run("/dev/kt7604-no-such-device", 1, read).c_str());
    return 0;
}
