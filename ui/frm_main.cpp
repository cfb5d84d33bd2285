/*
 * Turns the layout table into live widgets and carries events and values between them and the
 * handlers. Construction walks the rows in order: each row except the form's own becomes a widget
 * inside its container and, where the handlers need it, is wrapped in an adapter or connected to a
 * signal. Clicks and timer ticks leave as signals, while the handlers' reads and writes come in
 * through the adapters kept in Controls. The timer and the message box share the flag
 * messageBoxOpen_, because a modal box runs an event loop of its own in which ticks keep arriving.
 */
#include "ui/frm_main.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ui/lamp_images.h"
#include "ui/qt_controls.h"
#include "ui/slanted_line.h"
#include "ui/window_fonts.h"
#include "ui/window_layout.h"
#include "ui/window_texts.h"

namespace kt7604 {
namespace {

using layout::Kind;

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ToQColor(Rgb c) {
    return {c.r, c.g, c.b};
}

// Labels, images and lines are drawn on their container, below its other controls.
bool LiesBelowSiblings(Kind kind) {
    return kind == Kind::Label || kind == Kind::Image || kind == Kind::Line;
}

// Ties the name of an image row to its slot in Controls::lamps and to the colour drawn for it. An
// image row whose name is not in the table stays without a picture.
struct LampPicture {
    std::string_view name;
    Lamp lamp;
    LampColor color;
};
constexpr std::array<LampPicture, 3> kLampPictures = {{
    {"imgNotConnected", Lamp::imgNotConnected, LampColor::Red},
    {"ImgYellow", Lamp::ImgYellow, LampColor::Yellow},
    {"imgConnected", Lamp::imgConnected, LampColor::Green},
}};

// The buttons whose Click has a handler of its own, and the signal that raises it.
struct ButtonEvent {
    std::string_view name;
    void (frmMain::*signal)();
};
constexpr std::array<ButtonEvent, 7> kButtonEvents = {{
    {"comDoOnce", &frmMain::comDoOnceClick},
    {"cmdOneM", &frmMain::cmdOneMClick},
    {"cmdStopOnce", &frmMain::cmdStopOnceClick},
    {"Command1", &frmMain::Command1Click},
    {"cmdReadAdd", &frmMain::cmdReadAddClick},
    {"cmdChangeID", &frmMain::cmdChangeIDClick},
    {"cmdCom", &frmMain::cmdComClick},
}};

// Center is the one value singled out; every other alignment falls back to left.
Qt::Alignment Horizontal(layout::Align align) {
    return align == layout::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
}

// The widget of one row, placed, captioned and styled; what the handlers reach is attached
// afterwards.
QWidget* CreateWidget(const layout::ControlRow& row, QWidget* parent, double scale) {
    const auto px = [scale](int twips) { return layout::ToPixels(twips, scale); };
    const QString caption = FromUtf8(row.caption);
    const layout::Twips& at = row.place;
    QWidget* widget = nullptr;
    switch (row.kind) {
        // Build handles the form's row itself and never passes it here, so its callers need not
        // expect this null.
        case Kind::Form:
            return nullptr;
        case Kind::Frame: {
            widget = new QGroupBox(caption, parent);
            widget->setAutoFillBackground(true);
            break;
        }
        case Kind::Panel:
            widget = new QWidget(parent);
            widget->setAutoFillBackground(true);
            break;
        case Kind::Label: {
            auto* label = new QLabel(parent);
            // Without this, QLabel would guess the format and could render a caption that looks
            // like markup as rich text.
            label->setTextFormat(Qt::PlainText);
            label->setText(caption);
            label->setWordWrap(row.wordWrap);
            // A label's text starts at its top, as on the classic form.
            label->setAlignment(Qt::AlignTop | Horizontal(row.align));
            // A transparent label leaves its background unpainted, so the container shows through
            // between the letters.
            label->setAutoFillBackground(!row.transparent);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ToQColor(row.color));
            label->setPalette(palette);
            widget = label;
            break;
        }
        case Kind::TextBox: {
            auto* edit = new QLineEdit(caption, parent);
            edit->setAlignment(Qt::AlignVCenter | Horizontal(row.align));
            widget = edit;
            break;
        }
        case Kind::TextArea: {
            auto* edit = new QPlainTextEdit(caption, parent);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            widget = edit;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(caption, parent);
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case Kind::List:
            widget = new QComboBox(parent);
            break;
        case Kind::Image: {
            auto* image = new QLabel(parent);
            image->setScaledContents(true);
            widget = image;
            break;
        }
        case Kind::Line:
            // The row's width and height go in as the second point, not as a size. The line gets
            // its place from these two points, which is why the setGeometry call below leaves it
            // out.
            widget = new SlantedLine(QPoint(px(at.left), px(at.top)),
                                     QPoint(px(at.width), px(at.height)), parent);
            break;
    }
    widget->setObjectName(QString::fromStdString(layout::ObjectName(row)));
    if (row.kind != Kind::Line) {
        widget->setGeometry(px(at.left), px(at.top), px(at.width), px(at.height));
    }
    // Edit fields draw their text with the Text role, where labels use WindowText. The box
    // adapters read and change the same Text role, so ForeColor returns the row's colour from the
    // start.
    if (row.kind == Kind::TextBox || row.kind == Kind::TextArea) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Text, ToQColor(row.color));
        widget->setPalette(palette);
    }
    // A Default row keeps the font inherited through its container; the constructor sets the
    // window's font before Build runs.
    if (row.font != layout::FontRole::Default) {
        widget->setFont(LayoutFont(row.font));
    }
    if (!row.tooltip.empty()) {
        widget->setToolTip(FromUtf8(row.tooltip));
    }
    // The window is still hidden at this point, so true does not show anything yet: the control
    // appears together with the window. False keeps it hidden even then.
    widget->setVisible(row.visible);
    return widget;
}

