#include "serial/serial_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace kt7604 {

namespace {

// The entries of `dir` whose names start with `prefix`, sorted; nothing when there is no dir.
std::vector<std::string> Entries(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Whether an on-board UART is behind /dev/ttySn: the kernel's type of it (0: none) where
// sysfs tells, else whether the device opens (a user who may not open it cannot tell either).
bool UartThere(const std::string& device) {
    const std::string name = std::filesystem::path(device).filename().string();
    if (std::ifstream type("/sys/class/tty/" + name + "/type"); type) {
        int kind = 0;
        return static_cast<bool>(type >> kind) && kind != 0;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EBUSY;
    }
    ::close(fd);
    return true;
}

}  // namespace

std::vector<std::string> SerialDevicesPresent(const std::string& root) {
    const std::filesystem::path dev(root);
    std::vector<std::string> present = Entries(dev / "serial" / "by-id", "");
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const std::vector<std::string> more = Entries(dev, prefix);
        present.insert(present.end(), more.begin(), more.end());
    }
    for (const std::string& uart : Entries(dev, "ttyS")) {
        if (UartThere(uart)) {
            present.push_back(uart);
        }
    }
    return present;
}

}  // namespace kt7604
