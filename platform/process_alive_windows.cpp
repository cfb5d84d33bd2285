#include <windows.h>

#include <limits>

#include "platform/process_alive.h"

namespace kt7604::platform {

bool ProcessAlive(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max()) {
        return false;
    }
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        // A process of another user's that this one may not open still runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::int64_t ThisProcess() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

}  // namespace kt7604::platform