// Whether `lamp` lies above the other lamps of the indicator.
bool InFront(const QWidget* lamp, const std::array<QLabel*, 3>& lamps) {
    // Qt keeps sibling widgets in stacking order in the children list, the topmost last, so a
    // higher index lies further in front. With lamps at 3, 7 and 5, only the one at 7 is in front.
    // An empty slot gives -1 and so counts as lying beneath.
    const QObjectList& stack = lamp->parentWidget()->children();
    const qsizetype at = stack.indexOf(lamp);
    return std::ranges::all_of(
        lamps, [&](const QLabel* other) { return other == lamp || stack.indexOf(other) < at; });
}

// Returns only once the box is closed. Timers go on firing inside exec(), so the caller must have
// set messageBoxOpen_ before.
void ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                    const QString& title, const QString& detail) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a path or reason in the text is never markup
    if (!detail.isEmpty()) {
        // Below the text, which stays as it is; as rich text made from the plain line, so that
        // nothing in it is taken for markup.
        box.setInformativeText(Qt::convertFromPlainText(detail));
    }
    box.exec();
}

// The controls whose texts polling rewrites: see WithoutShaping.
bool RewrittenWhilePolling(std::string_view name) {
    constexpr std::array<std::string_view, 4> kRewritten = {"lblCounter", "lblErrCounter",
                                                            "txtCommand", "txtState"};
    return std::ranges::find(kRewritten, name) != kRewritten.end();
}

}  // namespace

// The handlers' side of the window: adapters around widgets that belong to their Qt parents. As a
// member of frmMain it is destroyed before the QWidget base deletes those children.
struct frmMain::Controls {
    // By the control's name and, for a member of a control array, its index (slot 0 for a
    // single control): the handlers reach a box on every write, so the lookup allocates nothing.
    struct Family {
        // Indexed by the control array's index; an index without a row leaves a null entry, which
        // Box refuses.
        std::vector<std::unique_ptr<TextBox>> members;
        bool single = true;
    };
    // std::less<> lets find() take a string_view without building a std::string first.
    std::map<std::string, Family, std::less<>> boxes;
    std::unique_ptr<LabelCaption> counter;
    std::unique_ptr<LabelCaption> errCounter;
    std::unique_ptr<ComboList> combo1;
    std::unique_ptr<ComboList> combo2;
    std::unique_ptr<PollTimer> timer2;
    QWidget* pictureShow = nullptr;
    std::array<QLabel*, 3> lamps{};  // by Lamp

