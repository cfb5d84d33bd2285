#pragma once
// A window, a scripted port and a comm.set in a directory of its own, with the port list's
// Click wired to the port selection as the window wires it.

#include "tests/support/form_fixture.h"
#include "tests/support/settings_directory.h"
#include "window_engine/port_setup.h"

namespace kt7604::testing {

class PortSetupFixture : public FormFixture, public SettingsDirectory {
protected:
    PortSetupFixture() {
        window.combo1.onClick = [this] { SelectPort(form); };
    }
};

}  // namespace kt7604::testing
