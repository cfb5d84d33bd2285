#pragma once
// What the window's engine tells about each exchange as it happens, for listeners beside the
// window (the trend chart, the recording, the traffic log; kt7604ctl and the bridge may use the
// same events). Called on the event loop, from inside the transmit sequences and the reply
// handler; a listener must not send, and what it does never changes what the window shows.

#include <cstdint>
#include <span>

#include "sensor/measurement.h"

namespace kt7604 {

class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;

    // A request went to the port: its eight bytes and the reply length the core expects.
    virtual void RequestSent(std::span<const std::uint8_t> frame,
                             std::int16_t expectedReplyLength) {
        (void)frame, (void)expectedReplyLength;
    }
    // The bytes of one receive notification, as taken from the port, before they are decoded.
    virtual void BytesReceived(std::span<const std::uint8_t> bytes) { (void)bytes; }
    // Measurement values decoded from a reply, value k from reply register k, read as the
    // sensor's table says (the temperature signed; the value boxes show the raw register).
    // Values whose bytes did not arrive, and 65535 (the sensor has none), are nullopt.
    // `station` is the reply's byte 0.
    virtual void MeasurementDecoded(std::uint8_t station, const sensor::Measurement& values) {
        (void)station, (void)values;
    }
    // A parameter value decoded into row `row`, as its register held it.
    virtual void ParameterDecoded(int row, std::uint16_t value) { (void)row, (void)value; }
    // A bus address decoded from an address reply.
    virtual void AddressDecoded(std::uint8_t address) { (void)address; }
};

}  // namespace kt7604
