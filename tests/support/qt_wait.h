#pragma once
// Waiting in Qt tests: run the event loop until what the test waits for has happened, or a
// deadline has passed. Never a fixed sleep.

#include <chrono>
#include <functional>

namespace kt7604::testing {

inline constexpr std::chrono::milliseconds kQtWaitTimeout{5000};

// Runs the event loop until done() holds or the timeout passes; returns done() at the end.
// done() is checked after each round of events and at least every few milliseconds, so it
// may also watch things outside Qt (a pseudo-terminal's far side).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = kQtWaitTimeout);

// Runs the event loop for `span` with nothing of its own running (no polling timer): the
// window over which a test observes an idle loop.
void RunEventLoopFor(std::chrono::milliseconds span);

}  // namespace kt7604::testing
