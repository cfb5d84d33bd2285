#include "records/csv_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kt7604::records {

namespace {

// Offset just past the last line end in the first `size` bytes of the file, or 0.
off_t AfterLastLineEnd(int fd, off_t size) {
    std::vector<char> chunk(4096);
    off_t end = size;
    while (end > 0) {
        const off_t start =
            end > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : 0;
        const ssize_t n = ::pread(fd, chunk.data(), static_cast<std::size_t>(end - start), start);
        if (n <= 0) {
            return -1;
        }
        for (ssize_t i = n; i > 0; --i) {
            if (chunk[static_cast<std::size_t>(i - 1)] == '\n') {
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
        case ENOSPC:
        case EDQUOT:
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
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return SystemReason(errno);
    }
    fd_ = fd;
    path_ = path;
    rows_ = 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return Fail(SystemReason(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return Fail("不是普通文件");
    }
    const std::string header = sensor::CsvHeader() + "\n";
    if (st.st_size == 0) {
        return WriteWhole(header);
    }
    std::string first(header.size(), '\0');
    const ssize_t n = ::pread(fd_, first.data(), first.size(), 0);
    if (n < 0) {
        return Fail(SystemReason(errno));
    }
    if (static_cast<std::size_t>(n) != first.size() || first != header) {
        return Fail("文件中已有其他内容（表头不同）");
    }
    const off_t keep = AfterLastLineEnd(fd_, st.st_size);
    if (keep < 0) {
        return Fail(SystemReason(errno));
    }
    if (keep != st.st_size && ::ftruncate(fd_, keep) != 0) {
        return Fail(SystemReason(errno));
    }
    return std::nullopt;
}

std::optional<std::string> CsvRecorder::Append(const sensor::Reading& reading) {
    if (fd_ < 0) {
        return "记录未开始";
    }
    if (const std::optional<std::string> failed = WriteWhole(sensor::CsvRow(reading) + "\n")) {
        return failed;
    }
    ++rows_;
    // Rows written to a file that was deleted would be lost without a word.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return Fail(SystemReason(errno));
    }
    if (st.st_nlink == 0) {
        return Fail("文件已被删除");
    }
    return std::nullopt;
}

std::optional<std::string> CsvRecorder::WriteWhole(const std::string& line) {
    ssize_t n = 0;
    do {
        n = ::write(fd_, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) {
        return std::nullopt;
    }
    // A short write means the disk took only part of the line: the rest would fail the same.
    const int error = n < 0 ? errno : ENOSPC;
    if (n > 0) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0) {
            // Freeing space never needs space, so this succeeds on a full disk too.
            (void)!::ftruncate(fd_, st.st_size - n);
        }
    }
    return Fail(SystemReason(error));
}

std::optional<std::string> CsvRecorder::Fail(const std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return reason;
}

void CsvRecorder::Close() {
    if (fd_ < 0) {
        return;
    }
    ::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kt7604::records
