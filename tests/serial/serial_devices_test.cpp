// Which serial devices a machine has, from a /dev the test lays out: the stable names first,
// then USB and ACM adapters, then only the on-board UARTs that are there.

#include "serial/serial_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kt7604 {
namespace {

TEST(SerialDevicesPresent, StableNamesThenAdaptersThenTheUartsThatAreThere) {
    testing::TempDir dir;
    const std::filesystem::path dev = dir.path();
    std::filesystem::create_directories(dev / "serial" / "by-id");
    const auto touch = [](const std::filesystem::path& p) { std::ofstream(p).put('x'); };
    touch(dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00-port0");
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyAMA0", "console"}) {
        touch(dev / name);
    }
    // Names the kernel's sysfs does not know: one that opens, one that does not (a directory).
    touch(dev / "ttyS77");
    std::filesystem::create_directory(dev / "ttyS78");
    const std::string d = dev.string();
    EXPECT_EQ(
        SerialDevicesPresent(d),
        (std::vector<std::string>{d + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", d + "/ttyUSB0",
                                  d + "/ttyUSB1", d + "/ttyACM0", d + "/ttyS77"}));
}

TEST(SerialDevicesPresent, NothingWhereThereIsNothing) {
    testing::TempDir dir;
    EXPECT_TRUE(SerialDevicesPresent(dir.path().string()).empty());
    EXPECT_TRUE(SerialDevicesPresent((dir.path() / "absent").string()).empty());
}

}  // namespace
}  // namespace kt7604
