/*
 * Tests for a process by sending it signal 0, which checks existence and permission but delivers
 * nothing.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/process_alive.h"

namespace kt7604::platform {

bool ProcessAlive(std::int64_t pid) {
    // kill() takes 0 and negative ids as process groups, so they must not reach it.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::int64_t ThisProcess() {
    return ::getpid();
}

}  // namespace kt7604::platform