    TextBox& Box(std::string_view name, int index = -1) const {
        // A single control is asked for without an index, a member of a control array by an
        // index inside the array.
        const auto family = boxes.find(name);
        // Both ways of asking must match the family: an array asked for without an index throws,
        // and so does a single control asked for with index 0.
        if (family != boxes.end() && (index < 0) == family->second.single) {
            const auto slot = static_cast<std::size_t>(std::max(index, 0));
            const std::vector<std::unique_ptr<TextBox>>& members = family->second.members;
            if (slot < members.size() && members[slot]) {
                return *members[slot];
            }
        }
        throw std::out_of_range("no text box " + std::string(name) + " of that index");
    }
    void Add(const layout::ControlRow& row, std::unique_ptr<TextBox> box) {
        Family& family = boxes[std::string(row.name)];
        family.single = row.index < 0;
        const auto slot = static_cast<std::size_t>(std::max(row.index, 0));
        if (family.members.size() <= slot) {
            // Rows may come in any index order: if index 3 comes first, four slots are made, and 0
            // to 2 stay null until their rows arrive.
            family.members.resize(slot + 1);
        }
        family.members[slot] = std::move(box);
    }
};

// The order matters: substitutes come before the first font is made, the scale before Build
// converts twips to pixels, and Build before centring, which needs the final size.
frmMain::frmMain(QWidget* parent) : QWidget(parent), controls_(std::make_unique<Controls>()) {
    InstallFontSubstitutes();
    if (const QScreen* s = screen()) {
        // 96 dpi gives 1.0, 120 dpi 1.25 and 144 dpi 1.5. Without a screen the scale stays at 1.0.
        scale_ = s->logicalDotsPerInch() / 96.0;
    }
    // CustomizeWindowHint turns off the default title bar buttons, so just the listed ones appear;
    // there is no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(LayoutFont(layout::FontRole::Default));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, ToQColor(layout::kGrey));
    grey.setColor(QPalette::WindowText, Qt::black);
    setPalette(grey);
    setAutoFillBackground(true);
    // Message boxes take the window's font and palette, so their Chinese text renders alike.
    setAttribute(Qt::WA_WindowPropagation);
    // The 16 x 16 lamp is doubled by the default fast scaling, so each pixel becomes a sharp 2 x 2
    // block.
    setWindowIcon(QIcon(QPixmap::fromImage(LampImage(LampColor::Green).scaled(32, 32))));

    Build();

    if (const QScreen* s = screen()) {
        move(s->availableGeometry().center() - rect().center());
    }
}

// Defined here because unique_ptr can delete Controls only where that type is complete.
frmMain::~frmMain() = default;

void frmMain::Build() {
    // The empty name stands for the window itself. A frame or panel must come before the rows that
    // name it as parent; otherwise at() below throws std::out_of_range.
    std::map<std::string_view, QWidget*> containers{{"", this}};
    // Points into the layout table, whose rows must therefore stay in place until the second loop
    // is done.
    std::vector<std::pair<const layout::ControlRow*, QWidget*>> built;
    for (const layout::ControlRow& row : layout::Controls()) {
        if (row.kind == Kind::Form) {
            setObjectName(QString::fromStdString(layout::ObjectName(row)));
            setWindowTitle(FromUtf8(row.caption));
            resize(layout::ToPixels(row.place.width, scale_),
                   layout::ToPixels(row.place.height, scale_));
            continue;
        }
        QWidget* widget = CreateWidget(row, containers.at(row.parent), scale_);
        if (row.kind == Kind::Frame || row.kind == Kind::Panel) {
            containers[row.name] = widget;
        }
        Attach(row, widget);
        built.emplace_back(&row, widget);
    }
    // Last row first, so that the rows keep their order among themselves at the bottom.
    for (auto it = built.rbegin(); it != built.rend(); ++it) {
        // With labels A, B and C, the calls lower C, then B, then A, which leaves A at the bottom
        // and C above B.
        if (LiesBelowSiblings(it->first->kind)) {
            it->second->lower();
        }
    }
    controls_->timer2 = std::make_unique<PollTimer>(this, [this] { OnTimer2(); });
}

