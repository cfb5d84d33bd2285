#pragma once
// A directory that refuses to take new files, for root too. Root ignores permissions but not a
// read-only file system, so as root a small tmpfs is mounted on the directory and made
// read-only; otherwise the directory's write permission is taken away. Whatever the directory
// held before is hidden while the tmpfs lies over it.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "tests/support/tmpfs_mount.h"

namespace kt7604::testing {

class ReadOnlyDirectory {
public:
    // `fill` puts into the directory what it is to hold, while it still takes files.
    ReadOnlyDirectory(std::filesystem::path directory, const std::function<void()>& fill)
        : directory_(std::move(directory)) {
        if (::geteuid() != 0) {
            fill();
            std::filesystem::permissions(directory_, std::filesystem::perms(0555));
            refusal_ = std::errc::permission_denied;
            ok_ = true;
            return;
        }
        mount_ = std::make_unique<TmpfsMount>(directory_, "size=64k");
        if (!mount_->mounted()) {
            why_ =
                std::string("cannot mount a tmpfs as root here: ") + std::strerror(mount_->error());
            return;
        }
        fill();
        if (!mount_->RemountReadOnly()) {
            why_ = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
            return;
        }
        refusal_ = std::errc::read_only_file_system;
        ok_ = true;
    }
    ~ReadOnlyDirectory() {
        if (!mount_) {
            std::filesystem::permissions(directory_, std::filesystem::perms(0755));
        }
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool ok() const { return ok_; }
    // Why the directory could not be made read-only.
    const std::string& why() const { return why_; }
    // The error a write into the directory meets.
    std::errc refusal() const { return refusal_; }

private:
    std::filesystem::path directory_;
    std::unique_ptr<TmpfsMount> mount_;
    bool ok_ = false;
    std::string why_;
    std::errc refusal_ = std::errc::permission_denied;
};

}  // namespace kt7604::testing
