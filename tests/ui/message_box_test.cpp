// Message boxes: the real modal box with its text, title, icon and OK button; Timer2's ticks
// held back while a box is open; never a second box on top of the first.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/qt_wait.h"
#include "tests/ui/window_fixture.h"
#include "ui/window_texts.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

QString AppTitle() {
    return QString::fromUtf8(texts::kAppTitle.data(),
                             static_cast<qsizetype>(texts::kAppTitle.size()));
}

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    bool modal = false;
    QString detail;  // the line under the text as it reads on the screen; empty when none
};

// What the box's informative line reads as on the screen, markup rendered.
QString DetailShown(const QMessageBox& box) {
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (label == nullptr || label->isHidden()) {
        return {};
    }
    QTextDocument shown;
    if (Qt::mightBeRichText(label->text())) {
        shown.setHtml(label->text());
    } else {
        shown.setPlainText(label->text());
    }
    return shown.toPlainText();
}

// Watches for the tool's modal message box and presses its OK button once `ready` holds.
// A box still open after five seconds is closed anyway and reported, so no test hangs.
class BoxCloser {
public:
    explicit BoxCloser(std::function<bool()> ready = [] { return true; })
        : ready_(std::move(ready)) {
        clock_.start();
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { Poll(); });
        poll_.start();
    }
    const std::vector<SeenBox>& seen() const { return seen_; }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        const bool late = clock_.elapsed() > 5000;
        if (!ready_() && !late) {
            return;
        }
        EXPECT_FALSE(late) << "the box was left open";
        seen_.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                         box->textFormat(), box->isModal(), DetailShown(*box)});
        box->button(QMessageBox::Ok)->click();
    }

    std::function<bool()> ready_;
    QTimer poll_;
    QElapsedTimer clock_;
    std::vector<SeenBox> seen_;
};

using MessageBoxTest = testing::WindowTest;

TEST_F(MessageBoxTest, RealBoxShowsTextTitleIconAndOk) {
    struct Case {
        const char* text;
        MsgIcon icon;
        const char* title;
        QString shownTitle;
        QMessageBox::Icon shownIcon;
    };
    const Case cases[] = {
        {msg::kChoosePort, MsgIcon::None, "", AppTitle(), QMessageBox::NoIcon},
        {msg::kPortInUse, MsgIcon::Warning, msg::kPortInUseTitle,
         QString::fromUtf8(msg::kPortInUseTitle), QMessageBox::Warning},
        {msg::kSaved, MsgIcon::None, msg::kSavedTitle, QString::fromUtf8(msg::kSavedTitle),
         QMessageBox::NoIcon},
        // Text from outside the tool (a path, a reason) is shown as it is, never as markup.
        {"无法写入 <b>/tmp/a&b</b>", MsgIcon::None, "", AppTitle(), QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoxCloser closer;
        window.MsgBox(c.text, c.icon, c.title);
        ASSERT_EQ(closer.seen().size(), 1U);
        const SeenBox& box = closer.seen().front();
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_EQ(box.title, c.shownTitle);
        EXPECT_EQ(box.icon, c.shownIcon);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.format, Qt::PlainText);
        EXPECT_TRUE(box.modal);
    }
}

TEST_F(MessageBoxTest, RealBoxShowsTheDetailUnderItsTextAsItIs) {
    // As a holder's name from a lock file anyone may write could be.
    const std::string detail = "串口 /dev/ttyUSB0 已被 <b>a&amp;b</b>（进程 12）占用";
    window.SetMessageDetail(
        [&](std::string_view text) { return text == msg::kPortError ? detail : std::string(); });
    for (const char* text : {msg::kPortError, msg::kChoosePort}) {
        SCOPED_TRACE(text);
        BoxCloser closer;
        window.MsgBox(text);
        ASSERT_EQ(closer.seen().size(), 1U);
        EXPECT_EQ(closer.seen().front().text, QString::fromUtf8(text));
        EXPECT_EQ(closer.seen().front().detail,
                  text == msg::kPortError ? QString::fromStdString(detail) : QString());
    }
}

