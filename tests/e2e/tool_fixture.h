#pragma once
// The whole tool for one test: the real window over the real serial port, with comm.set in
// the test's own temporary directory, message boxes recorded instead of shown, and the
// operator's gestures (clicks, typing, picking a list entry) sent as real input events.

#include <gtest/gtest.h>

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/tool.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {

struct ShownMessage {
    std::string text;
    QMessageBox::Icon icon;
    std::string title;
    std::string detail;  // the line under the text; empty when there is none
};

class ToolFixture : public ::testing::Test {
protected:
    // The window and its port go first, before the devices and files they use.
    void TearDown() override;

    std::filesystem::path SettingsFile() const { return dir.path() / "comm.set"; }
    static void WriteFile(const std::filesystem::path& file, std::string_view content);
    // The file's bytes; "<missing>" when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& file);

    // Port number n opens `device` (KT7604_COM<n>) for the rest of the test.
    void MapPort(int n, const std::string& device);

    // Makes the tool over `settingsFile` (comm.set in the temporary directory unless told
    // otherwise), runs its Load event and shows the window.
    void StartTool();
    void StartTool(const std::filesystem::path& settingsFile);
    // The same with the files an installed tool would read and save (settings_location.h).
    void StartTool(const SettingsFiles& settings);
    // Closes the window as the operator would end the program: nothing is saved.
    void StopTool();

    Tool& tool() { return *tool_; }
    frmMain& window() { return tool_->window(); }

    // The window's widget with this control name and class; throws when there is none.
    template <class W = QWidget>
    W* Find(const QString& name) {
        W* widget = window().findChild<W*>(name);
        if (widget == nullptr) {
            throw std::runtime_error("no control " + name.toStdString() + " of that class");
        }
        return widget;
    }

    // A left click on the button, as the operator gives it.
    void Click(const QString& button);
    // Replaces the text of a text box (or of a list's text field) as the operator would:
    // select all, erase, then type; a long text is pasted rather than typed key by key.
    void Type(const QString& box, const QString& text);
    // The operator opens the list and clicks the entry at this position.
    void Pick(const QString& list, int index);

    // What the window shows.
    std::string Text(const QString& box);       // a text box or a list's text field
    std::string Caption(const QString& label);  // a label
    QColor TextColor(const QString& box);
    QString FrontLamp();                     // "imgConnected", "ImgYellow", "imgNotConnected"
    int SelectedEntry(const QString& list);  // -1: none

    std::vector<std::string> MessageTexts() const;

    TempDir dir;
    std::vector<ShownMessage> messages;

private:
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<Tool> tool_;
};

}  // namespace kt7604::testing
