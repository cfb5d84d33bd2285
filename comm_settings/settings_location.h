#pragma once
// Which comm.set the window reads at start-up and which one a save writes.
//
// A program directory the tool may write (a build tree, a portable copy) keeps comm.set beside
// the executable for both. An installed tool cannot write there, so it uses the user's own
// file, $XDG_CONFIG_HOME/kt7604/comm.set (~/.config/kt7604/comm.set): the start-up reads the
// first that exists of the user's file, the one beside the executable and the system default
// (/etc/kt7604/comm.set for a package installed in /usr), and a save always goes to the
// user's file, so the others are never changed. On Windows the user's file is
// %APPDATA%\kt7604\comm.set, a tool under Program Files counts as installed, and its default is
// the comm.set installed beside it.

#include <filesystem>

#include "serial/device_names.h"

namespace kt7604 {

struct SettingsFiles {
    std::filesystem::path read;  // the start-up's
    std::filesystem::path save;  // the settings save's
};

struct SettingsPlaces {
    std::filesystem::path programDirectory;
    bool programDirectoryWritable = true;
    // The user's configuration directory ($XDG_CONFIG_HOME); empty when none is known.
    std::filesystem::path userConfigDirectory;
    std::filesystem::path systemDefault;  // the system's comm.set
};

SettingsFiles LocateSettings(const SettingsPlaces& places);

// Whether the tool may keep its settings in its own directory: the directory is writable for
// this process and is not the directory the programs are installed in (root could write
// there, but the package owns it).
bool ProgramDirectoryWritable(const std::filesystem::path& directory,
                              const std::filesystem::path& installedBinDirectory);

// The files of a program in `programDirectory` under this build's installation directories
// (the programs' directory, and the system default's place relative to it, so that an
// installation unpacked into another root finds its own): what the window and kt7604ctl use.
SettingsFiles SettingsFilesOfProgram(const std::filesystem::path& programDirectory);

// The directory of the running executable, symbolic links resolved; empty if unknown.
std::filesystem::path RunningProgramDirectory();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config, else the .config
// directory in the home directory of the user database; empty when no home is known.
std::filesystem::path UserConfigDirectory(
    const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace kt7604
