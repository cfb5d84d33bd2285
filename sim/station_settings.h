/*
 * Defines the settings that both the state file and the register writes fill, and the limits they
 * are checked against. The row constants are indices into StationSettings::rows and kRowRanges
 * alike, so the two must keep one order. InitialRows copies the starting values from the table,
 * which gives a default StationSettings rows within their ranges.
 */
#pragma once
// What the station remembers: its bus address and the eight parameter rows, with their ranges.

#include <array>
#include <chrono>
#include <cstdint>

#include "sensor/registers.h"

namespace kt7604::sim {

inline constexpr int kScaleRow = 0;            // range scaling factor x 10000
inline constexpr int kModeRow = 1;             // 1 query, 2 active upload + query
inline constexpr int kUploadIntervalRow = 2;   // in steps of kUploadStep
inline constexpr int kFirstCorrectionRow = 3;  // rows 3..7 correct registers 0..4

inline constexpr std::uint16_t kQueryMode = 1;
inline constexpr std::uint16_t kUploadMode = 2;
inline constexpr std::uint16_t kNeutralCorrection = 500;
inline constexpr std::uint16_t kNeutralScale = 10000;
inline constexpr std::chrono::milliseconds kUploadStep{100};

struct RowRange {
    std::uint16_t min;
    std::uint16_t max;
    std::uint16_t initial;
};

// Row 2 starts at 10 steps of 100 ms, one second; corrections of 1..1000 around 500 mean -499 to
// +500.
inline constexpr std::array<RowRange, sensor::kParameterRows> kRowRanges{{
    {2000, 50000, kNeutralScale},
    {kQueryMode, kUploadMode, kQueryMode},
    {1, 50000, 10},
    {1, 1000, kNeutralCorrection},
    {1, 1000, kNeutralCorrection},
    {1, 1000, kNeutralCorrection},
    {1, 1000, kNeutralCorrection},
    {1, 1000, kNeutralCorrection},
}};

constexpr bool RowValueValid(int row, std::uint16_t value) {
    // The row is tested first, so an index outside the table never reaches kRowRanges.
    return row >= 0 && row < sensor::kParameterRows && value >= kRowRanges[row].min &&
           value <= kRowRanges[row].max;
}

// Takes an int so a wide value is judged before narrowing: 257 would become 1 in a uint8_t.
constexpr bool AddressValid(int address) {
    return address >= sensor::kMinStation && address <= sensor::kMaxStation;
}

constexpr std::array<std::uint16_t, sensor::kParameterRows> InitialRows() {
    std::array<std::uint16_t, sensor::kParameterRows> rows{};
    for (int i = 0; i < sensor::kParameterRows; ++i) {
        rows[i] = kRowRanges[i].initial;
    }
    return rows;
}

struct StationSettings {
    std::uint8_t address = 1;
    std::array<std::uint16_t, sensor::kParameterRows> rows = InitialRows();

    bool operator==(const StationSettings&) const = default;
};

}  // namespace kt7604::sim
