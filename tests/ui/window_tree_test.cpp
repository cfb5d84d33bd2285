// The widget tree against the window's layout: every frame and control by its control name,
// with its class, container, place in pixels at 96 dpi, caption or default text, font, text
// colour, background, alignment and tooltip.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"
#include "ui/maker_contact.h"
#include "ui/slanted_line.h"

namespace kt7604 {
namespace {

// Compares the live widget tree with a hand-written table of the controls expected. Groups() is
// that table, and it serves twice: WindowTreeTest runs once for each group and checks its controls
// one by one, and NoControlBeyondTheLayout uses all the names together to find widgets that are
// missing or extra. A control added to the window therefore needs a row here, and a member of a
// control array also needs its index in ControlArraysHoldExactlyTheirMembers. Positions are
// written at 96 dpi and go through the window's own Scale() before they are compared. The
// remaining tests look at the window itself, its stacking order and Line1.
enum class FontKind { Window, Large, Value, Name, Unit };
// Grey means that the widget fills its own background with kGrey, Clear that it fills none and
// shows what it lies on. Any leaves the background unchecked.
enum class Fill { Grey, Clear, Any };
// Only the horizontal part of the alignment is meant; Any leaves it unchecked.
enum class Align { Left, Center, Any };

// The rows are filled by position, so the order of the fields matters. A row may stop after px, as
// that of Line1 does, and the defaults then apply. The default text, font and tooltip are
// expectations too: a control with a tooltip that its row does not mention fails.
struct Control {
    const char* name;
    // The name from the meta-object, with its namespace, as in "kt7604::SlantedLine". A subclass
    // with a meta-object of its own would report another name.
    const char* cls;
    // The object name of the direct parent, not of some container further up.
    const char* parent;
    // Given as x, y, width and height, relative to the parent.
    QRect px;  // at 96 dpi
    const char* text = "";
    FontKind font = FontKind::Window;
    // Compared for labels and single-line boxes only.
    QColor color = Qt::black;
    Fill fill = Fill::Any;
    Align align = Align::Any;
    const char* tooltip = "";
};

struct Group {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<Control> controls;
};

void PrintTo(const Group& row, std::ostream* os) {
    *os << row.name;
}

const QColor kRed(255, 0, 0);
const QColor kGrey(224, 224, 224);

// Shorthands for the kinds of control.
Control Frame(const char* name, QRect px, const char* caption) {
    // Every frame is a direct child of the window.
    return {name, "QGroupBox", "frmMain", px, caption, FontKind::Window, Qt::black, Fill::Grey};
}
Control Lbl(const char* name, const char* parent, QRect px, const char* caption,
            QColor color = Qt::black) {
    // Labels made here have a grey background of their own and text at the left; those on the
    // measurement panel are clear and have their own shorthands.
    return {name, "QLabel", parent, px, caption, FontKind::Window, color, Fill::Grey, Align::Left};
}
Control Box(const char* name, const char* parent, QRect px, const char* text,
            Align align = Align::Left) {
    return {name, "QLineEdit", parent, px, text, FontKind::Window, Qt::black, Fill::Any, align};
}
Control Btn(const char* name, const char* parent, QRect px, const char* caption,
            FontKind font = FontKind::Window) {
    // The colour stays at its default, which is not compared for buttons.
    return {name, "QPushButton", parent, px, caption, font};
}
Control MeasureName(const char* name, QRect px, const char* caption) {
    // Clear, so that the panel's grey shows through; the alignment is left unchecked.
    return {name, "QLabel", "PictureShow", px, caption, FontKind::Name, Qt::black, Fill::Clear};
}
Control MeasureValue(const char* name, QRect px) {
    // The measured values start as "0", before anything has been read.
    return {name,      "QLineEdit", "PictureShow", px, "0", FontKind::Value,
            Qt::black, Fill::Any,   Align::Center};
}
Control MeasureUnit(const char* name, QRect px, const char* caption) {
    return {name, "QLabel", "PictureShow", px, caption, FontKind::Unit, kRed, Fill::Clear};
}
Control Lamp(const char* name, QRect px) {
    // The lamps are labels that show pictures, so their text is empty. All of them start at the
    // same point of Picture2 and lie over each other, and they share one tooltip.
    return {name,       "QLabel",
            "Picture2", px,
            "",         FontKind::Window,
            Qt::black,  Fill::Any,
            Align::Any, "数据采集通讯状态指示"};
}

// Built at the first call and returned by reference, so the parameterised test and the name check
// work from the same table. Runs of spaces inside the captions are part of the expected text:
// those in Label2(7) make room for the address boxes.
const std::vector<Group>& Groups() {
    static const std::vector<Group> groups = {
        {"Frames",
         {
             Frame("Frame10", {8, 8, 401, 49}, "MODBUS设置"),
             Frame("Frame5", {424, 8, 389, 52}, "串口设置"),
             Frame("Frame2", {8, 64, 409, 361}, "观察窗"),
             Frame("Frame6", {424, 64, 393, 41}, "运行状态指示"),
             Frame("Frame7", {424, 112, 393, 409}, "参数"),
             Frame("Frame12", {8, 424, 409, 97}, "设备地址修改操作"),
             Frame("Frame11", {8, 536, 809, 81}, "数据查询操作"),
             Frame("Frame1", {8, 624, 809, 89}, "二次开发命令观察窗口"),
             Lbl("Label4", "frmMain", {8, 720, 825, 17},
                 "本产品由Corvanta开发 联系电话： " KT7604_MAKER_PHONE " 网址：" KT7604_MAKER_WEB),
         }},
        {"ModbusFields",
         {
             Lbl("Label8(0)", "Frame10", {8, 24, 57, 17}, "设备地址"),
             Box("txtStationID", "Frame10", {56, 24, 33, 18}, "2", Align::Center),
             Lbl("Label8(3)", "Frame10", {104, 24, 57, 17}, "功 能 码"),
             Box("txtFunID", "Frame10", {152, 24, 33, 18}, "3", Align::Center),
             Lbl("Label8(1)", "Frame10", {192, 24, 57, 17}, "超始地址"),
             Box("txtStartID", "Frame10", {240, 24, 33, 18}, "0", Align::Center),
             Lbl("Label8(2)", "Frame10", {288, 24, 49, 17}, "数据长度"),
             Box("txtDataLength", "Frame10", {336, 24, 33, 18}, "5", Align::Center),
         }},
        {"SerialPort",
         {
             Lbl("Label3", "Frame5", {8, 16, 41, 17}, "串口号"),
             {"Combo1", "QComboBox", "Frame5", {48, 16, 73, 20}, "COM4"},
             Lbl("Label5(2)", "Frame5", {136, 16, 41, 17}, "波特率"),
             {"Combo2", "QComboBox", "Frame5", {176, 16, 73, 20}, "19200"},
             Btn("cmdCom", "Frame5", {280, 16, 73, 25}, "保存设置"),
         }},
        {"DataQuery",
         {
             Lbl("Label8(4)", "Frame11", {64, 32, 81, 17}, "定时时长(ms)"),
             Box("txtTimerSet", "Frame11", {160, 32, 41, 18}, "1000"),
             Btn("comDoOnce", "Frame11", {216, 24, 112, 40}, "单次", FontKind::Large),
             Btn("cmdOneM", "Frame11", {352, 24, 128, 40}, "循环", FontKind::Large),
             Btn("cmdStopOnce", "Frame11", {496, 24, 120, 40}, "停止", FontKind::Large),
             Btn("Command1", "Frame11", {632, 24, 160, 40}, "主动上传模式", FontKind::Large),
         }},
        {"Traffic",
         {
             Lbl("Label1", "Frame1", {8, 16, 57, 17}, "发送命令:"),
             Box("txtCommand", "Frame1", {64, 16, 305, 21}, ""),
             Lbl("Label7", "Frame1", {8, 40, 57, 17}, "接收命令:"),
             {"txtState", "QPlainTextEdit", "Frame1", {64, 40, 729, 41}, ""},
         }},
        {"Measurements",
         {
             {"PictureShow",
              "QWidget",
              "Frame2",
              {8, 16, 393, 337},
              "",
              FontKind::Window,
              Qt::black,
              Fill::Grey},
             MeasureName("lblDanWei(2)", {8, 16, 97, 33}, "光 照 度"),
             MeasureValue("txtValue(0)", {128, 8, 193, 52}),
             MeasureUnit("lblDanWei(0)", {328, 32, 49, 33}, "LX"),
             MeasureName("lblDanWei(1)", {8, 74, 97, 33}, "二氧化碳"),
             MeasureValue("txtValue(1)", {128, 70, 193, 56}),
             MeasureUnit("lblDanWei(8)", {328, 92, 57, 33}, "ppm"),
             MeasureName("lblDanWei(5)", {8, 132, 113, 41}, "温     度"),
             MeasureValue("txtValue(2)", {128, 136, 193, 56}),
             MeasureUnit("lblDanWei(10)", {328, 152, 65, 33}, "℃"),
             MeasureName("lblDanWei(6)", {8, 198, 113, 41}, "湿     度"),
             MeasureValue("txtValue(3)", {128, 202, 193, 56}),
             MeasureUnit("lblDanWei(3)", {328, 212, 57, 33}, "%RH"),
             MeasureName("lblDanWei(9)", {8, 264, 113, 41}, " 大气气压"),
             MeasureValue("txtValue(4)", {128, 256, 193, 56}),
             MeasureUnit("lblDanWei(11)", {328, 272, 57, 33}, "hPa"),
         }},
        {"Status",
         {
             {"Picture2",
              "QWidget",
              "Frame6",
              {8, 16, 60, 17},
              "",
              FontKind::Window,
              Qt::black,
              Fill::Grey},
             Lamp("imgNotConnected", {24, 0, 15, 16}),
             Lamp("ImgYellow", {24, 0, 16, 16}),
             Lamp("imgConnected", {24, 0, 16, 16}),
             {"lblErrCounter",
              "QLabel",
              "Frame6",
              {80, 16, 57, 17},
              "0",
              FontKind::Window,
              Qt::black,
              Fill::Grey,
              Align::Center,
              "误码率"},
             {"Line1", "kt7604::SlantedLine", "Frame6", {136, 16, 9, 17}},
             {"lblCounter",
              "QLabel",
              "Frame6",
              {152, 16, 49, 17},
              "0",
              FontKind::Window,
              Qt::black,
              Fill::Grey,
              Align::Center,
              "测试统计"},
         }},
        {"Parameters",
         {
             Lbl("lblsetValue(0)", "Frame7", {16, 24, 81, 17}, "量程缩放系数"),
             Box("txtsetValue(0)", "Frame7", {136, 24, 65, 18}, "1.0000", Align::Center),
             Btn("cmdREAD(0)", "Frame7", {208, 24, 81, 25}, "读出"),
             Btn("cmdSet(0)", "Frame7", {304, 24, 81, 25}, "写入"),
             Lbl("Label2(1)", "Frame7", {16, 48, 145, 17}, "值范围为：0.2000-5.0000", kRed),
             Lbl("lblsetValue(1)", "Frame7", {16, 72, 73, 17}, "通讯方式"),
             Box("txtsetValue(1)", "Frame7", {136, 72, 65, 18}, "0.00", Align::Center),
             Btn("cmdREAD(1)", "Frame7", {208, 72, 81, 25}, "读出"),
             Btn("cmdSet(1)", "Frame7", {304, 72, 81, 25}, "设置"),
             Lbl("Label2(3)", "Frame7", {8, 96, 193, 33},
                 "值范围为：1-查询方式  2-主动上传及查询兼容模式", kRed),
             Lbl("lblsetValue(2)", "Frame7", {16, 128, 113, 25}, "主动上传定时间隔"),
             Box("txtsetValue(2)", "Frame7", {136, 120, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(2)", "Frame7", {208, 120, 81, 25}, "读出"),
             Btn("cmdSet(2)", "Frame7", {304, 120, 81, 25}, "设置"),
             Lbl("Label2(6)", "Frame7", {16, 144, 113, 17}, "值范围为：1-50000", kRed),
             Lbl("lblsetValue(3)", "Frame7", {8, 168, 89, 17}, "光照度误差校正"),
             Box("txtsetValue(3)", "Frame7", {136, 168, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(3)", "Frame7", {208, 168, 81, 25}, "读出"),
             Btn("cmdSet(3)", "Frame7", {304, 168, 81, 25}, "设置"),
             Lbl("Label2(0)", "Frame7", {16, 192, 177, 17}, "值范围为：1-1000,默认500", kRed),
             Lbl("lblsetValue(4)", "Frame7", {8, 224, 89, 17}, "CO2误差校正"),
             Box("txtsetValue(4)", "Frame7", {136, 216, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(4)", "Frame7", {208, 216, 81, 25}, "读出"),
             Btn("cmdSet(4)", "Frame7", {304, 216, 81, 25}, "设置"),
             Lbl("Label2(2)", "Frame7", {16, 248, 161, 17}, "值范围为：1-1000,默认500", kRed),
             Lbl("lblsetValue(5)", "Frame7", {8, 272, 105, 17}, "温度误差校正"),
             Box("txtsetValue(5)", "Frame7", {136, 264, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(5)", "Frame7", {208, 264, 81, 25}, "读出"),
             Btn("cmdSet(5)", "Frame7", {304, 264, 81, 25}, "设置"),
             Lbl("Label2(4)", "Frame7", {16, 296, 177, 17}, "值范围为：1-1000,默认500", kRed),
             Lbl("lblsetValue(6)", "Frame7", {8, 312, 105, 17}, "湿度误差校正"),
             Box("txtsetValue(6)", "Frame7", {136, 312, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(6)", "Frame7", {208, 312, 81, 25}, "读出"),
             Btn("cmdSet(6)", "Frame7", {304, 312, 81, 25}, "设置"),
             Lbl("Label2(5)", "Frame7", {16, 336, 177, 17}, "值范围为：1-1000,默认500", kRed),
             Lbl("lblsetValue(7)", "Frame7", {8, 360, 105, 17}, "气压误差校正"),
             Box("txtsetValue(7)", "Frame7", {136, 360, 65, 18}, "1", Align::Center),
             Btn("cmdREAD(7)", "Frame7", {208, 360, 81, 25}, "读出"),
             Btn("cmdSet(7)", "Frame7", {304, 360, 81, 25}, "设置"),
             Lbl("Label2(8)", "Frame7", {16, 384, 177, 17}, "值范围为：1-1000,默认500", kRed),
         }},
        {"AddressChange",
         {
             Lbl("Label2(7)", "Frame12", {24, 32, 105, 17}, "将地址       改为"),
             Box("txtSetID(0)", "Frame12", {64, 32, 29, 18}, "1"),
             Box("txtSetID(1)", "Frame12", {152, 32, 37, 18}, "1"),
             Lbl("Label2(13)", "Frame12", {24, 64, 121, 17}, "地址值范围为：1-249", kRed),
             Btn("cmdChangeID", "Frame12", {272, 16, 81, 33}, "执行"),
             Btn("cmdReadAdd", "Frame12", {272, 56, 81, 33}, "读地址"),
         }},
    };
    return groups;
}

// Tries the classes in turn, as qobject_cast gives null for a widget of another class. None of
// these classes derives from another one listed, so the order does not matter.
QString TextOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        return edit->text();
    }
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(w)) {
        return area->toPlainText();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        return frame->title();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        // In an editable list this is the text of its field, which can be there with no entry
        // selected.
        return combo->currentText();
    }
    // The plain panels and Line1 end up here; a null QString compares equal to the empty text in
    // their rows.
    return {};
}

// The colour of the text: the Text role for boxes, WindowText for labels and the rest.
QColor TextColorOf(const QWidget* w) {
    const bool box = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
    return w->palette().color(box ? QPalette::Text : QPalette::WindowText);
}

// Other classes give an empty set of flags, so a row may ask for an alignment only if it describes
// a label or a single-line box.
Qt::Alignment AlignmentOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->alignment();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        return edit->alignment();
    }
    return {};
}

// Pixels at 96 dpi scaled to the screen's logical dpi, as the window scales its layout.
class ScaledWindowTest : public testing::WindowTest {
protected:
    int Px(int pixelsAt96) const {
        // lround takes halves away from zero: at a scale of 1.5, 49 pixels become 73.5 and then
        // 74.
        return static_cast<int>(std::lround(pixelsAt96 * window.Scale()));
    }
    // Each of the four numbers is rounded by itself, and the size is not worked out from rounded
    // edges. At 1.25 the rectangle {128, 70, 193, 56} becomes {160, 88, 241, 70}, from 87.5 and
    // 241.25 in the middle.
    QRect Scaled(QRect r) const { return {Px(r.x()), Px(r.y()), Px(r.width()), Px(r.height())}; }
};

class WindowTreeTest : public ScaledWindowTest, public ::testing::WithParamInterface<Group> {
protected:
    // Compares what was asked of the font and not the face that Qt found for it, so the families
    // need not be installed where the test runs.
    void ExpectFont(const QWidget* w, FontKind kind) {
        struct Requested {
            const char* family;
            double points;
            int weight;
        };
        // Weights are on the scale where 400 is normal and 700 bold. FontKind::Window has no entry
        // because it is compared with the window's own font below.
        static const std::map<FontKind, Requested> requested = {
            {FontKind::Large, {"宋体", 14.25, 700}},
            {FontKind::Value, {"宋体", 36, 400}},
            {FontKind::Name, {"Perpetua Titling MT", 18, 300}},
            {FontKind::Unit, {"Arial Black", 18, 900}},
        };
        const QFont f = w->font();
        if (kind == FontKind::Window) {
            // The same face, size and weight; a control may draw it without the shaper.
            const QFont& own = window.font();
            EXPECT_EQ(f.family(), own.family());
            EXPECT_DOUBLE_EQ(f.pointSizeF(), own.pointSizeF());
            EXPECT_EQ(f.weight(), own.weight());
            EXPECT_EQ(f.italic(), own.italic());
            return;
        }
        // at() throws for a kind without an entry, so a new FontKind fails here until it is added
        // to the map.
        const Requested& r = requested.at(kind);
        EXPECT_EQ(f.family(), QString::fromUtf8(r.family));
        EXPECT_DOUBLE_EQ(f.pointSizeF(), r.points);
        EXPECT_EQ(f.weight(), r.weight);
    }
};

TEST_P(WindowTreeTest, ControlsSitWhereTheLayoutPutsThem) {
    // The checks are mostly EXPECTs, so one run reports all the differences of a control and goes
    // on to the next.
    for (const Control& c : GetParam().controls) {
        SCOPED_TRACE(c.name);
        // Find throws when the control is missing, which ends the test for the whole group.
        QWidget* w = Find(QString::fromUtf8(c.name));
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(w->metaObject()->className(), c.cls);
        // The next line goes through this pointer, so a missing parent has to stop the test.
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(c.parent));
        // geometry() is relative to the parent, as px is.
        EXPECT_EQ(w->geometry(), Scaled(c.px));
        EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
        ExpectFont(w, c.font);
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(TextColorOf(w), c.color);
        }
        if (c.fill != Fill::Any) {
            // Both ways are checked: Grey needs the fill switched on, Clear needs it off.
            EXPECT_EQ(w->autoFillBackground(), c.fill == Fill::Grey);
            if (c.fill == Fill::Grey) {
                EXPECT_EQ(w->palette().color(QPalette::Window), kGrey);
            }
        }
        if (c.align != Align::Any) {
            // The mask removes the vertical flags, which would otherwise make a label centred both
            // ways differ from AlignHCenter.
            const Qt::Alignment horizontal = AlignmentOf(w) & Qt::AlignHorizontal_Mask;
            EXPECT_EQ(horizontal, c.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
        }
        // Compared for every control, so an unexpected tooltip fails as well as a missing one.
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, WindowTreeTest, ::testing::ValuesIn(Groups()),
                         [](const auto& info) { return std::string(info.param.name); });

using WindowShapeTest = ScaledWindowTest;

TEST_F(WindowShapeTest, NoControlBeyondTheLayout) {
    std::set<QString> expected;
    for (const Group& g : Groups()) {
        for (const Control& c : g.controls) {
            expected.insert(QString::fromUtf8(c.name));
        }
    }
    std::set<QString> named;
    // findChildren leaves out the window itself, which is why frmMain has no row in the table.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Qt's own inner widgets (the combo boxes' text fields, scroll bars) carry names of
        // Qt's making, starting with "qt_", or none.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            named.insert(w->objectName());
        }
    }
    // Comparing whole sets finds a control that is missing as well as one too many. The order in
    // which the widgets were created plays no part.
    EXPECT_EQ(named, expected);
}

TEST_F(WindowShapeTest, ControlArraysHoldExactlyTheirMembers) {
    // Splits a name into array and index: "lblDanWei(10)" gives "lblDanWei" and 10. Names without
    // a number in brackets, such as "Combo1", do not match and are passed over.
    const QRegularExpression member(QStringLiteral("^(\\w+)\\((\\d+)\\)$"));
    std::map<QString, std::set<int>> arrays;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QRegularExpressionMatch m = member.match(w->objectName());
        if (m.hasMatch()) {
            // The first member found creates the entry for its array.
            arrays[m.captured(1)].insert(m.captured(2).toInt());
        }
    }
    // The gaps are intended: lblDanWei has no 4 or 7, Label2 jumps from 8 to 13 and Label5 has
    // only a 2. Code that walks one of these arrays cannot count up from 0 without a break.
    const std::map<QString, std::set<int>> expected = {
        {"txtValue", {0, 1, 2, 3, 4}},
        {"lblDanWei", {0, 1, 2, 3, 5, 6, 8, 9, 10, 11}},
        {"txtsetValue", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"lblsetValue", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"cmdREAD", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"cmdSet", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"Label2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 13}},
        {"Label8", {0, 1, 2, 3, 4}},
        {"txtSetID", {0, 1}},
        {"Label5", {2}},
    };
    EXPECT_EQ(arrays, expected);
}

TEST_F(WindowShapeTest, WindowFrameAndPlace) {
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("KT7604光照度CO2温湿度及气压传感器工具软件-Corvanta ") +
                  QStringLiteral(KT7604_MAKER_WEB));
    EXPECT_EQ(window.objectName(), QStringLiteral("frmMain"));
    // size() is the area inside the window frame, so the title bar and borders do not count.
    EXPECT_EQ(window.size(), QSize(Px(822), Px(757)));
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.palette().color(QPalette::Window), kGrey);

    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Sizable: nothing fixes the size.
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    // QWIDGETSIZE_MAX is the limit Qt gives a widget that nobody has restricted.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The available area leaves out what the desktop keeps for itself, such as a task bar, so the
    // window is centred in the rest.
    const QRect screen = window.screen()->availableGeometry();
    // One pixel either way is allowed, because halving an odd width or height has to round.
    EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 1);

    EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST_F(WindowShapeTest, ControlsKeepTheirPlacesOnResize) {
    QWidget* value = Find("txtValue(3)");
    QWidget* frame = Find("Frame7");
    // Copies taken before the first resize; both sizes below are compared with them.
    const QRect valueBefore = value->geometry();
    const QRect frameBefore = frame->geometry();
    // Larger than the layout first: a layout manager would spread the controls into the new space.
    window.resize(window.width() + 200, window.height() + 150);
    EXPECT_EQ(value->geometry(), valueBefore);
    EXPECT_EQ(frame->geometry(), frameBefore);
    // Then smaller than the layout, where controls may be cut off at the edge but must not move or
    // shrink.
    window.resize(400, 300);
    EXPECT_EQ(value->geometry(), valueBefore);
    EXPECT_EQ(frame->geometry(), frameBefore);
}

TEST_F(WindowShapeTest, LabelsAndImagesLieBelowTheBoxesOnTheirFrame) {
    // The address boxes sit in the gaps of "将地址       改为": they must be drawn over it.
    QWidget* frame = Find("Frame12");
    const QWidget* caption = Find("Label2(7)");
    for (const char* name : {"txtSetID(0)", "txtSetID(1)"}) {
        SCOPED_TRACE(name);
        const QWidget* box = Find(name);
        const QPoint inside = box->geometry().center();
        // The centre is tested only where the caption really covers it. At 96 dpi the caption runs
        // from x = 24 to 128: the first box has its centre at 78, inside, and the second at 170,
        // outside, so that one is judged by its stacking order alone.
        if (caption->geometry().contains(inside)) {
            // childAt gives the topmost child at a point, the one the operator sees and clicks.
            EXPECT_EQ(frame->childAt(inside), box);
        }
        // Qt keeps the child widgets in stacking order, with later ones drawn over earlier ones,
        // so the box needs the higher index.
        const auto children = frame->children();
        EXPECT_GT(children.indexOf(box), children.indexOf(caption));
    }
}

TEST_F(WindowShapeTest, Line1IsAStrokeInTheWindowTextColour) {
    auto* line = Find<SlantedLine>("Line1");
    // Both ends are in the frame's coordinates and follow from the rectangle {136, 16, 9, 17}: the
    // last column is 136 + 9 - 1 = 144 and the last row 16 + 17 - 1 = 32. The stroke runs from the
    // top right corner to the bottom left one.
    EXPECT_EQ(line->From(), QPoint(Px(144), Px(16)));
    EXPECT_EQ(line->To(), QPoint(Px(136), Px(32)));
    // A click on the line goes through to what lies beneath it.
    EXPECT_TRUE(line->testAttribute(Qt::WA_TransparentForMouseEvents));

    // grab() renders the widget into a picture without the window having to be shown.
    const QImage picture = line->grab().toImage();
    const QColor ink = window.palette().color(QPalette::WindowText);
    // Taking off the widget's position turns frame coordinates into those of the picture. At 96
    // dpi the start is (8, 0), the end (0, 16) and the middle (4, 8).
    const QPoint start = line->From() - line->pos();
    const QPoint end = line->To() - line->pos();
    const QPoint middle = (start + end) / 2;
    for (QPoint p : {start, middle, end}) {
        SCOPED_TRACE(p.x());
        EXPECT_EQ(picture.pixelColor(p), ink);
    }
    // Away from the stroke, the frame's grey shows.
    EXPECT_NE(picture.pixelColor(start.x(), end.y()), ink);
}

}  // namespace
}  // namespace kt7604