// The static casts below rely on CreateWidget having made the matching widget class for each kind;
// change the two switches together.
void frmMain::Attach(const layout::ControlRow& row, QWidget* widget) {
    if (RewrittenWhilePolling(row.name)) {
        // Derived from the widget's current font, so this must follow the font choice in
        // CreateWidget.
        widget->setFont(WithoutShaping(widget->font()));
    }
    switch (row.kind) {
        case Kind::Panel:
            if (row.name == "PictureShow") {
                controls_->pictureShow = widget;
            }
            break;
        case Kind::Label:
            if (row.name == "lblCounter") {
                controls_->counter = std::make_unique<LabelCaption>(static_cast<QLabel*>(widget));
            } else if (row.name == "lblErrCounter") {
                controls_->errCounter =
                    std::make_unique<LabelCaption>(static_cast<QLabel*>(widget));
            }
            break;
        case Kind::TextBox:
            controls_->Add(row, std::make_unique<LineEditBox>(static_cast<QLineEdit*>(widget)));
            break;
        case Kind::TextArea:
            controls_->Add(row,
                           std::make_unique<TextAreaBox>(static_cast<QPlainTextEdit*>(widget)));
            break;
        case Kind::Button:
            ConnectButton(FromUtf8(row.name), row.index, static_cast<QPushButton*>(widget));
            break;
        case Kind::List: {
            QStringList entries;
            for (std::string_view entry : row.entries) {
                entries << FromUtf8(entry);
            }
            auto* combo = static_cast<QComboBox*>(widget);
            if (row.name == "Combo1") {
                // The caption becomes the text of the field, not a selection, so building the list
                // raises no Combo1Click.
                controls_->combo1 = std::make_unique<ComboList>(
                    combo, entries, FromUtf8(row.caption), [this] { emit Combo1Click(); });
            } else {
                // A selection in the baud list has no handler.
                controls_->combo2 = std::make_unique<ComboList>(
                    combo, entries, FromUtf8(row.caption), std::function<void()>());
            }
            break;
        }
        case Kind::Image:
            for (const LampPicture& lamp : kLampPictures) {
                if (lamp.name == row.name) {
                    const QImage picture = LampImage(lamp.color);
                    auto* image = static_cast<QLabel*>(widget);
                    image->setPixmap(QPixmap::fromImage(picture));
                    // An opaque picture scaled to the label covers it whole: bringing the lamp
                    // to the front then repaints that lamp alone, not what lies beneath it. The
                    // red lamp's outside is transparent and shows the lamp beneath it.
                    image->setAttribute(Qt::WA_OpaquePaintEvent, !picture.hasAlphaChannel());
                    controls_->lamps.at(static_cast<std::size_t>(lamp.lamp)) = image;
                }
            }
            break;
        case Kind::Form:
        case Kind::Frame:
        case Kind::Line:
            break;
    }
}

// Buttons of the two control arrays send their index with the signal; the others are looked up by
// name. A button found in neither way is left unconnected.
void frmMain::ConnectButton(const QString& name, int index, QPushButton* push) {
    if (name == QLatin1String("cmdREAD")) {
        connect(push, &QPushButton::clicked, this, [this, index] { emit cmdREADClick(index); });
        return;
    }
    if (name == QLatin1String("cmdSet")) {
        connect(push, &QPushButton::clicked, this, [this, index] { emit cmdSetClick(index); });
        return;
    }
    for (const ButtonEvent& event : kButtonEvents) {
        if (name == FromUtf8(event.name)) {
            connect(push, &QPushButton::clicked, this,
                    [this, signal = event.signal] { emit(this->*signal)(); });
        }
    }
}

