#pragma once
// A window, a port and an exchange state wired into one Form, as the handlers get them.

#include <gtest/gtest.h>

#include "tests/support/plain_window.h"
#include "tests/support/scripted_port.h"
#include "window_engine/form.h"

namespace kt7604::testing {

class FormFixture : public ::testing::Test {
protected:
    PlainWindow window;
    ScriptedPort port;
    ExchangeState state;
    Form form{window, port, state};

    // The port as the start-up leaves it when it opened: open, threshold 11.
    void OpenPort() {
        port.ForceOpen(true);
        state.linkActive = true;
        state.expectedReplyLength = 11;
        ASSERT_TRUE(port.SetRThreshold(11));
        port.log.clear();
    }
};

}  // namespace kt7604::testing
