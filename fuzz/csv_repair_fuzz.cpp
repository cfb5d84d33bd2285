// The recording's repair of a file it opens, on any content: an empty file gets the header, a
// file that does not start with the header is left byte for byte as it was, and one that does
// keeps everything up to its last line end (a torn last row is cut off), after which a new row
// lands on a line of its own. The file is a real one in a folder of the run's own (a memory
// file will not do: the recorder takes a file without a name as deleted), so the recorder
// opens, truncates and appends to it as it does to any recording.
//
// Input: byte 0 chooses the shape, the rest is the body. Bit 0 puts the header before the
// body; bits 1-3 put that many 4 KiB runs of whole rows between header and body, and bits 4-5
// repeat the body up to four times, so that the search for the last line end crosses the
// recorder's 4 KiB read chunks both ways.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/csv_recorder.h"
#include "sensor/reading.h"

namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[8192];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, at)) > 0; at += n) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

// The file of this run, in a folder made at the first input and removed at exit.
const std::filesystem::path& RecordingPath() {
    static const std::filesystem::path path = [] {
        // On tmpfs when there is one: the recorder's flush to the disk costs nothing there.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string folder = (base / "kt7604-csv-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        static const std::filesystem::path made = folder;
        std::atexit([] { std::filesystem::remove_all(made); });
        return made / "recording.csv";
    }();
    return path;
}

std::string Content(const std::uint8_t* data, std::size_t size, const std::string& header) {
    std::string content;
    if (size == 0) {
        return content;
    }
    const std::uint8_t shape = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((shape & 1U) != 0) {
        content += header;
    }
    const std::size_t runs = (shape >> 1U) & 7U;
    const std::string row = "2026-12-31T09:15:02.123+00:00,1,500,600,-5,45,1013\n";
    while (content.size() < header.size() + runs * 4096) {
        content += row;
    }
    const std::size_t repeats = 1 + ((shape >> 4U) & 3U);
    for (std::size_t i = 0; i < repeats; ++i) {
        content += body;
    }
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604;
    const std::string header = sensor::CsvHeader() + "\n";
    const std::string before = Content(data, size, header);
    const std::filesystem::path& path = RecordingPath();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || !WriteAll(fd, before)) {
        std::abort();
    }

    records::CsvRecorder recorder;
    const std::optional<std::string> refused = recorder.Open(path);
    const std::string opened = ReadAll(fd);
    std::string kept;
    if (before.empty()) {
        kept = header;
    } else if (before.starts_with(header)) {
        kept = before.substr(0, before.rfind('\n') + 1);
    } else {
        // Not a recording: refused, with a reason, and not touched.
        if (!refused || refused->empty() || recorder.IsOpen() || opened != before) {
            std::abort();
        }
        ::close(fd);
        return 0;
    }
    if (refused || !recorder.IsOpen() || opened != kept) {
        std::abort();
    }

    sensor::Reading reading;
    reading.time = sensor::Clock::time_point(std::chrono::milliseconds(1798708502123));
    reading.station = 7;
    const std::uint16_t registers[] = {1234, 456, 65531, sensor::kNoValue, 1013};
    reading.measurement = sensor::MeasurementFromRegisters(registers);
    if (recorder.Append(reading) || recorder.rows() != 1) {
        std::abort();
    }
    recorder.Close();
    if (ReadAll(fd) != kept + sensor::CsvRow(reading) + "\n") {
        std::abort();
    }
    ::close(fd);
    return 0;
}
