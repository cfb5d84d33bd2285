#pragma once
// Connects every event of the window to its handler: frmMain's (the Load sequence, the port
// list, the settings save, the data query buttons and Timer2, the parameter rows, the address
// buttons) and the port's receive notification (the reply handler).

#include <filesystem>

#include "comm_settings/settings_location.h"
#include "window_engine/form.h"

namespace kt7604 {

class frmMain;

// The start-up reads settings.read, the save writes settings.save. `form` must outlive the
// window's and the port's events.
void ConnectHandlers(frmMain& window, Form& form, const SettingsFiles& settings);

}  // namespace kt7604
