#pragma once
// What the request operations and the reply handler share for as long as the window lives.

#include <array>
#include <cstdint>
#include <string>

#include "window_engine/window_crc.h"

namespace kt7604 {

class ExchangeObserver;

// Kind of reply awaited (pendingOp); which operation sets which is tabled in transmit.h. Any
// 16-bit value is representable, so a value outside the codes decodes nothing.
enum PendingOp : std::int16_t {
    kAwaitNothing = 0,    // start value only
    kAwaitData = 1,       // measurement data
    kAwaitParameter = 2,  // a parameter value
    kAwaitWriteAck = 3,   // acknowledgement of a parameter write; nothing is decoded
    kAwaitAddress = 5,    // the station's bus address
};

struct ExchangeState {
    std::int16_t CommNum = 0;   // port number N: port "COM" + N
    std::int16_t CommRate = 0;  // baud rate
    CrcBytes crc;               // HiByte / LoByte of the last Crc16
    bool linkActive = false;    // opened by the tool and no poll has found it closed since
    std::string commandText;    // hexadecimal text of the request being built or last built
    PendingOp pendingOp = kAwaitNothing;
    std::int16_t expectedReplyLength = 0;
    std::int32_t rxEventCount = 0;  // shown in lblErrCounter; saturates, never wraps
    std::int16_t paramRow = 0;      // parameter row last read
    // Told of every request sent and every reply taken and decoded; none by default.
    ExchangeObserver* observer = nullptr;
};

// The 8-byte request: station, function, register high/low, count or value high/low, CRC
// low-order byte (HiByte), CRC high-order byte (LoByte). A fresh one is all zeros.
using RequestFrame = std::array<std::uint8_t, 8>;

}  // namespace kt7604
