#pragma once
// The KT7604 station itself: request bytes in, reply bytes out. No I/O and no clock of its
// own; the caller says how long the station has been up.
//
// Reply layouts besides standard Modbus:
//   address read   FA 25 02 00 00 01 CRC        ->  FA 25 02 aa 00 CRC        (7 bytes)
//   address change ss 06 0B 00 00 nn CRC        ->  ss 06 02 nn 00 CRC        (7 bytes)
// Both carry the address in byte 3 (aa the present one, nn the new one) and byte 2 is the
// count of data bytes that follow. The change is answered from the old address ss and takes
// effect after the reply.

#include <chrono>
#include <optional>
#include <span>

#include "sim/ambient.h"
#include "sim/frame.h"
#include "sim/station_settings.h"

namespace kt7604::sim {

class Station {
public:
    // `phase` shifts the station's surroundings along their curves (see kStationPhase).
    explicit Station(StationSettings settings = {}, std::chrono::milliseconds phase = {})
        : settings_(settings), phase_(phase) {}

    // From now on the surroundings stand still at these values instead of drifting (for
    // tests that must know what the station will report).
    void HoldSurroundings(const Readings& still) { still_ = still; }
    // The temperature drifts around `degC` instead of the room's (ignored while held still).
    void SetTemperatureCentre(int degC) { temperatureCentre_ = degC; }

    // The reply to one complete frame, or nothing when a real station would stay silent
    // (bad check code, too short, another station).
    std::optional<Frame> Handle(std::span<const std::uint8_t> frame,
                                std::chrono::milliseconds since_start);

    // Registers 0..4 as the station reports them: the surroundings with the parameter rows'
    // scaling and corrections applied.
    Readings ReadingsAt(std::chrono::milliseconds since_start) const;

    // The frame pushed in active-upload mode: the reply to a read of registers 0..4.
    Frame UploadFrame(std::chrono::milliseconds since_start) const;

    bool UploadActive() const { return settings_.rows[kModeRow] == kUploadMode; }
    std::chrono::milliseconds UploadInterval() const {
        return settings_.rows[kUploadIntervalRow] * kUploadStep;
    }

    const StationSettings& settings() const { return settings_; }

private:
    Frame ReadRegisters(std::uint8_t station, std::span<const std::uint8_t> data,
                        std::chrono::milliseconds since_start) const;
    Frame WriteRegister(std::uint8_t station, std::span<const std::uint8_t> data);
    Frame ReadAddress(std::uint8_t station, std::span<const std::uint8_t> data) const;

    StationSettings settings_;
    std::chrono::milliseconds phase_;
    std::optional<Readings> still_;
    int temperatureCentre_ = kRoomTemperature;
};

}  // namespace kt7604::sim
