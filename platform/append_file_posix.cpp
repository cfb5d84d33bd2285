#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"

namespace kt7604::platform {
namespace {

// A user's quota used up is a full disk to whoever writes.
std::error_code Errno() {
    return {errno == EDQUOT ? ENOSPC : errno, std::generic_category()};
}

int Fd(NativeHandle handle) {
    return static_cast<int>(handle);
}

}  // namespace

AppendFile::~AppendFile() {
    Close();
}

std::error_code AppendFile::Open(const std::filesystem::path& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Errno();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        ::close(fd);
        return {S_ISDIR(st.st_mode) ? EISDIR : code != 0 ? code : ENODEV, std::generic_category()};
    }
    handle_ = fd;
    return {};
}

std::error_code AppendFile::Size(std::uint64_t& size) const {
    struct stat st {};
    if (::fstat(Fd(handle_), &st) != 0) {
        return Errno();
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
}

std::error_code AppendFile::ReadAt(std::uint64_t offset, std::span<char> into,
                                   std::size_t& got) const {
    ssize_t n = 0;
    do {
        n = ::pread(Fd(handle_), into.data(), into.size(), static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        got = 0;
        return Errno();
    }
    got = static_cast<std::size_t>(n);
    return {};
}

std::error_code AppendFile::Truncate(std::uint64_t size) {
    return ::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0 ? std::error_code() : Errno();
}

std::error_code AppendFile::Append(std::string_view bytes, std::size_t& written) {
    ssize_t n = 0;
    do {
        n = ::write(Fd(handle_), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    written = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n < 0 ? Errno() : std::error_code();
}

std::error_code AppendFile::StillNamed(bool& named) const {
    struct stat st {};
    if (::fstat(Fd(handle_), &st) != 0) {
        return Errno();
    }
    named = st.st_nlink > 0;
    return {};
}

void AppendFile::Close() {
    if (handle_ == kNoHandle) {
        return;
    }
    ::fdatasync(Fd(handle_));
    ::close(Fd(handle_));
    handle_ = kNoHandle;
}

}  // namespace kt7604::platform
