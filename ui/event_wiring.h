#pragma once
// Connects every event of frmMain to its handler: the Load sequence, the port list, the
// settings save, the data query buttons and Timer2, the parameter rows, the address buttons.

#include <filesystem>

#include "protocol/form.h"

namespace kt7604 {

class frmMain;

// settingsFile is comm.set beside the executable. `form` must outlive the window's events.
void ConnectHandlers(frmMain& window, Form& form, const std::filesystem::path& settingsFile);

}  // namespace kt7604
