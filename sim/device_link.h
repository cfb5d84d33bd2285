#pragma once
// A symlink to the tool's device, kept while the simulator runs.

#include <filesystem>
#include <string>

namespace kt7604::sim {

class DeviceLink {
public:
    DeviceLink() = default;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    // Removes the link, unless something else has taken its place meanwhile.
    ~DeviceLink();

    // Makes `link` point at `target`. A stale symlink there is replaced; any other file is
    // left alone and reported.
    bool Create(const std::filesystem::path& link, const std::filesystem::path& target,
                std::string& error);

private:
    std::filesystem::path link_;
    std::filesystem::path target_;
};

}  // namespace kt7604::sim