class HoldBackTest : public MessageBoxTest {
protected:
    QTimer* raw = window.findChild<QTimer*>(QStringLiteral("Timer2"));
    int rawWhileOpen = 0;      // Timer2's own timeouts while a box is open
    int handled = 0;           // ticks that reached the handler
    int handledWhileOpen = 0;  // of those, while a box was open

    void SetUp() override {
        ASSERT_NE(raw, nullptr);
        QObject::connect(raw, &QTimer::timeout, &window, [this] {
            if (QApplication::activeModalWidget() != nullptr) {
                ++rawWhileOpen;
            }
        });
    }
    void CountTicks(std::function<void()> onTick = {}) {
        QObject::connect(&window, &frmMain::Timer2Tick, &window, [this, onTick] {
            if (QApplication::activeModalWidget() != nullptr) {
                ++handledWhileOpen;
            }
            ++handled;
            if (onTick) {
                onTick();
            }
        });
    }
};

// A box of another handler (the settings save's report) while polling runs.
TEST_F(HoldBackTest, TicksUnderABoxAreDroppedAndPollingResumesAfter) {
    CountTicks();
    BoxCloser closer([this] { return rawWhileOpen >= 3; });
    window.Timer2().SetInterval(5);
    window.MsgBox(msg::kSaved, MsgIcon::None, msg::kSavedTitle);

    EXPECT_EQ(closer.seen().size(), 1U);
    EXPECT_GE(rawWhileOpen, 3);      // the timer went on firing under the box
    EXPECT_EQ(handledWhileOpen, 0);  // but no tick reached the handler then
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(testing::WaitUntil([this] { return handled >= 2; }));
    EXPECT_EQ(handledWhileOpen, 0);
}

// A tick whose poll shows a message: no further tick runs until the operator closed it.
TEST_F(HoldBackTest, ATicksOwnBoxHoldsBackTheNextTicks) {
    CountTicks([this] {
        if (handled == 1) {
            window.MsgBox(msg::kLengthFormat);
        }
    });
    int pollsWithBoxOpen = 0;
    // Leave the box open over several periods of Timer2 before closing it.
    BoxCloser closer([&pollsWithBoxOpen] { return ++pollsWithBoxOpen >= 20; });
    window.Timer2().SetInterval(5);
    ASSERT_TRUE(testing::WaitUntil([this] { return handled >= 3; }));
    EXPECT_EQ(closer.seen().size(), 1U);
    EXPECT_EQ(handledWhileOpen, 0);
}

TEST_F(MessageBoxTest, NoSecondBoxWhileOneIsOpen) {
    std::vector<QString> shown;
    int depth = 0;
    int deepest = 0;
    window.SetMessagePresenter([&](QWidget* parent, const QString& text, QMessageBox::Icon,
                                   const QString&, const QString&) {
        EXPECT_EQ(parent, &window);
        shown.push_back(text);
        deepest = std::max(deepest, ++depth);
        if (text == QStringLiteral("first")) {
            window.MsgBox("second");
        }
        --depth;
    });
    window.MsgBox("first");
    EXPECT_EQ(deepest, 1);
    // Once the first box is closed, the next message shows.
    window.MsgBox("third");
    EXPECT_EQ(shown, (std::vector<QString>{"first", "third"}));
}

TEST_F(MessageBoxTest, PresenterGetsTheShownTitleAndIcon) {
    struct Shown {
        QString text;
        QMessageBox::Icon icon;
        QString title;
    };
    std::vector<Shown> shown;
    window.SetMessagePresenter([&](QWidget*, const QString& text, QMessageBox::Icon icon,
                                   const QString& title, const QString&) {
        shown.push_back({text, icon, title});
    });
    window.MsgBox(msg::kStartupErrorTitle, MsgIcon::None, msg::kStartupErrorTitle);
    window.MsgBox("x", MsgIcon::Warning);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].title, QString::fromUtf8(msg::kStartupErrorTitle));
    EXPECT_EQ(shown[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown[1].title, AppTitle());
    EXPECT_EQ(shown[1].icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace kt7604
