// The kernel's own termios2: its header cannot share a translation unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "tests/platform/kernel_line_rate.h"

namespace kt7604::testing {

std::optional<KernelLineRate> KernelRateOf(int fd) {
    termios2 attributes{};
    if (::ioctl(fd, TCGETS2, &attributes) != 0) {
        return std::nullopt;
    }
    return KernelLineRate{static_cast<int>(attributes.c_ispeed),
                          static_cast<int>(attributes.c_ospeed)};
}

}  // namespace kt7604::testing
