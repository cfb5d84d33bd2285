#include "sim/device_link.h"

#include <unistd.h>

namespace kt7604::sim {

namespace fs = std::filesystem;

bool DeviceLink::Create(const fs::path& link, const fs::path& target, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status) && !fs::is_symlink(status)) {
        error = link.string() + " exists and is not a symlink; not replacing it";
        return false;
    }
    // Made beside the link and renamed over it, so a stale link is replaced in one step.
    const fs::path temp = link.string() + ".new-" + std::to_string(::getpid());
    fs::remove(temp, ec);
    fs::create_symlink(target, temp, ec);
    if (!ec) {
        fs::rename(temp, link, ec);
    }
    if (ec) {
        error = "cannot make the link " + link.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    link_ = link;
    target_ = target;
    return true;
}

DeviceLink::~DeviceLink() {
    if (link_.empty()) {
        return;
    }
    std::error_code ec;
    if (fs::read_symlink(link_, ec) == target_ && !ec) {
        fs::remove(link_, ec);
    }
}

}  // namespace kt7604::sim
