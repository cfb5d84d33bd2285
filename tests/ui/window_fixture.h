#pragma once
// A fresh main window for each test, and lookups of its widgets by control name.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "ui/frm_main.h"

namespace kt7604::testing {

class WindowTest : public ::testing::Test {
protected:
    frmMain window;

    // The widget with this control name and class. Throws when there is none, which fails
    // the test that asked.
    template <class W = QWidget>
    W* Find(const QString& name) {
        W* widget = window.findChild<W*>(name);
        if (widget == nullptr) {
            throw std::runtime_error("no control " + name.toStdString() +
                                     " of the class asked for");
        }
        return widget;
    }
};

}  // namespace kt7604::testing
