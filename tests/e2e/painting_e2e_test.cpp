// The window's painting while it polls the simulated sensor: a poll repaints the controls
// whose shown content its request or its reply changed, and nothing else.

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

namespace kt7604 {
namespace {

using testing::WaitUntil;

// Every paint event of the window's widgets, by the control it belongs to (a text area's
// viewport and scroll bars count as the text area).
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    struct Paint {
        std::string control;
        QRegion area;  // in the window's coordinates
    };
    const std::vector<Paint>& paints() const { return paints_; }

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
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == window_) {
                const QRegion& region = static_cast<QPaintEvent*>(event)->region();
                paints_.push_back(
                    {ControlOf(widget), region.translated(widget->mapTo(window_, QPoint()))});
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
        ASSERT_TRUE(WaitUntil([this] { return window().isVisible(); }));
        log = std::make_unique<PaintLog>(&window());
        // A label of the test's own in the window's corner: a new caption of it, once
        // painted, shows that every repaint asked for before it has been painted.
        fence = new QLabel(&window());
        fence->setObjectName(QStringLiteral("fence"));
        fence->setGeometry(window().width() - 2, window().height() - 2, 1, 1);
        fence->show();
        ASSERT_TRUE(Settled());
    }

    bool Settled() {
        const std::size_t mark = log->paints().size();
        fence->setText(fence->text() == QStringLiteral("x") ? QStringLiteral("y")
                                                            : QStringLiteral("x"));
        return WaitUntil([&] { return log->ControlsSince(mark).contains("fence"); });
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

    // Adds to `changed` the controls of `after` that show something else than in `before`;
    // the lamp that came to the front stands for the indicator.
    static void AddChanged(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after,
                           std::set<std::string>& changed) {
        for (const auto& [control, shown] : after) {
            if (before.at(control) != shown) {
                changed.insert(control == "lamp" ? shown : control);
            }
        }
    }

    // One tick of Timer2: PollTick sends the request and writes what it shows at once.
    void Request() {
        const std::string counter = Caption("lblCounter");
        emit window().Timer2Tick();
        ASSERT_NE(Caption("lblCounter"), counter) << "no request went out";
    }
    // Runs the loop until the reply to the request `events` notifications ago is handled.
    void AwaitReply(int events) {
        ASSERT_TRUE(WaitFor([&] { return RxEvents() > events && FrontLamp() == "imgConnected"; }))
            << "no reply";
    }

    std::unique_ptr<PaintLog> log;
    QLabel* fence = nullptr;
};

// The red turn of three value boxes and the yellow lamp at the request, their black turn and
// the green lamp at the reply, and the counters and texts that change, are painted; a box
// whose text and colour a poll leaves as they were (the request's text, the two value boxes
// that do not turn red, any value that came again) is not painted at all.
TEST_F(PaintingTest, EachPollRepaintsOnlyWhatItsRequestOrReplyChanged) {
    const int first = RxEvents();
    Request();  // the first poll brings the lamp and the values to their polling looks
    AwaitReply(first);
    ASSERT_TRUE(Settled());

    int unchangedSeen = 0;
    int changedValues = 0;
    for (int poll = 0; poll < 12; ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll));
        // Every third poll reads from the next register on, so that the values change too.
        window().txtStartID().SetText(std::to_string(poll / 3 % 2));
        ASSERT_TRUE(Settled());
        const auto before = Shown();
        const std::size_t mark = log->paints().size();
        const int events = RxEvents();
        Request();
        const auto atRequest = Shown();
        AwaitReply(events);
        ASSERT_TRUE(Settled());
        std::set<std::string> changed;
        AddChanged(before, atRequest, changed);
        AddChanged(atRequest, Shown(), changed);
        // Every control that changed is painted; any other only where it lies over one of
        // them (a stroke across a counter's corner is drawn over the counter).
        QRegion changedArea = AreaOf("fence");
        for (const std::string& control : changed) {
            EXPECT_TRUE(log->ControlsSince(mark).contains(control)) << control << " not painted";
            changedArea += AreaOf(control);
        }
        changed.insert("fence");
        const QRegion others = log->AreaOfOthersSince(mark, changed);
        EXPECT_TRUE(others.subtracted(changedArea).isEmpty())
            << "painted beyond what changed: " << Join(log->ControlsSince(mark)) << " for "
            << Join(changed);
        unchangedSeen += static_cast<int>(std::ranges::count_if(
            before, [&](const auto& c) { return !changed.contains(c.first); }));
        changedValues += static_cast<int>(changed.contains("txtValue(1)"));
    }
    // Most polls leave some values and the request as they were; some change them.
    EXPECT_GT(unchangedSeen, 0);
    EXPECT_GT(changedValues, 0);
}

}  // namespace
}  // namespace kt7604
