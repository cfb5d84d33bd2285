#pragma once
// Connects every event of frmMain to its handler: the Load sequence, the port list, the
// settings save, the data query buttons and Timer2, the parameter rows, the address buttons.

#include <filesystem>

#include "comm_settings/settings_location.h"
#include "window_engine/form.h"

namespace kt7604 {

class frmMain;

// The start-up reads settings.read, the save writes settings.save. `form` must outlive the
// window's events.
void ConnectHandlers(frmMain& window, Form& form, const SettingsFiles& settings);

}  // namespace kt7604
