#include "records/csv_recorder.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace kt7604::records {

namespace {

// Offset just past the last line end in the first `size` bytes of the file, or 0; nullopt
// when reading failed (`error` says why).
std::optional<std::uint64_t> AfterLastLineEnd(const platform::AppendFile& file, std::uint64_t size,
                                              std::error_code& error) {
    std::vector<char> chunk(4096);
    std::uint64_t end = size;
    while (end > 0) {
        const std::uint64_t start = end > chunk.size() ? end - chunk.size() : 0;
        std::size_t n = 0;
        error =
            file.ReadAt(start, std::span(chunk.data(), static_cast<std::size_t>(end - start)), n);
        if (error || n == 0) {
            if (!error) {
                error = std::make_error_code(std::errc::io_error);
            }
            return std::nullopt;
        }
        for (std::size_t i = n; i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                return start + i;
            }
        }
        end = start;
    }
    return 0;
}

}  // namespace

std::string SystemReason(int error) {
    switch (error) {
        case ENOSPC:  // a user's quota as well (platform/append_file.h)
            return "磁盘已满";
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case EROFS:
            return "文件系统只读";
        case ENOENT:
            return "文件夹不存在";
        case EISDIR:
            return "这是一个文件夹";
        case EIO:
            return "设备读写错误";
        default:
            return std::strerror(error);
    }
}

CsvRecorder::~CsvRecorder() {
    Close();
}

std::optional<std::string> CsvRecorder::Open(const std::filesystem::path& path) {
    Close();
    if (const std::error_code error = file_.Open(path)) {
        return error.value() == ENODEV ? "不是普通文件" : SystemReason(error.value());
    }
    path_ = path;
    rows_ = 0;
    std::uint64_t size = 0;
    if (const std::error_code error = file_.Size(size)) {
        return Fail(SystemReason(error.value()));
    }
    const std::string header = sensor::CsvHeader() + "\n";
    if (size == 0) {
        return WriteWhole(header);
    }
    std::string first(header.size(), '\0');
    std::size_t n = 0;
    if (const std::error_code error = file_.ReadAt(0, first, n)) {
        return Fail(SystemReason(error.value()));
    }
    if (n != first.size() || first != header) {
        return Fail("文件中已有其他内容（表头不同）");
    }
    std::error_code error;
    const std::optional<std::uint64_t> keep = AfterLastLineEnd(file_, size, error);
    if (!keep) {
        return Fail(SystemReason(error.value()));
    }
    if (*keep != size) {
        if (const std::error_code cut = file_.Truncate(*keep)) {
            return Fail(SystemReason(cut.value()));
        }
    }
    return std::nullopt;
}

std::optional<std::string> CsvRecorder::Append(const sensor::Reading& reading) {
    if (!file_.IsOpen()) {
        return "记录未开始";
    }
    if (const std::optional<std::string> failed = WriteWhole(sensor::CsvRow(reading) + "\n")) {
        return failed;
    }
    ++rows_;
    // Rows written to a file that was deleted would be lost without a word.
    bool named = true;
    if (const std::error_code error = file_.StillNamed(named)) {
        return Fail(SystemReason(error.value()));
    }
    if (!named) {
        return Fail("文件已被删除");
    }
    return std::nullopt;
}

std::optional<std::string> CsvRecorder::WriteWhole(const std::string& line) {
    std::size_t written = 0;
    const std::error_code error = file_.Append(line, written);
    if (!error && written == line.size()) {
        return std::nullopt;
    }
    // A short write means the disk took only part of the line: the rest would fail the same.
    if (written > 0) {
        std::uint64_t size = 0;
        if (!file_.Size(size)) {
            // Freeing space never needs space, so this succeeds on a full disk too.
            (void)file_.Truncate(size - written);
        }
    }
    return Fail(SystemReason(error ? error.value() : ENOSPC));
}

std::optional<std::string> CsvRecorder::Fail(const std::string& reason) {
    file_.Close();
    return reason;
}

void CsvRecorder::Close() {
    file_.Close();
}

}  // namespace kt7604::records
