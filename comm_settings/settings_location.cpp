#include "comm_settings/settings_location.h"

#include <system_error>

#include "comm_settings/comm_set.h"

namespace kt7604 {
namespace {

constexpr char kUserSettingsFolder[] = "kt7604";

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

}  // namespace

SettingsFiles LocateSettings(const SettingsPlaces& places) {
    const std::filesystem::path beside = places.programDirectory / kCommSetFileName;
    if (places.programDirectoryWritable || places.userConfigDirectory.empty()) {
        return {beside, beside};
    }
    const std::filesystem::path user =
        places.userConfigDirectory / kUserSettingsFolder / kCommSetFileName;
    for (const std::filesystem::path& candidate : {user, beside, places.systemDefault}) {
        if (!candidate.empty() && Exists(candidate)) {
            return {candidate, user};
        }
    }
    // None at all: the start-up reports the user's file as missing, and a save creates it.
    return {user, user};
}

}  // namespace kt7604
