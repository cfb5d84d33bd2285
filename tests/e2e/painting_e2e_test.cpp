// The window's painting while it polls the simulated sensor: everything a poll writes, at the
// request and at the reply, reaches the screen in one paint pass, and that pass repaints only
// the controls whose shown content changed.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRegion>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sim_tool_fixture.h"
#include "tests/support/qt_wait.h"
#include "ui/repaint_batch.h"

namespace kt7604 {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

// Every paint event of the window's widgets, by the control it belongs to (a text area's
// viewport and scroll bars count as the text area), and the paint passes they came in: the
// window's backing store is painted while the window handles an UpdateRequest.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    struct Paint {
        std::string control;
        int pass;
        QRegion area;  // in the window's coordinates
    };
    const std::vector<Paint>& paints() const { return paints_; }

    // Paint passes since paint number `mark` that painted something.
    int PassesSince(std::size_t mark) const {
        std::set<int> passes;
        for (std::size_t i = mark; i < paints_.size(); ++i) {
            passes.insert(paints_[i].pass);
        }
        return static_cast<int>(passes.size());
    }
    std::set<std::string> ControlsSince(std::size_t mark) const {
        std::set<std::string> controls;
        for (std::size_t i = mark; i < paints_.size(); ++i) {
            controls.insert(paints_[i].control);
        }
        return controls;
    }
    // What was painted since paint number `mark` of the controls not in `controls`.
    QRegion AreaOfOthersSince(std::size_t mark, const std::set<std::string>& controls) const {
        QRegion area;
        for (std::size_t i = mark; i < paints_.size(); ++i) {
            if (!controls.contains(paints_[i].control)) {
                area += paints_[i].area;
            }
        }
        return area;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && watched == window_) {
            ++pass_;
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == window_) {
                const QRegion& region = static_cast<QPaintEvent*>(event)->region();
                paints_.push_back({ControlOf(widget), pass_,
                                   region.translated(widget->mapTo(window_, QPoint()))});
            }
        }
        return false;
    }

private:
    // Qt names the parts it adds to a widget "qt_..."; the control is the nearest widget with
    // a name of the window's own.
    static std::string ControlOf(QWidget* widget) {
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            const QString name = w->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
                return name.toStdString();
            }
        }
        return "?";
    }

    QWidget* window_;
    std::vector<Paint> paints_;
    int pass_ = 0;
};

std::string Join(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

class PaintingTest : public testing::SimToolTest {
protected:
    void SetUp() override {
        StartWithSim();
        ASSERT_TRUE(WaitUntil([this] { return window().isVisible() && Settled(); }));
        log = std::make_unique<PaintLog>(&window());
    }

    // Nothing waits to be painted: no held write and no posted repaint.
    bool Settled() {
        QCoreApplication::sendPostedEvents();
        return !window().Repaints().FramePending();
    }

    // What each control that a poll writes shows, as the operator sees it.
    std::map<std::string, std::string> Shown() {
        std::map<std::string, std::string> shown;
        const auto color = [this](const QString& name) {
            return Find(name)->palette().color(QPalette::Text).name().toStdString();
        };
        for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
            const QString name = QStringLiteral("txtValue(%1)").arg(k);
            shown[name.toStdString()] = Text(name) + " " + color(name);
        }
        for (const char* box : {"txtCommand", "txtState"}) {
            shown[box] = Text(box) + " " + color(box);
        }
        for (const char* label : {"lblCounter", "lblErrCounter"}) {
            shown[label] = Caption(label);
        }
        shown["lamp"] = FrontLamp().toStdString();
        return shown;
    }

    // Where a control lies in the window.
    QRegion AreaOf(const std::string& control) {
        QWidget* widget = Find(QString::fromStdString(control));
        return QRect(widget->mapTo(&window(), QPoint()), widget->size());
    }

    // The controls of `after` that show something else than in `before`; the lamp that came
    // to the front stands for the indicator.
    static std::set<std::string> Changed(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after) {
        std::set<std::string> changed;
        for (const auto& [control, shown] : after) {
            if (before.at(control) != shown) {
                changed.insert(control == "lamp" ? shown : control);
            }
        }
        return changed;
    }

    // One tick of Timer2: PollTick sends the request; then the loop runs until the reply has
    // been handled.
    void Poll() {
        const int events = RxEvents();
        const std::string counter = Caption("lblCounter");
        emit window().Timer2Tick();
        ASSERT_NE(Caption("lblCounter"), counter) << "no request went out";
        ASSERT_TRUE(WaitFor([&] { return RxEvents() > events && FrontLamp() == "imgConnected"; }))
            << "no reply";
    }

    std::unique_ptr<PaintLog> log;
};

