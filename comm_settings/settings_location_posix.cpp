/*
 * Gathers the facts that LocateSettings chooses from: the program's directory, whether settings
 * may be kept there, the user's configuration directory and the system default. The choice itself
 * is made there; here the file system, the environment and the user database are only read. Failed
 * lookups become false or an empty path.
 */
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "comm_settings/comm_set.h"
#include "comm_settings/settings_location.h"

// Where the settings are on a POSIX system: the installed programs' directory as the build
// installs them, the system default under its sysconfdir, the user's XDG configuration folder.

namespace kt7604 {
namespace {

bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Compares the directories on disk, so a symbolic link or another spelling still matches. If
    // the comparison fails, as for a missing directory, the result is false.
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

bool ProgramDirectoryWritable(const std::filesystem::path& directory,
                              const std::filesystem::path& installedBinDirectory) {
    if (!installedBinDirectory.empty() && SameDirectory(directory, installedBinDirectory)) {
        return false;
    }
    // Creating or renaming a file in a directory needs both write and search permission.
    // AT_EACCESS tests the effective user, the one that file operations use.
    return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

SettingsFiles SettingsFilesOfProgram(const std::filesystem::path& programDirectory) {
    SettingsPlaces places;
    places.programDirectory = programDirectory;
    places.programDirectoryWritable =
        ProgramDirectoryWritable(programDirectory, KT7604_INSTALLED_BINDIR);
    places.userConfigDirectory = UserConfigDirectory();
    places.systemDefault =
        (programDirectory / KT7604_SYSCONFDIR_FROM_BINDIR / "kt7604" / kCommSetFileName)
            .lexically_normal();
    return LocateSettings(places);
}

std::filesystem::path RunningProgramDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::filesystem::path UserConfigDirectory(const EnvironmentLookup& environment) {
    const std::optional<std::string> xdg = environment("XDG_CONFIG_HOME");
    if (xdg && std::filesystem::path(*xdg).is_absolute()) {
        return *xdg;
    }
    std::optional<std::string> home = environment("HOME");
    if (!home || home->empty()) {
        // An empty HOME counts as unset. The entry is in storage the C library reuses, so the name
        // is copied at once.
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    if (!home || home->empty()) {
        return {};
    }
    return std::filesystem::path(*home) / ".config";
}

}  // namespace kt7604
