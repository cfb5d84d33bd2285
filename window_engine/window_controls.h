#pragma once
// The narrow view of the main window that the window's engine (the transmit sequences, the
// reply handler, the operations and the port set-up) works through: its named controls, each
// reduced to the properties that some handler reads or writes. The Qt window implements it over its
// widgets; tests implement it as plain data. Control names are the window's own (txtStationID,
// txtValue(k), lblErrCounter, ...). All texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace kt7604 {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};

class TextBox {
public:
    virtual ~TextBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual Rgb ForeColor() const = 0;
    virtual void SetForeColor(Rgb color) = 0;
};

class Label {
public:
    virtual ~Label() = default;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
};

// A drop-down list with an editable text field. ListIndex -1 means no entry is selected
// (also after the operator typed into the text field).
class ListBox {
public:
    virtual ~ListBox() = default;
    virtual int ListCount() const = 0;
    // Text of the entry at a position; empty past the last entry.
    virtual std::string List(int index) const = 0;
    virtual int ListIndex() const = 0;
    // Selects an entry. Like an operator's choice it raises the list's Click event at once,
    // nested inside this call, when the list has a Click handler.
    virtual void SetListIndex(int index) = 0;
};

class Timer {
public:
    virtual ~Timer() = default;
    virtual int Interval() const = 0;  // milliseconds; 0 raises no ticks
    virtual void SetInterval(int milliseconds) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// The three lamps of the link indicator; showing one brings its image to the front.
enum class Lamp { imgNotConnected, ImgYellow, imgConnected };

enum class MsgIcon { None, Warning };

class WindowControls {
public:
    static constexpr int kValueBoxes = 5;     // txtValue(0..4)
    static constexpr int kParameterRows = 8;  // txtsetValue(0..7)

    virtual ~WindowControls() = default;

    virtual TextBox& txtStationID() = 0;
    virtual TextBox& txtFunID() = 0;
    virtual TextBox& txtStartID() = 0;
    virtual TextBox& txtDataLength() = 0;
    virtual TextBox& txtTimerSet() = 0;
    virtual TextBox& txtCommand() = 0;
    virtual TextBox& txtState() = 0;
    virtual TextBox& txtValue(int index) = 0;     // 0..4
    virtual TextBox& txtsetValue(int index) = 0;  // 0..7
    virtual TextBox& txtSetID(int index) = 0;     // 0: present address, 1: new address

    virtual Label& lblCounter() = 0;
    virtual Label& lblErrCounter() = 0;

    virtual ListBox& Combo1() = 0;  // port list
    virtual ListBox& Combo2() = 0;  // baud list

    virtual Timer& Timer2() = 0;

    virtual void SetPictureShowVisible(bool visible) = 0;
    virtual void ShowLamp(Lamp lamp) = 0;

    // A modal message box with an OK button. An empty title stands for the application's
    // title. Returns when the operator has closed it.
    virtual void MsgBox(std::string_view text, MsgIcon icon = MsgIcon::None,
                        std::string_view title = {}) = 0;
};

}  // namespace kt7604
