#pragma once
// Runs Qt's event loop until a condition holds or a time is up, for the last second of the
// bridge: the queue drained before it says goodbye to the broker.

#include <chrono>
#include <functional>

namespace kt7604::bridge {

// True when `done` held before `limit` ran out.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace kt7604::bridge
