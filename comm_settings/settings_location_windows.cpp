#include <shlobj.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "comm_settings/settings_location.h"

// Where the settings are on Windows: a tool installed under Program Files keeps the user's
// comm.set in %APPDATA%\kt7604 and reads the installed one beside the program as the default;
// a portable copy (a folder on a USB stick) keeps comm.set beside the program.

namespace kt7604 {
namespace {

std::filesystem::path KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) {
        folder = path;
    }
    ::CoTaskMemFree(path);
    return folder;
}

bool Inside(const std::filesystem::path& directory, const std::filesystem::path& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path relative =
        std::filesystem::weakly_canonical(directory, error)
            .lexically_relative(std::filesystem::weakly_canonical(folder, error));
    return !relative.empty() && *relative.begin() != "..";
}

// Windows grants write access by the folder's access list, which only a try tells reliably.
bool CanCreateFileIn(const std::filesystem::path& directory) {
    const std::filesystem::path probe =
        directory / (".kt7604-write-test-" + std::to_string(::GetCurrentProcessId()));
    const HANDLE handle =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

}  // namespace

bool ProgramDirectoryWritable(const std::filesystem::path& directory,
                              const std::filesystem::path& installedBinDirectory) {
    // Under Program Files the tool is installed: an administrator could write there, but the
    // installer owns the folder.
    if (Inside(directory, KnownFolder(FOLDERID_ProgramFiles)) ||
        Inside(directory, KnownFolder(FOLDERID_ProgramFilesX86)) ||
        (!installedBinDirectory.empty() && Inside(directory, installedBinDirectory))) {
        return false;
    }
    return CanCreateFileIn(directory);
}

SettingsFiles SettingsFilesOfProgram(const std::filesystem::path& programDirectory) {
    SettingsPlaces places;
    places.programDirectory = programDirectory;
    places.programDirectoryWritable = ProgramDirectoryWritable(programDirectory, {});
    places.userConfigDirectory = UserConfigDirectory();
    return LocateSettings(places);
}

std::filesystem::path RunningProgramDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) {
            return {};
        }
        if (size < path.size()) {
            path.resize(size);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path UserConfigDirectory(const EnvironmentLookup& environment) {
    if (const std::optional<std::string> appData = environment("APPDATA");
        appData && std::filesystem::path(*appData).is_absolute()) {
        return std::filesystem::u8path(*appData);
    }
    return KnownFolder(FOLDERID_RoamingAppData);
}

}  // namespace kt7604
