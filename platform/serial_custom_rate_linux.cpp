// The kernel's own termios2: its header cannot share a translation unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/serial_custom_rate.h"

namespace kt7604::platform {

bool SetRateAsNumber(int fd, int baud) {
    termios2 attributes{};
    if (::ioctl(fd, TCGETS2, &attributes) != 0) {
        return false;
    }
    attributes.c_cflag &= ~CBAUD;
    attributes.c_cflag |= BOTHER;
    attributes.c_ispeed = static_cast<speed_t>(baud);
    attributes.c_ospeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &attributes) == 0;
}

}  // namespace kt7604::platform
