/*
 * Holds the window's controls as a table made at compile time, with the fonts they ask for and the
 * conversion from twips to pixels. Small functions such as Name() and ParamValue() make the rows
 * that repeat, and Row's setters add what differs from the defaults. Unwrap() then copies the
 * plain ControlRow out of each Row into kControls, which Controls() hands out. A row names its
 * parent by text, and its index tells controls of the same name apart.
 */
#include "ui/window_layout.h"

#include <array>
#include <cmath>
#include <string>

#include "sensor/measurement.h"
#include "sensor/parameters.h"
#include "ui/maker_contact.h"
#include "ui/window_texts.h"

namespace kt7604::layout {
namespace {

// One row of the table, with the properties that most controls leave at their defaults set by
// name.
struct Row {
    ControlRow row;

    constexpr Row(Kind kind, std::string_view name, int index, std::string_view parent, Twips place,
                  std::string_view caption = {}) {
        row.kind = kind;
        row.name = name;
        row.index = index;
        row.parent = parent;
        row.place = place;
        row.caption = caption;
    }
    // Like the other setters, this changes a copy and returns it, so calls can be chained in a
    // constant expression. The row it is called on stays as it was: a result that is not used is
    // lost.
    constexpr Row Font(FontRole font) const {
        Row r = *this;
        r.row.font = font;
        return r;
    }
    constexpr Row Red() const {
        Row r = *this;
        r.row.color = kRed;
        return r;
    }
    constexpr Row Transparent() const {
        Row r = *this;
        r.row.transparent = true;
        return r;
    }
    constexpr Row Centered() const {
        Row r = *this;
        r.row.align = Align::Center;
        return r;
    }
    constexpr Row Tip(std::string_view tooltip) const {
        Row r = *this;
        r.row.tooltip = tooltip;
        return r;
    }
    // The span refers to the entries and does not copy them, so they must be constants that live
    // as long as the table.
    constexpr Row Entries(std::span<const std::string_view> entries) const {
        Row r = *this;
        r.row.entries = entries;
        return r;
    }
    // Only allows wrapping; the room for a second line comes from the row's place. The hint that
    // uses it is 495 twips high, 33 pixels at scale 1, where the other hints have 255, or 17
    // pixels.
    constexpr Row TwoLines() const {
        Row r = *this;
        r.row.wordWrap = true;
        return r;
    }
    // Clears the flag of this row alone: the rows inside PictureShow keep their own.
    constexpr Row Hidden() const {
        Row r = *this;
        r.row.visible = false;
        return r;
    }
};

using enum Kind;
// Negative, because 0 is a real index: ObjectName() adds no number to such a name.
constexpr int kSingle = -1;

// A measurement's name label, value box and unit label; quantity k's texts come from the
// sensor's table.
constexpr const sensor::Quantity& QuantityOf(int k) {
    // There is no range check at run time, but the rows are constant expressions, so a k outside
    // the sensor's table does not compile.
    return sensor::kQuantities[static_cast<std::size_t>(k)];
}
// `index` belongs to the control and `quantity` to the sensor's table; they need not agree. Names
// and units share "lblDanWei", so no index may serve twice: quantity 1 has its name in
// lblDanWei(1) and its unit in lblDanWei(8).
constexpr Row Name(int index, Twips place, int quantity) {
    return Row(Label, "lblDanWei", index, "PictureShow", place, QuantityOf(quantity).label)
        .Font(FontRole::Name)
        .Transparent();
}
// Takes no quantity, since every value box opens with the same text; the calls below give box k to
// quantity k.
constexpr Row Value(int index, Twips place) {
    return Row(TextBox, "txtValue", index, "PictureShow", place, texts::kValue)
        .Font(FontRole::Value)
        .Centered();
}
constexpr Row Unit(int index, Twips place, int quantity) {
    return Row(Label, "lblDanWei", index, "PictureShow", place, QuantityOf(quantity).labelUnit)
        .Font(FontRole::Unit)
        .Red()
        .Transparent();
}

// A parameter row's name label, value box and buttons, all at the row's top except the name,
// and the hint under it; the caption and hint of row i come from the sensor's table.
constexpr const sensor::ParameterRow& ParamRowOf(int i) {
    return sensor::kParameterRowInfo[static_cast<std::size_t>(i)];
}
constexpr Row ParamName(int i, Twips place) {
    return Row(Label, "lblsetValue", i, "Frame7", place, ParamRowOf(i).caption);
}
// Only the top varies, which keeps the rows in columns: the box runs from 2040 to 3015, the read
// button from 3120 to 4335 and the write button from 4560 to 5775, inside the 5895 of Frame7.
constexpr Row ParamValue(int i, int top) {
    return Row(TextBox, "txtsetValue", i, "Frame7", {2040, top, 975, 270},
               texts::kSetValue[static_cast<std::size_t>(i)])
        .Centered();
}
constexpr Row ParamRead(int i, int top) {
    return Row(Button, "cmdREAD", i, "Frame7", {3120, top, 1215, 375}, "读出");
}
// The caption is passed in because row 0 has a different one from the rest.
constexpr Row ParamWrite(int i, int top, std::string_view caption) {
    return Row(Button, "cmdSet", i, "Frame7", {4560, top, 1215, 375}, caption);
}
// `member` is the index within "Label2", not the parameter row: the hint of row 0 is Label2(1).
// Frame12 takes 7 and 13 of the same name, so a new hint needs a number that neither frame uses.
constexpr Row ParamHint(int member, Twips place, int i) {
    return Row(Label, "Label2", member, "Frame7", place, ParamRowOf(i).hint).Red();
}

constexpr std::string_view kLampTip = "数据采集通讯状态指示";

// A row stands below the row of the parent it names; keep that order when adding one. Places count
// from the parent's corner: Label3 has left 120 although its Frame5 starts at 6360. An empty
// parent marks the form itself and what lies directly on it.
constexpr std::array kRows = std::to_array<Row>({
    Row(Form, "frmMain", kSingle, "", {0, 0, 12330, 11355},
        "KT7604光照度CO2温湿度及气压传感器工具软件-Corvanta " KT7604_MAKER_WEB),

    Row(Frame, "Frame10", kSingle, "", {120, 120, 6015, 735}, "MODBUS设置"),
    Row(Label, "Label8", 0, "Frame10", {120, 360, 855, 255}, "设备地址"),
    Row(TextBox, "txtStationID", kSingle, "Frame10", {840, 360, 495, 270}, texts::kStationID)
        .Centered(),
    Row(Label, "Label8", 3, "Frame10", {1560, 360, 855, 255}, "功 能 码"),
    Row(TextBox, "txtFunID", kSingle, "Frame10", {2280, 360, 495, 270}, texts::kFunID).Centered(),
    Row(Label, "Label8", 1, "Frame10", {2880, 360, 855, 255}, "超始地址"),
    Row(TextBox, "txtStartID", kSingle, "Frame10", {3600, 360, 495, 270}, texts::kStartID)
        .Centered(),
    Row(Label, "Label8", 2, "Frame10", {4320, 360, 735, 255}, "数据长度"),
    Row(TextBox, "txtDataLength", kSingle, "Frame10", {5040, 360, 495, 270}, texts::kDataLength)
        .Centered(),

    Row(Frame, "Frame5", kSingle, "", {6360, 120, 5835, 780}, "串口设置"),
    Row(Label, "Label3", kSingle, "Frame5", {120, 240, 615, 255}, "串口号"),
    Row(List, "Combo1", kSingle, "Frame5", {720, 240, 1095, 300}, texts::kCombo1Text)
        .Entries(texts::kCombo1Entries),
    Row(Label, "Label5", 2, "Frame5", {2040, 240, 615, 255}, "波特率"),
    Row(List, "Combo2", kSingle, "Frame5", {2640, 240, 1095, 300}, texts::kCombo2Text)
        .Entries(texts::kCombo2Entries),
    Row(Button, "cmdCom", kSingle, "Frame5", {4200, 240, 1095, 375}, "保存设置"),

    Row(Frame, "Frame2", kSingle, "", {120, 960, 6135, 5415}, "观察窗"),
    Row(Panel, "PictureShow", kSingle, "Frame2", {120, 240, 5895, 5055}).Hidden(),
    Name(2, {120, 240, 1455, 495}, 0),
    Value(0, {1920, 120, 2895, 780}),
    Unit(0, {4920, 480, 735, 495}, 0),
    Name(1, {120, 1110, 1455, 495}, 1),
    Value(1, {1920, 1050, 2895, 840}),
    Unit(8, {4920, 1380, 855, 495}, 1),
    Name(5, {120, 1980, 1695, 615}, 2),
    Value(2, {1920, 2040, 2895, 840}),
    Unit(10, {4920, 2280, 975, 495}, 2),
    Name(6, {120, 2970, 1695, 615}, 3),
    Value(3, {1920, 3030, 2895, 840}),
    Unit(3, {4920, 3180, 855, 495}, 3),
    Name(9, {120, 3960, 1695, 615}, 4),
    Value(4, {1920, 3840, 2895, 840}),
    Unit(11, {4920, 4080, 855, 495}, 4),

    Row(Frame, "Frame6", kSingle, "", {6360, 960, 5895, 615}, "运行状态指示"),
    Row(Panel, "Picture2", kSingle, "Frame6", {120, 240, 900, 255}),
    // The lamps lie on one another, red on top when the window opens.
    Row(Image, "imgConnected", kSingle, "Picture2", {360, 0, 240, 240}).Tip(kLampTip),
    Row(Image, "ImgYellow", kSingle, "Picture2", {360, 0, 240, 240}).Tip(kLampTip),
    Row(Image, "imgNotConnected", kSingle, "Picture2", {360, 0, 225, 240}).Tip(kLampTip),
    Row(Label, "lblErrCounter", kSingle, "Frame6", {1200, 240, 855, 255}, texts::kCounter)
        .Centered()
        .Tip("误码率"),
    Row(Line, "Line1", kSingle, "Frame6", {2160, 240, 2040, 480}),
    Row(Label, "lblCounter", kSingle, "Frame6", {2280, 240, 735, 255}, texts::kCounter)
        .Centered()
        .Tip("测试统计"),

    Row(Frame, "Frame7", kSingle, "", {6360, 1680, 5895, 6135}, "参数"),
    ParamName(0, {240, 360, 1215, 255}),
    ParamValue(0, 360),
    ParamRead(0, 360),
    ParamWrite(0, 360, "写入"),
    ParamHint(1, {240, 720, 2175, 255}, 0),
    ParamName(1, {240, 1080, 1095, 255}),
    ParamValue(1, 1080),
    ParamRead(1, 1080),
    ParamWrite(1, 1080, "设置"),
    ParamHint(3, {120, 1440, 2895, 495}, 1).TwoLines(),
    ParamName(2, {240, 1920, 1695, 375}),
    ParamValue(2, 1800),
    ParamRead(2, 1800),
    ParamWrite(2, 1800, "设置"),
    ParamHint(6, {240, 2160, 1695, 255}, 2),
    ParamName(3, {120, 2520, 1335, 255}),
    ParamValue(3, 2520),
    ParamRead(3, 2520),
    ParamWrite(3, 2520, "设置"),
    ParamHint(0, {240, 2880, 2655, 255}, 3),
    ParamName(4, {120, 3360, 1335, 255}),
    ParamValue(4, 3240),
    ParamRead(4, 3240),
    ParamWrite(4, 3240, "设置"),
    ParamHint(2, {240, 3720, 2415, 255}, 4),
    ParamName(5, {120, 4080, 1575, 255}),
    ParamValue(5, 3960),
    ParamRead(5, 3960),
    ParamWrite(5, 3960, "设置"),
    ParamHint(4, {240, 4440, 2655, 255}, 5),
    ParamName(6, {120, 4680, 1575, 255}),
    ParamValue(6, 4680),
    ParamRead(6, 4680),
    ParamWrite(6, 4680, "设置"),
    ParamHint(5, {240, 5040, 2655, 255}, 6),
    ParamName(7, {120, 5400, 1575, 255}),
    ParamValue(7, 5400),
    ParamRead(7, 5400),
    ParamWrite(7, 5400, "设置"),
    ParamHint(8, {240, 5760, 2655, 255}, 7),

    Row(Frame, "Frame12", kSingle, "", {120, 6360, 6135, 1455}, "设备地址修改操作"),
    // The two address boxes sit in the gaps of this caption.
    Row(Label, "Label2", 7, "Frame12", {360, 480, 1575, 255}, "将地址       改为"),
    Row(TextBox, "txtSetID", 0, "Frame12", {960, 480, 435, 270}, texts::kSetID[0]),
    Row(TextBox, "txtSetID", 1, "Frame12", {2280, 480, 555, 270}, texts::kSetID[1]),
    Row(Label, "Label2", 13, "Frame12", {360, 960, 1815, 255}, "地址值范围为：1-249").Red(),
    Row(Button, "cmdChangeID", kSingle, "Frame12", {4080, 240, 1215, 495}, "执行"),
    Row(Button, "cmdReadAdd", kSingle, "Frame12", {4080, 840, 1215, 495}, "读地址"),

    Row(Frame, "Frame11", kSingle, "", {120, 8040, 12135, 1215}, "数据查询操作"),
    Row(Label, "Label8", 4, "Frame11", {960, 480, 1215, 255}, "定时时长(ms)"),
    Row(TextBox, "txtTimerSet", kSingle, "Frame11", {2400, 480, 615, 270}, texts::kTimerSet),
    Row(Button, "comDoOnce", kSingle, "Frame11", {3240, 360, 1680, 600}, "单次")
        .Font(FontRole::Large),
    Row(Button, "cmdOneM", kSingle, "Frame11", {5280, 360, 1920, 600}, "循环")
        .Font(FontRole::Large),
    Row(Button, "cmdStopOnce", kSingle, "Frame11", {7440, 360, 1800, 600}, "停止")
        .Font(FontRole::Large),
    Row(Button, "Command1", kSingle, "Frame11", {9480, 360, 2400, 600}, "主动上传模式")
        .Font(FontRole::Large),

    Row(Frame, "Frame1", kSingle, "", {120, 9360, 12135, 1335}, "二次开发命令观察窗口"),
    Row(Label, "Label1", kSingle, "Frame1", {120, 240, 855, 255}, "发送命令:"),
    Row(TextBox, "txtCommand", kSingle, "Frame1", {960, 240, 4575, 315}),
    Row(Label, "Label7", kSingle, "Frame1", {120, 600, 855, 255}, "接收命令:"),
    Row(TextArea, "txtState", kSingle, "Frame1", {960, 600, 10935, 615}),

    // Wider than the client area: the window cuts it at its right edge.
    Row(Label, "Label4", kSingle, "", {120, 10800, 12375, 255},
        "本产品由Corvanta开发 联系电话： " KT7604_MAKER_PHONE " 网址：" KT7604_MAKER_WEB),
});

// Callers get a span of ControlRow, which needs these rows side by side in an array of their own
// type. The length follows kRows, so a new row needs no count changed.
constexpr std::array<ControlRow, kRows.size()> Unwrap() {
    std::array<ControlRow, kRows.size()> rows{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        rows[i] = kRows[i].row;
    }
    return rows;
}

// Finished at compile time, so it can be read even while other static objects are being
// initialised.
constexpr std::array kControls = Unwrap();

// Requested as the layout gives them; window_fonts.cpp maps the Windows faces to installed ones.
// The window's own font has half-width Latin letters and blanks like the classic Chinese system
// face the layout was drawn with, so "将地址       改为" opens its gap where the box sits and
// the short labels end where their boxes begin.
constexpr std::array<FontSpec, 5> kFonts = {{
    {"Noto Sans Mono CJK SC", 9, 400},  // Default
    {"宋体", 14.25, 700},               // Large
    {"宋体", 36, 400},                  // Value
    {"Perpetua Titling MT", 18, 300},   // Name
    {"Arial Black", 18, 900},           // Unit
}};

}  // namespace

// The span looks into a constant that lasts for the whole program, so callers may keep it.
std::span<const ControlRow> Controls() {
    return kControls;
}

// The role is the index, so the entries of kFonts must stand in the order of FontRole's values.
// at() throws std::out_of_range for a value of 5 or more, as when a role is added without its
// font.
const FontSpec& Font(FontRole role) {
    return kFonts.at(static_cast<std::size_t>(role));
}

// Row "txtValue" with index 3 gives "txtValue(3)", and index 0 gets its number too; "frmMain",
// with kSingle, stays as it is.
std::string ObjectName(const ControlRow& row) {
    std::string name(row.name);
    if (row.index >= 0) {
        name += '(' + std::to_string(row.index) + ')';
    }
    return name;
}

// At scale 1, 15 twips make a pixel: a width of 855 gives 57. Other scales can leave fractions,
// which lround() takes to the nearest pixel and halves away from zero: 270 twips at 1.25 are 22.5,
// so 23. The product is formed in floating point, so nothing is cut off before the rounding.
int ToPixels(int twips, double scale) {
    return static_cast<int>(std::lround(twips * scale / 15.0));
}

}  // namespace kt7604::layout