// The frame is made longer than any exchange, even on a loaded machine, so that only the
// reply ends it: nothing may be painted between the request and the reply, and the reply's
// frame end paints the poll's one pass.
TEST_F(PaintingTest, EachPollPaintsOnePassOfTheControlsThatChanged) {
    window().Repaints().SetFrame(1h);
    std::size_t atReply = 0;
    tool().port().SetOnComm([&] {
        atReply = log->paints().size();
        tool().Receive();
    });
    Poll();  // the first poll brings the lamp and the values to their polling looks
    ASSERT_TRUE(WaitUntil([this] { return Settled(); }));

    int unchangedSeen = 0;
    int changedValues = 0;
    for (int poll = 0; poll < 12; ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll));
        // Every third poll reads from the next register on, so that the values change too.
        window().txtStartID().SetText(std::to_string(poll / 3 % 2));
        window().Repaints().EndFrame();
        ASSERT_TRUE(WaitUntil([this] { return Settled(); }));
        const auto before = Shown();
        const std::size_t mark = log->paints().size();
        Poll();
        ASSERT_TRUE(WaitUntil([this] { return Settled(); }));
        EXPECT_EQ(atReply, mark) << "painted before the reply: " << [&] {
            std::set<std::string> early;
            for (std::size_t i = mark; i < atReply; ++i) {
                early.insert(log->paints()[i].control);
            }
            return Join(early);
        }();
        const std::set<std::string> changed = Changed(before, Shown());
        EXPECT_EQ(log->PassesSince(mark), 1);
        // Every control that changed is painted; any other only where it lies over one of
        // them (a stroke across a counter's corner is drawn over the counter).
        QRegion changedArea;
        for (const std::string& control : changed) {
            EXPECT_TRUE(log->ControlsSince(mark).contains(control)) << control << " not painted";
            changedArea += AreaOf(control);
        }
        const QRegion others = log->AreaOfOthersSince(mark, changed);
        EXPECT_TRUE(others.subtracted(changedArea).isEmpty())
            << "painted beyond what changed: " << Join(log->ControlsSince(mark)) << " for "
            << Join(changed);
        unchangedSeen += static_cast<int>(std::ranges::count_if(
            before, [&](const auto& c) { return !changed.contains(c.first); }));
        changedValues += static_cast<int>(changed.contains("txtValue(1)"));
    }
    // Most polls leave the values, the request and the lamp as they were; some change them.
    EXPECT_GT(unchangedSeen, 0);
    EXPECT_GT(changedValues, 0);
}

// A write that no reply follows is painted when its frame ends by itself.
TEST_F(PaintingTest, FrameWithoutAReplyEndsByItself) {
    const std::size_t mark = log->paints().size();
    window().lblCounter().SetCaption("777");
    EXPECT_TRUE(window().Repaints().FramePending());
    ASSERT_TRUE(WaitUntil([&] { return log->ControlsSince(mark).contains("lblCounter"); }));
    EXPECT_FALSE(window().Repaints().FramePending());
    EXPECT_EQ(Join(log->ControlsSince(mark)), "lblCounter");
}

}  // namespace
}  // namespace kt7604
