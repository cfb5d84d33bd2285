#pragma once
// Whether a process runs on this machine: for a lock or claim that names the process holding
// it, to tell one left behind by a process that died from one still held.

#include <cstdint>

namespace kt7604::platform {

// True when a process with this id exists now (also one this user may not signal); false for
// ids that no process has, and for 0 and negative ids.
bool ProcessAlive(std::int64_t pid);

// This process's id.
std::int64_t ThisProcess();

}  // namespace kt7604::platform
