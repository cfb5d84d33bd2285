#pragma once
// The main window as plain data, for tests of the handlers without a display. It starts with
// the window's default texts; message boxes are recorded and return at once.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "window_engine/window_controls.h"

namespace kt7604::testing {

struct PlainTextBox : TextBox {
    std::string text;
    Rgb color = kBlack;
    int writes = 0;  // SetText calls, to see that a box was left alone
    explicit PlainTextBox(std::string_view initial = {}) : text(initial) {}
    std::string Text() const override { return text; }
    void SetText(std::string_view t) override {
        text = t;
        ++writes;
    }
    Rgb ForeColor() const override { return color; }
    void SetForeColor(Rgb c) override { color = c; }
};

struct PlainLabel : Label {
    std::string caption;
    explicit PlainLabel(std::string_view initial = {}) : caption(initial) {}
    std::string Caption() const override { return caption; }
    void SetCaption(std::string_view c) override { caption = c; }
};

struct PlainList : ListBox {
    std::vector<std::string> entries;
    std::string text;
    int index = -1;
    std::function<void()> onClick;
    int ListCount() const override { return static_cast<int>(entries.size()); }
    std::string List(int i) const override {
        return i >= 0 && i < ListCount() ? entries[static_cast<std::size_t>(i)] : std::string();
    }
    int ListIndex() const override { return index; }
    void SetListIndex(int i) override {
        index = i;
        if (i >= 0 && i < ListCount()) {
            text = entries[static_cast<std::size_t>(i)];
        }
        if (onClick) {
            onClick();
        }
    }
    // The operator types into the text field: no entry is selected any more.
    void Type(std::string_view t) {
        text = t;
        index = -1;
    }
};

struct PlainTimer : Timer {
    int interval = 0;
    bool enabled = true;  // a timer's enabled flag defaults on; interval 0 keeps it silent
    int Interval() const override { return interval; }
    void SetInterval(int ms) override { interval = ms; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool e) override { enabled = e; }
    bool Ticking() const { return enabled && interval > 0; }
};

struct Message {
    std::string text;
    MsgIcon icon;
    std::string title;
};

class PlainWindow : public WindowControls {
public:
    PlainWindow();

    PlainTextBox stationID, funID, startID, dataLength, timerSet, command, state;
    std::array<PlainTextBox, 5> value;
    std::array<PlainTextBox, 8> setValue;
    std::array<PlainTextBox, 2> setID;
    PlainLabel counter, errCounter;
    PlainList combo1, combo2;
    PlainTimer timer2;
    bool pictureShowVisible = false;
    Lamp front = Lamp::imgNotConnected;
    std::vector<Lamp> lampHistory;
    std::vector<Message> messages;
    // Called while a message box is "open", before MsgBox returns.
    std::function<void(const Message&)> onMessage;

    TextBox& txtStationID() override { return stationID; }
    TextBox& txtFunID() override { return funID; }
    TextBox& txtStartID() override { return startID; }
    TextBox& txtDataLength() override { return dataLength; }
    TextBox& txtTimerSet() override { return timerSet; }
    TextBox& txtCommand() override { return command; }
    TextBox& txtState() override { return state; }
    TextBox& txtValue(int i) override { return value.at(static_cast<std::size_t>(i)); }
    TextBox& txtsetValue(int i) override { return setValue.at(static_cast<std::size_t>(i)); }
    TextBox& txtSetID(int i) override { return setID.at(static_cast<std::size_t>(i)); }
    Label& lblCounter() override { return counter; }
    Label& lblErrCounter() override { return errCounter; }
    ListBox& Combo1() override { return combo1; }
    ListBox& Combo2() override { return combo2; }
    Timer& Timer2() override { return timer2; }
    void SetPictureShowVisible(bool visible) override { pictureShowVisible = visible; }
    void ShowLamp(Lamp lamp) override {
        front = lamp;
        lampHistory.push_back(lamp);
    }
    void MsgBox(std::string_view text, MsgIcon icon, std::string_view title) override {
        messages.push_back({std::string(text), icon, std::string(title)});
        if (onMessage) {
            onMessage(messages.back());
        }
    }

    // Texts of the message boxes shown so far.
    std::vector<std::string> MessageTexts() const;
};

}  // namespace kt7604::testing
