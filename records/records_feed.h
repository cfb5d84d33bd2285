#pragma once
// What the tool keeps of its exchanges beside the window: the trend series of the five
// measurements, the traffic log and the measurement recording, fed by the window engine's
// events. Knows nothing of the windows that show them; they look at it when they repaint.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "exchange_events/exchange_observer.h"
#include "records/csv_recorder.h"
#include "records/series_buffer.h"
#include "records/traffic_log.h"
#include "sensor/reading.h"

namespace kt7604::records {

class RecordsFeed : public ExchangeObserver {
public:
    using Now = std::function<sensor::Clock::time_point()>;

    explicit RecordsFeed(Now now = [] { return sensor::Clock::now(); });

    // The clock that stamps readings and log entries (tests and benchmarks run their own).
    void SetClock(Now now) { now_ = std::move(now); }

    const SeriesBuffer& series(int quantity) const { return series_.at(quantity); }
    const TrafficLog& log() const { return log_; }
    const CsvRecorder& recorder() const { return recorder_; }
    std::uint64_t readings() const { return readings_; }  // measurements decoded so far
    const std::optional<sensor::Reading>& lastReading() const { return lastReading_; }

    // Starts recording to `path` (see CsvRecorder::Open); returns why it cannot, or nullopt.
    std::optional<std::string> StartRecording(const std::filesystem::path& path);
    void StopRecording();
    bool recording() const { return recorder_.IsOpen(); }
    // Told, once, when a write failed and so ended the recording, with the reason in words.
    void SetOnRecordingFailed(std::function<void(const std::string& reason)> told) {
        onRecordingFailed_ = std::move(told);
    }
    // Told when the recording starts or stops, whatever the cause.
    void SetOnRecordingChanged(std::function<void()> told) {
        onRecordingChanged_ = std::move(told);
    }

    // ExchangeObserver.
    void RequestSent(std::span<const std::uint8_t> frame,
                     std::int16_t expectedReplyLength) override;
    void BytesReceived(std::span<const std::uint8_t> bytes) override;
    void MeasurementDecoded(std::uint8_t station, const sensor::Measurement& values) override;

private:
    Now now_;
    std::array<SeriesBuffer, sensor::kMeasurementCount> series_;
    TrafficLog log_;
    CsvRecorder recorder_;
    std::function<void(const std::string&)> onRecordingFailed_;
    std::function<void()> onRecordingChanged_;
    std::optional<sensor::Reading> lastReading_;
    std::uint64_t readings_ = 0;

    std::array<std::uint8_t, 8> request_{};
    std::size_t expectedLength_ = 0;
    std::size_t receivedSinceRequest_ = 0;
    bool replyAwaited_ = false;
};

}  // namespace kt7604::records
