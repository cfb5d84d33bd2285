#pragma once
// A small tmpfs mounted on a directory for one test, to make a file system that is full or
// read-only even for root, who ignores permissions. Unmounted when the object goes.

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace kt7604::testing {

class TmpfsMount {
public:
    // Mounts a tmpfs with these options ("size=16k") on `directory`, which is made if needed.
    TmpfsMount(std::filesystem::path directory, const std::string& options)
        : directory_(std::move(directory)) {
        std::filesystem::create_directories(directory_);
        if (::mount("kt7604-test", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str()) == 0) {
            mounted_ = true;
        } else {
            error_ = errno;
        }
    }
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(directory_.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount failed (EPERM where the test may not mount).
    int error() const { return error_; }

    bool RemountReadOnly() {
        return ::mount(nullptr, directory_.c_str(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    std::filesystem::path directory_;
    bool mounted_ = false;
    int error_ = 0;
};

}  // namespace kt7604::testing
