#pragma once
// The requests of each command as they go on the line: the same frames the window sends for
// the same operation, each with its reply length (reply_check.h).

#include <cstdint>

#include "transport/line_client.h"

namespace kt7604::commands {

// How long a request may wait for its reply and how often it is sent again; zero and -1 take
// the client's defaults.
struct Attempts {
    std::chrono::milliseconds timeout{0};
    int retries = -1;
};

// The five measurements: station 03 00 00 00 05.
transport::Request MeasurementRequest(int station, Attempts attempts = {});

// Parameter row `row`: one register at 5 + row, function 3.
transport::Request ParameterReadRequest(int station, int row, Attempts attempts = {});

// All eight parameter rows at once: eight registers from 5, function 3.
transport::Request ParameterRowsRequest(int station, Attempts attempts = {});

// Parameter row `row` written with function 6 to 0x0A05 + row.
transport::Request ParameterWriteRequest(int station, int row, std::uint16_t value,
                                         Attempts attempts = {});

// The fixed address read FA 25 02 00 00 01.
transport::Request AddressReadRequest(Attempts attempts = {});

// The address change: function 6 to 0x0B00 of `station` with `newAddress`.
transport::Request AddressChangeRequest(int station, int newAddress, Attempts attempts = {});

}  // namespace kt7604::commands