// Kept apart from the constructor because a signal emitted before its handler is connected is
// lost.
void frmMain::Load() {
    emit FormLoad();
}

bool frmMain::SaveScreenshot(const QString& path) {
    return grab().save(path, "PNG");
}

void frmMain::SetMessagePresenter(MessagePresenter presenter) {
    presenter_ = std::move(presenter);
}

void frmMain::OnTimer2() {
    // A tick that comes while a message box is open is dropped: the operator answers one box
    // before polling goes on, and boxes never pile up.
    if (messageBoxOpen_) {
        return;
    }
    emit Timer2Tick();
}

// Shows one box at a time; a refused message goes to the log, so its text is not lost.
void frmMain::MsgBox(std::string_view text, MsgIcon icon, std::string_view title) {
    if (messageBoxOpen_) {
        qWarning("Message not shown, another message box is open: %.*s",
                 static_cast<int>(text.size()), text.data());
        return;
    }
    messageBoxOpen_ = true;
    // Clears the flag on every way out, also when detail_ or the presenter throws; a flag left set
    // would stop polling for good. It is set before detail_ runs, so that call is covered too.
    const auto closed = qScopeGuard([this] { messageBoxOpen_ = false; });
    const QString shownTitle = FromUtf8(title.empty() ? texts::kAppTitle : title);
    const QMessageBox::Icon shownIcon =
        icon == MsgIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon;
    const QString detail = detail_ ? FromUtf8(detail_(text)) : QString();
    if (presenter_) {
        presenter_(this, FromUtf8(text), shownIcon, shownTitle, detail);
    } else {
        ShowMessageBox(this, FromUtf8(text), shownIcon, shownTitle, detail);
    }
}

// This and the other text box accessors throw std::out_of_range when the layout has no such box.
TextBox& frmMain::txtStationID() {
    return controls_->Box("txtStationID");
}
TextBox& frmMain::txtFunID() {
    return controls_->Box("txtFunID");
}
TextBox& frmMain::txtStartID() {
    return controls_->Box("txtStartID");
}
TextBox& frmMain::txtDataLength() {
    return controls_->Box("txtDataLength");
}
TextBox& frmMain::txtTimerSet() {
    return controls_->Box("txtTimerSet");
}
TextBox& frmMain::txtCommand() {
    return controls_->Box("txtCommand");
}
TextBox& frmMain::txtState() {
    return controls_->Box("txtState");
}
// A negative index is refused as well, since it reads as a request for a single control.
TextBox& frmMain::txtValue(int index) {
    return controls_->Box("txtValue", index);
}
TextBox& frmMain::txtsetValue(int index) {
    return controls_->Box("txtsetValue", index);
}
TextBox& frmMain::txtSetID(int index) {
    return controls_->Box("txtSetID", index);
}
// The counters, lists, panel and lamps are reached through unchecked pointers, so the layout must
// contain their rows.
Label& frmMain::lblCounter() {
    return *controls_->counter;
}
Label& frmMain::lblErrCounter() {
    return *controls_->errCounter;
}
ListBox& frmMain::Combo1() {
    return *controls_->combo1;
}
ListBox& frmMain::Combo2() {
    return *controls_->combo2;
}
Timer& frmMain::Timer2() {
    return *controls_->timer2;
}

void frmMain::SetPictureShowVisible(bool visible) {
    controls_->pictureShow->setVisible(visible);
}

// The lamps are never hidden, only covered by the one in front. Asking again for the lamp already
// in front changes nothing and causes no repaint.
void frmMain::ShowLamp(Lamp lamp) {
    QLabel* shown = controls_->lamps.at(static_cast<std::size_t>(lamp));
    if (!InFront(shown, controls_->lamps)) {
        shown->raise();
    }
}

}  // namespace kt7604
