/*
 * Sorts what happens on the line into the traffic log, the trend series and the CSV recorder.
 * RequestSent leaves behind the request, the expected reply length and a waiting flag, and
 * BytesReceived uses them to tell an answer from a frame nobody asked for. MeasurementDecoded
 * stamps a set of values once, so trend, last reading and CSV row share one time.
 */
#include "records/records_feed.h"

#include <algorithm>

#include "modbus/functions.h"
#include "sensor/registers.h"

namespace kt7604::records {

namespace {

double Seconds(sensor::Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The request that a pushed data frame answers: a read of registers 0..4 from its station.
std::array<std::uint8_t, 8> UploadRequest(std::uint8_t station) {
    // For station 1 this is 01 03 00 00 00 05, with the two CRC places left at zero.
    return {station, kReadHoldingRegisters, 0, 0, 0, sensor::kMeasurementCount, 0, 0};
}

}  // namespace

RecordsFeed::RecordsFeed(Now now) : now_(std::move(now)) {}

std::optional<std::string> RecordsFeed::StartRecording(const std::filesystem::path& path) {
    std::optional<std::string> failed = recorder_.Open(path);
    // Runs whether Open worked or failed, so the listener has to ask recording() for the state.
    if (onRecordingChanged_) {
        onRecordingChanged_();
    }
    return failed;
}

void RecordsFeed::StopRecording() {
    if (!recorder_.IsOpen()) {
        return;
    }
    recorder_.Close();
    if (onRecordingChanged_) {
        onRecordingChanged_();
    }
}

void RecordsFeed::RequestSent(std::span<const std::uint8_t> frame,
                              std::int16_t expectedReplyLength) {
    std::copy_n(frame.begin(), std::min(frame.size(), request_.size()), request_.begin());
    expectedLength_ = ExpectedReplyLength(frame, sensor::kFrames);
    // The caller's figure counts only when the frame gave no length, and only if positive: a
    // negative one would turn into a huge size_t.
    if (expectedLength_ == 0 && expectedReplyLength > 0) {
        expectedLength_ = static_cast<std::size_t>(expectedReplyLength);
    }
    receivedSinceRequest_ = 0;
    replyAwaited_ = true;
    log_.Add(LogEntry{now_(), LogEntry::Direction::Sent, {frame.begin(), frame.end()}, {}, false});
}

void RecordsFeed::BytesReceived(std::span<const std::uint8_t> bytes) {
    LogEntry entry{now_(), LogEntry::Direction::Received, {bytes.begin(), bytes.end()}, {}, false};
    if (replyAwaited_) {
        entry.check = CheckReply(request_, bytes, expectedLength_, sensor::kFrames);
        // A reply may come in several notifications; once its bytes are in, what follows
        // was not asked for.
        receivedSinceRequest_ += bytes.size();
        // With 15 bytes expected, 8 keep the wait on and 7 more end it. An unknown length (0) or
        // an exception code ends it at once.
        if (expectedLength_ == 0 || receivedSinceRequest_ >= expectedLength_ ||
            entry.check->exceptionCode) {
            replyAwaited_ = false;
        }
    } else {
        const std::array<std::uint8_t, 8> asked = UploadRequest(bytes.empty() ? 0 : bytes[0]);
        entry.check = CheckReply(asked, bytes, sensor::kFrames);
        entry.pushed = true;
    }
    log_.Add(std::move(entry));
}

void RecordsFeed::MeasurementDecoded(std::uint8_t station, const sensor::Measurement& values) {
    const sensor::Reading reading{now_(), station, values};
    const double t = Seconds(reading.time);
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        if (const auto& v = values.values[static_cast<std::size_t>(k)]) {
            series_[static_cast<std::size_t>(k)].Append(t, *v);
        }
    }
    ++readings_;
    lastReading_ = reading;
    if (!recorder_.IsOpen()) {
        return;
    }
    if (const std::optional<std::string> failed = recorder_.Append(reading)) {
        // The recorder has closed by now, so both listeners find recording() false.
        if (onRecordingFailed_) {
            onRecordingFailed_(*failed);
        }
        if (onRecordingChanged_) {
            onRecordingChanged_();
        }
    }
}

}  // namespace kt7604::records
