/*
 * Makes the symlink and removes it again on destruction, which relies on both paths being recorded
 * only once the link was made.
 */
#include "sim/device_link.h"

#include "toolkit/file_replace.h"

namespace kt7604::sim {

namespace fs = std::filesystem;

bool DeviceLink::Create(const fs::path& link, const fs::path& target, std::string& error) {
    if (const auto fault = toolkit::ReplaceWithLink(link, target)) {
        error = fault->step == toolkit::ReplaceFault::Step::NotAFile
                    ? link.string() + " exists and is not a symlink; not replacing it"
                    : "cannot make the link " + link.string() + ": " +
                          toolkit::ReasonOf(*fault).message();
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
    // A link since redirected no longer reads as target_ and is kept; one that cannot be read sets
    // ec and is left alone too.
    if (fs::read_symlink(link_, ec) == target_ && !ec) {
        fs::remove(link_, ec);
    }
}

}  // namespace kt7604::sim
