/*
 * Carries out the steps of a file replacement with POSIX calls, turning errno into an error code
 * where a call fails. The order is CreateNew, Write, Sync, Close, RenameOver, then SyncDirectory.
 * Content is flushed before the rename so that a crash cannot leave the final name on unfinished
 * data, and the directory after it so that the new name itself lasts.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace kt7604::platform {
namespace {

// Has to run straight after the failed call, before another one can change errno.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

int Fd(OutputFile::Native native) {
    return static_cast<int>(native);
}

}  // namespace

// lstat looks at the link itself, so a dangling link is reported as Link, not Missing.
EntryInfo LookAt(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = LastError();
        }
        return {};
    }
    EntryInfo info;
    // Drops the file type and keeps the permission, set-id and sticky bits: a mode of 0100644
    // becomes 0644.
    info.permissions = static_cast<std::filesystem::perms>(st.st_mode & 07777);
    if (S_ISREG(st.st_mode)) {
        info.kind = EntryKind::Regular;
    } else if (S_ISLNK(st.st_mode)) {
        info.kind = EntryKind::Link;
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = EntryKind::Directory;
    } else {
        info.kind = EntryKind::Other;
    }
    return info;
}

std::error_code OutputFile::Write(std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(Fd(native_), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        // After a partial write only the rest goes round again: 4 of 10 bytes written leaves 6.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code OutputFile::Sync() {
    return ::fsync(Fd(native_)) == 0 ? std::error_code() : LastError();
}

std::error_code OutputFile::Close() {
    if (native_ == kNone) {
        return {};
    }
    // The descriptor is gone after close() whatever it returns; EINTR is not retried.
    const int result = ::close(Fd(Release()));
    return result == 0 || errno == EINTR ? std::error_code() : LastError();
}

std::error_code CreateNew(const std::filesystem::path& path,
                          const std::filesystem::perms* permissions, OutputFile& file) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return LastError();
    }
    file = OutputFile(fd);
    // fchmod, not the mode of open(): the umask must not take bits the caller asked for.
    if (permissions != nullptr && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
        // Saved first, as the clean-up calls may overwrite errno. Removing the file lets the
        // caller try the same name again.
        const std::error_code error = LastError();
        file.Close();
        ::unlink(path.c_str());
        return error;
    }
    return {};
}

std::error_code CreateLink(const std::filesystem::path& path, const std::filesystem::path& target) {
    return ::symlink(target.c_str(), path.c_str()) == 0 ? std::error_code() : LastError();
}

std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : LastError();
}

std::error_code SyncDirectory(const std::filesystem::path& directory) {
    // An empty path, which parent_path() gives for a bare file name, stands for the current
    // directory.
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    const std::error_code error = ::fsync(fd) == 0 ? std::error_code() : LastError();
    ::close(fd);
    return error;
}

void RemoveQuietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

}  // namespace kt7604::platform
