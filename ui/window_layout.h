#pragma once
// The main window's layout as data: one row per frame and control, with its place in twips,
// caption or default text, font, colour and tooltip. The window builds itself from these rows;
// nothing here depends on Qt. The texts of the measurement and parameter rows are the sensor's
// (sensor/measurement.h, sensor/parameters.h); this table places them.

#include <span>
#include <string>
#include <string_view>

#include "window_engine/window_controls.h"

namespace kt7604::layout {

enum class Kind {
    Form,      // the window itself: caption and client area
    Frame,     // captioned group box
    Panel,     // borderless grey panel
    Label,     // grey unless transparent, plain text
    TextBox,   // single line
    TextArea,  // several lines with a vertical scroll bar
    Button,
    List,   // drop-down list with an editable text field
    Image,  // a lamp picture scaled to the control's size
    Line,   // a stroke; its geometry holds the two end points
};

enum class FontRole {
    Default,  // the window's font
    Large,    // the data query buttons
    Value,    // the measurement value boxes
    Name,     // the measurement names
    Unit,     // the measurement units
};

enum class Align { Left, Center };

struct FontSpec {
    std::string_view family;  // as the layout asks for it; see window_fonts.h for what renders
    double pointSize;
    int weight;  // 100 (thin) to 900 (black), 400 normal, 700 bold
};

// Left, top, width and height in twips, relative to the containing frame or panel (to the
// client area for the frames). A line stores its end points instead: x1, y1, x2, y2.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ControlRow {
    std::string_view name;
    int index = -1;  // member of a control array; -1 for a single control
    Kind kind = Kind::Label;
    std::string_view parent;  // a frame or panel; empty for the window's client area
    Twips place;
    std::string_view caption;  // caption or default text
    FontRole font = FontRole::Default;
    Rgb color = kBlack;  // text colour
    bool transparent = false;
    Align align = Align::Left;
    std::string_view tooltip;
    std::span<const std::string_view> entries;  // a list's entries, in order
    bool wordWrap = false;                      // a label whose height holds two lines
    bool visible = true;
};

// Grey background of the window, its frames, panels and labels.
inline constexpr Rgb kGrey{224, 224, 224};

// Every control, parents before their children. Among siblings of one kind, a later row lies
// above an earlier one; labels, images and lines lie below every other control of their
// container, whatever their row.
std::span<const ControlRow> Controls();

const FontSpec& Font(FontRole role);

// The object name of a control: "txtValue(2)" for a member of an array, else its name.
std::string ObjectName(const ControlRow& row);

// Twips to device-independent pixels: 15 twips to a pixel at 96 dpi, times scale.
int ToPixels(int twips, double scale);

}  // namespace kt7604::layout
