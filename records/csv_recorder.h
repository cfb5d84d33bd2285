#pragma once
// Measurement recording: readings appended to a CSV file as kt7604ctl writes them (the same
// header, columns and time format). Every row is whole or absent in the file: each goes out
// in one write of the whole line, so a killed tool leaves no part of a row behind, and a
// row that the disk takes only in part is cut off again before the recording stops.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/append_file.h"
#include "sensor/reading.h"

namespace kt7604::records {

class CsvRecorder {
public:
    CsvRecorder() = default;
    ~CsvRecorder();
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    // Opens `path` for appending. A new or empty file gets the header first. A file that
    // already holds rows must start with the same header, else it is left alone; a last row
    // that lacks its line end (the disk filled up or the machine stopped while another
    // program wrote it) is cut off, so new rows start on a line of their own. Returns why the
    // file cannot be recorded to, in words for the operator, or nullopt.
    std::optional<std::string> Open(const std::filesystem::path& path);

    // Appends one row. On failure (disk full, file removed, device gone) the file keeps every
    // earlier row whole, the recorder closes, and the reason comes back in words.
    std::optional<std::string> Append(const sensor::Reading& reading);

    // Closes the file, after asking the system to put it on the disk.
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    const std::filesystem::path& path() const { return path_; }
    std::size_t rows() const { return rows_; }  // rows appended since Open

private:
    // Writes `line` with one write; a part that went out is cut off again.
    std::optional<std::string> WriteWhole(const std::string& line);
    std::optional<std::string> Fail(const std::string& reason);

    platform::AppendFile file_;
    std::filesystem::path path_;
    std::size_t rows_ = 0;
};

// Why a system call failed, in words for the operator.
std::string SystemReason(int error);

}  // namespace kt7604::records
