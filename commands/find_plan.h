#pragma once
// The search of `find` for a sensor whose address and baud rate nobody wrote down: which
// rates in which order, which addresses at each, how long each is waited for, and how long
// the whole search takes when nothing answers.

#include <chrono>
#include <vector>

namespace kt7604::commands {

// The rates a sensor of this kind is set to, lowest first.
inline constexpr int kFindRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The rates in the order tried: the line's rate first (when it is one of kFindRates), then
// the sensor's factory rate, then the others from the lowest up.
std::vector<int> FindRateOrder(int lineRate);

// The addresses in the order tried: the sensor's factory address first, then 1..247 up.
std::vector<int> FindStationOrder();

// How long one query at `baud` waits for its first byte: the 3.5-character silence by which
// the station knows the request ended, the whole reply's wire time (an adapter may hand on a
// reply only when it is whole), and 30 ms for the sensor to answer and for a USB adapter's
// latency timer (16 ms on the common chips). Short, since a sensor that is there at this
// rate answers well within it; a slow one is found with --timeout.
std::chrono::milliseconds FindTimeout(int baud);

// One query at `baud` that nobody answers, from the start of one request to the next: the
// request on the wire and the wait, which is longer than the silence due before the next.
std::chrono::nanoseconds SilentQueryTime(int baud, std::chrono::milliseconds timeout);

// The whole search of `rates` x 247 addresses with nobody answering, each at FindTimeout.
std::chrono::nanoseconds WorstSearchTime(const std::vector<int>& rates);

}  // namespace kt7604::commands
