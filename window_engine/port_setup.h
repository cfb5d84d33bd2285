#pragma once
// Port settings and start-up: the window's Load sequence, the port selection (Click of
// Combo1) and the settings save (Click of cmdCom). Which comm.set they read and write is
// settings_location.h's choice.

#include <filesystem>

#include "window_engine/form.h"

namespace kt7604 {

// RThreshold = 1, then InputMode = binary; run right after opening the port.
void OpenOnComm(SerialPort& port);

// Load of frmMain. settingsFile is the comm.set to read.
void StartUp(Form& form, const std::filesystem::path& settingsFile);

// Click of Combo1.
void SelectPort(Form& form);

// Click of cmdCom. settingsFile is the comm.set to write.
void SaveSettings(Form& form, const std::filesystem::path& settingsFile);

}  // namespace kt7604
