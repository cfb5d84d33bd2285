// The window's records against the simulated sensor, offscreen: the context menu and its
// shortcuts, a minute of 50 ms polling (run as fast as the line answers) in the chart's series
// and in the CSV file, a recording on a full disk, and the traffic log's verdicts.

#include <qcustomplot.h>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "sensor/registers.h"
#include "tests/e2e/sim_tool_fixture.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_port.h"
#include "tests/support/tmpfs_mount.h"
#include "toolkit/time_stamp.h"
#include "ui/records/recording_window.h"
#include "ui/records/records_texts.h"
#include "ui/records/traffic_log_model.h"
#include "ui/records/traffic_log_window.h"
#include "ui/records/trend_window.h"

namespace kt7604::testing {
namespace {

using namespace std::chrono_literals;
using records::TrendWindow;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The five register values of a data reply's text ("01 03 0A 01 F4 ...").
std::vector<int> ValuesOf(const std::string& reply) {
    const std::vector<std::uint8_t> b = Bytes(reply);
    std::vector<int> v;
    for (std::size_t k = 0; k < 5 && 4 + 2 * k < b.size(); ++k) {
        v.push_back(b[3 + 2 * k] * 256 + b[4 + 2 * k]);
    }
    return v;
}

class RecordsTest : public SimToolTest {
protected:
    // 2026-12-31 10:00:00 UTC: the clock of readings and log lines, moved on by the test.
    const sensor::Clock::time_point start = sensor::Clock::from_time_t(1798711200);

    void Start(std::vector<std::string> simOptions = {}) {
        StartWithSim(std::move(simOptions));
        now = start;
        tool().records().SetClock([this] { return now; });
        records::RecordDialogs& d = tool().recordWindows().dialogs();
        d.chooseSaveFile = [this](QWidget*, const QString&, const QString& suggested,
                                  const QString&, bool) {
            suggestedFiles.push_back(suggested);
            return chosenFile;
        };
        d.message = [this](QWidget*, const QString& text, QMessageBox::Icon) {
            recordMessages.push_back(text.toStdString());
        };
    }

    // Cyclic polling at 50 ms, each tick given as soon as the previous reply is in: the tick
    // handler runs as Timer2 would run it, the clock moves 50 ms a tick.
    void StartPolling() {
        Type("txtTimerSet", "50");
        Click("cmdOneM");
        // Timer2's own ticks would come between ours; the test gives every one.
        tool().window().Timer2().SetEnabled(false);
    }
    ::testing::AssertionResult PollTicks(int n) {
        for (int i = 0; i < n; ++i) {
            if (i % 200 == 199) {
                sim->LogSize();  // takes in its log, which would fill the pipe and stop it
            }
            const std::uint64_t before = tool().records().readings();
            now += 50ms;
            emit tool().window().Timer2Tick();
            if (!WaitFor([&] { return tool().records().readings() > before; })) {
                auto failure = ::testing::AssertionFailure() << "no reading after tick " << i;
                const records::TrafficLog& log = tool().records().log();
                for (std::uint64_t seq = log.endSeq() > 6 ? log.endSeq() - 6 : 0;
                     seq < log.endSeq(); ++seq) {
                    failure << "\n  " << records::FormatLogLine(log.At(seq));
                }
                for (const SimLogEntry& e : sim->Log()) {
                    failure << "\n  sim " << e.tag << " " << e.text;
                }
                return failure;
            }
        }
        return ::testing::AssertionSuccess();
    }

    records::RecordsWindows& windows() { return tool().recordWindows(); }

    // Whether `w` is the active window by now: a window shown takes the focus a little later,
    // and a key meant for another window must not go out before.
    static bool BecomesActive(QWidget* w) {
        return WaitUntil([w] { return QApplication::activeWindow() == w; });
    }
    // Ctrl+key in window `w`, once it is the active one.
    static void PressOn(QWidget* w, Qt::Key key) {
        w->activateWindow();
        ASSERT_TRUE(BecomesActive(w)) << w->objectName().toStdString();
        QTest::keyClick(w, key, Qt::ControlModifier);
    }

    // Right click at the middle of `target`; the entries of the menu that opens ("text
    // shortcut"), closed again; empty when none opens.
    QStringList MenuOn(QWidget* target) {
        QStringList entries;
        bool seen = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || seen) {
                return;
            }
            seen = true;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator()) {
                    entries << a->text() + " " + a->shortcut().toString();
                }
            }
            menu->close();
        });
        look.start(5);
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        WaitUntil([&] { return seen; }, 2000ms);
        return entries;
    }

    // The documents folder, where a recording goes unless the operator says otherwise.
    ScopedEnv home{"HOME", (dir.path() / "home").string()};
    sensor::Clock::time_point now;
    QString chosenFile;
    std::vector<QString> suggestedFiles;
    std::vector<std::string> recordMessages;
};

TEST_F(RecordsTest, TheContextMenuOpensOutsideEditBoxesWithItsShortcuts) {
    Start();
    const QStringList ours = {Q("趋势图 Ctrl+T"), Q("开始记录… Ctrl+R"), Q("通讯日志 Ctrl+L")};
    // Labels, frames, buttons and lamps have no menu of their own.
    EXPECT_EQ(MenuOn(Find<QLabel>("lblCounter")), ours);
    EXPECT_EQ(MenuOn(Find<QWidget>("Frame7")), ours);
    EXPECT_EQ(MenuOn(Find<QPushButton>("comDoOnce")), ours);
    EXPECT_EQ(MenuOn(Find<QLabel>("imgConnected")), ours);
    EXPECT_EQ(MenuOn(&window()), ours);
    for (QAction* a :
         {&windows().trendAction(), &windows().recordAction(), &windows().logAction()}) {
        EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << a->text().toStdString();
    }
    // An edit box keeps its own menu: the one-line boxes, a value box, the port list's text
    // and the reply text (a right click lands on its viewport).
    for (QWidget* box : {static_cast<QWidget*>(Find<QLineEdit>("txtStationID")),
                         static_cast<QWidget*>(Find<QLineEdit>("txtValue(0)")),
                         static_cast<QWidget*>(Find<QComboBox>("Combo1")->lineEdit()),
                         Find<QPlainTextEdit>("txtState")->viewport()}) {
        const QStringList edit = MenuOn(box);
        EXPECT_FALSE(edit.isEmpty()) << box->objectName().toStdString();
        EXPECT_FALSE(edit.contains(ours[0])) << box->objectName().toStdString();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordsTest, ShortcutsOpenTheWindowsBesideTheMainWindow) {
    Start();
    PressOn(&window(), Qt::Key_T);
    ASSERT_NE(windows().trend(), nullptr);
    EXPECT_TRUE(windows().trend()->isVisible());
    ASSERT_TRUE(BecomesActive(windows().trend()));
    PressOn(&window(), Qt::Key_L);
    ASSERT_NE(windows().log(), nullptr);
    EXPECT_TRUE(windows().log()->isVisible());
    ASSERT_TRUE(BecomesActive(windows().log()));

    chosenFile = QString::fromStdString((dir.path() / "ctrl-r.csv").string());
    PressOn(&window(), Qt::Key_R);
    ASSERT_EQ(suggestedFiles.size(), 1U);
    // kt7604-<date>-<time>.csv in the documents folder, which is made when it is missing.
    const QString documents = QString::fromStdString((dir.path() / "home" / "Documents").string());
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(documents) +
                                   "/kt7604-\\d{8}-\\d{6}\\.csv$")
                    .match(suggestedFiles[0])
                    .hasMatch())
        << suggestedFiles[0].toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "home" / "Documents"));
    EXPECT_TRUE(tool().records().recording());
    // The recording's state shows in its window and in the menu.
    ASSERT_NE(windows().recording(), nullptr);
    EXPECT_EQ(windows().recording()->stateText(), Q(records::texts::kRecordingOn));
    EXPECT_EQ(MenuOn(&window())[1], Q("停止记录 Ctrl+R"));
    EXPECT_TRUE(windows().recordAction().isChecked());
    // The shortcut works from the record windows too.
    PressOn(windows().recording(), Qt::Key_R);
    EXPECT_FALSE(tool().records().recording());
    EXPECT_EQ(windows().recording()->stateText(), Q(records::texts::kRecordingOff));
    EXPECT_EQ(MenuOn(&window())[1], Q("开始记录… Ctrl+R"));
    EXPECT_FALSE(windows().recordAction().isChecked());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordsTest, AMinuteOfPollingLandsInTheChartAndTheFileInOrder) {
    Start();
    const std::filesystem::path csv = dir.path() / "minute.csv";
    chosenFile = QString::fromStdString(csv.string());
    windows().recordAction().trigger();
    ASSERT_TRUE(tool().records().recording());
    windows().OpenTrend();
    TrendWindow& trend = *windows().trend();
    trend.SetSpan(TrendWindow::Span::Minute);

    StartPolling();
    ASSERT_TRUE(PollTicks(600));
    // Closed halfway and opened again: nothing it gathered is lost.
    trend.close();
    ASSERT_TRUE(PollTicks(600));
    windows().OpenTrend();
    ASSERT_EQ(windows().trend(), &trend);
    EXPECT_TRUE(trend.isVisible());

    const std::vector<std::string> replies = sim->Logged("tx");
    ASSERT_EQ(replies.size(), 1200U);
    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    for (int k = 0; k < 5; ++k) {
        const std::vector<records::SeriesPoint> points =
            tool().records().series(k).Plotted(t0, t0 + 61, 100000);
        ASSERT_EQ(points.size(), 1200U) << "quantity " << k;
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(points[i].value, ValuesOf(replies[i]).at(k)) << "reading " << i;
            ASSERT_NEAR(points[i].time, t0 + 0.05 * static_cast<double>(i + 1), 1e-6);
        }
        // The chart shows the last minute, which is every reading, and ends at the newest.
        trend.Refresh();
        const QCPRange shown = trend.graph(k).keyAxis()->range();
        EXPECT_NEAR(shown.upper, t0 + 60, 1e-6);
        EXPECT_NEAR(shown.lower, t0, 1e-6);
        ASSERT_FALSE(trend.graph(k).data()->isEmpty());
        EXPECT_TRUE(std::none_of(trend.graph(k).data()->constBegin(),
                                 trend.graph(k).data()->constEnd(),
                                 [](const QCPGraphData& d) { return std::isnan(d.value); }))
            << "a gap in steady polling";
        EXPECT_EQ((trend.graph(k).data()->constEnd() - 1)->value, ValuesOf(replies.back()).at(k));
    }

    tool().records().StopRecording();
    std::istringstream rows(ReadText(csv));
    std::string line;
    ASSERT_TRUE(std::getline(rows, line));
    EXPECT_EQ(line, "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa");
    for (std::size_t i = 0; i < replies.size(); ++i) {
        ASSERT_TRUE(std::getline(rows, line)) << "row " << i;
        std::string expected =
            toolkit::FormatTimeStamp(start + 50ms * static_cast<int>(i + 1)) + ",1";
        for (int v : ValuesOf(replies[i])) {
            expected += "," + std::to_string(v);
        }
        ASSERT_EQ(line, expected);
    }
    EXPECT_FALSE(std::getline(rows, line)) << line;
    EXPECT_TRUE(messages.empty());
}

// The temperature a single query brings, as the value box shows it (the raw register), as the
// chart takes it and as the recording writes it (signed; 65535, also -1 degC, is no value).
struct TemperatureRecordCase {
    const char* name;
    const char* served;  // --measurements
    const char* box;     // txtValue(2)
    std::optional<double> point;
    const char* csvValues;  // the five CSV fields after time and station
};

void PrintTo(const TemperatureRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordsTemperatureTest : public RecordsTest,
                               public ::testing::WithParamInterface<TemperatureRecordCase> {};

TEST_P(RecordsTemperatureTest,
       TheChartAndTheFileReadTheTemperatureSignedAndTheBoxShowsTheRegister) {
    const TemperatureRecordCase& c = GetParam();
    Start({"--measurements", c.served});
    const std::filesystem::path csv = dir.path() / "cold.csv";
    chosenFile = QString::fromStdString(csv.string());
    windows().recordAction().trigger();
    ASSERT_TRUE(tool().records().recording());
    Click("comDoOnce");
    ASSERT_TRUE(WaitFor([&] { return tool().records().readings() == 1; }));
    EXPECT_EQ(Values().at(2), c.box);
    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    const std::vector<records::SeriesPoint> points =
        tool().records().series(2).Plotted(t0 - 1, t0 + 1, 100);
    if (c.point) {
        ASSERT_EQ(points.size(), 1U);
        EXPECT_EQ(points[0].value, *c.point);
    } else {
        EXPECT_TRUE(points.empty());
    }
    tool().records().StopRecording();
    EXPECT_EQ(ReadText(csv),
              "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,"
              "pressure_hpa\n" +
                  toolkit::FormatTimeStamp(start) + ",1," + c.csvValues + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Served, RecordsTemperatureTest,
    ::testing::Values(TemperatureRecordCase{"MinusFive", "500,600,-5,45,1013", "65531", -5.0,
                                            "500,600,-5,45,1013"},
                      TemperatureRecordCase{"MinusTwentyEight", "500,600,-28,45,1013", "65508",
                                            -28.0, "500,600,-28,45,1013"},
                      TemperatureRecordCase{"MinusOneIsNoValue", "500,600,-1,45,1013", "0",
                                            std::nullopt, "500,600,,45,1013"},
                      TemperatureRecordCase{"Warm", "500,600,22,45,1013", "22", 22.0,
                                            "500,600,22,45,1013"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordsTest, PushedFramesInActiveUploadFeedTheChartWithWhatTheWindowDecodes) {
    // The sensor pushes every 100 ms from the start; the window decodes the three values its
    // opening reply length covers.
    const std::filesystem::path state = UploadingSimState();
    Start({"--state", state.string()});
    tool().records().SetClock([this] { return now += 100ms; });  // as the frames come
    windows().OpenLog();
    Click("Command1");
    const records::TrafficLog& log = tool().records().log();
    const std::uint64_t from = log.endSeq();
    // Notifications that hold one frame each; a late event loop may find two frames waiting
    // and take them in one notification, which the log then holds against one frame's length.
    const auto single = [&] {
        std::size_t n = 0;
        for (std::uint64_t seq = from; seq < log.endSeq(); ++seq) {
            n += log.At(seq).bytes.size() == 15 ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return single() >= 5; }));

    std::vector<std::string> received;
    std::string all;
    for (std::uint64_t seq = from; seq < log.endSeq(); ++seq) {
        const records::LogEntry& e = log.At(seq);
        ASSERT_EQ(e.direction, records::LogEntry::Direction::Received);
        received.push_back(Hex(e.bytes));
        all += (all.empty() ? "" : " ") + received.back();
        if (e.bytes.size() == 15) {
            EXPECT_EQ(records::Verdict(e), "正常（主动上传）") << received.back();
        } else {
            EXPECT_TRUE(e.IsError()) << received.back();
            EXPECT_NE(
                records::Verdict(e).find("长度 " + std::to_string(e.bytes.size()) + "，应为 15"),
                std::string::npos)
                << records::Verdict(e);
        }
    }
    // What came is what the simulator pushed, frame after frame.
    std::string pushed;
    ASSERT_TRUE(WaitFor([&] {
        pushed.clear();
        for (const std::string& frame : sim->Logged("push")) {
            pushed += (pushed.empty() ? "" : " ") + frame;
        }
        return pushed.find(all) != std::string::npos;
    })) << all;
    EXPECT_EQ(received.front().rfind(kServedReply, 0), 0U) << received.front();

    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    for (int k = 0; k < 5; ++k) {
        const std::vector<records::SeriesPoint> points =
            tool().records().series(k).Plotted(t0, t0 + 3600, 100000);
        if (k >= 3) {
            EXPECT_TRUE(points.empty()) << "quantity " << k << " was not decoded";
            continue;
        }
        ASSERT_EQ(points.size(), tool().records().readings()) << k;
        ASSERT_GE(points.size(), received.size()) << k;
        for (std::size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(points[i].value, ValuesOf(received[i]).at(k)) << k << " " << i;
        }
    }
    EXPECT_TRUE(sim->Logged("rx").empty()) << "upload mode sends nothing";
}

TEST_F(RecordsTest, TheHoverShowsTimeAndValueOfThePointUnderTheMouse) {
    Start();
    StartPolling();
    ASSERT_TRUE(PollTicks(20));
    windows().OpenTrend();
    TrendWindow& trend = *windows().trend();
    trend.SetSpan(TrendWindow::Span::Minute);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trend));
    trend.Refresh();
    // The temperature chart, at the time of the tenth reading.
    const QCPGraph& graph = trend.graph(2);
    const double t = std::chrono::duration<double>((start + 500ms).time_since_epoch()).count();
    const QPoint at(static_cast<int>(graph.keyAxis()->coordToPixel(t)),
                    graph.keyAxis()->axisRect()->center().y());
    // The offscreen platform has no cursor to move: the move event goes to the chart itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), trend.plot().mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&trend.plot(), &move);
    const int value = ValuesOf(sim->Logged("tx").at(9)).at(2);
    EXPECT_EQ(trend.hoverText().toStdString(),
              QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000))
                      .toString("yyyy-MM-dd HH:mm:ss.zzz")
                      .toStdString() +
                  "  温度 " + std::to_string(value) + " ℃");

    // Each chart is titled with the caption and unit the window shows beside its value box.
    const QStringList titles = {Q("光照度 (LX)"), Q("二氧化碳 (ppm)"), Q("温度 (℃)"),
                                Q("湿度 (%RH)"), Q("大气气压 (hPa)")};
    for (int k = 0; k < 5; ++k) {
        auto* title = qobject_cast<QCPTextElement*>(trend.plot().plotLayout()->element(2 * k, 0));
        ASSERT_NE(title, nullptr) << k;
        EXPECT_EQ(title->text(), titles[k]);
        EXPECT_EQ(trend.plot().plotLayout()->element(2 * k + 1, 0),
                  trend.graph(k).keyAxis()->axisRect())
            << k;
    }

    const std::filesystem::path png = dir.path() / "trend.png";
    ASSERT_TRUE(trend.SavePng(QString::fromStdString(png.string())));
    EXPECT_EQ(ReadText(png).substr(1, 3), "PNG");
}

TEST_F(RecordsTest, DraggingOneChartMovesAllFiveAndPausesAndFollowComesBack) {
    Start();
    StartPolling();
    ASSERT_TRUE(PollTicks(40));
    windows().OpenTrend();
    TrendWindow& trend = *windows().trend();
    trend.SetSpan(TrendWindow::Span::Minute);
    ASSERT_TRUE(trend.following());
    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    // What a drag does to the chart it is on.
    trend.graph(3).keyAxis()->setRange(t0 + 0.5, t0 + 1.5);
    EXPECT_FALSE(trend.following());
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(trend.graph(k).keyAxis()->range().lower, t0 + 0.5, 1e-9) << k;
        EXPECT_NEAR(trend.graph(k).keyAxis()->range().upper, t0 + 1.5, 1e-9) << k;
        // Drawn again for the new range: the readings in it and one on either side.
        EXPECT_EQ(trend.graph(k).data()->size(), 23) << k;
    }
    // Paused, the chart stays where it was put while readings come.
    ASSERT_TRUE(PollTicks(20));
    EXPECT_NEAR(trend.graph(0).keyAxis()->range().upper, t0 + 1.5, 1e-9);
    QTest::mouseClick(trend.findChild<QPushButton*>("follow"), Qt::LeftButton);
    EXPECT_TRUE(trend.following());
    EXPECT_NEAR(trend.graph(0).keyAxis()->range().upper, t0 + 3.0, 1e-9);
    EXPECT_NEAR(trend.graph(0).keyAxis()->range().lower, t0 - 57.0, 1e-9);
}

TEST_F(RecordsTest, AStopInPollingLeavesAGapInTheLine) {
    Start();
    StartPolling();
    ASSERT_TRUE(PollTicks(10));
    now += 120s;  // polling stopped for two minutes
    ASSERT_TRUE(PollTicks(10));
    windows().OpenTrend();
    TrendWindow& trend = *windows().trend();
    trend.SetSpan(TrendWindow::Span::All);
    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    for (int k = 0; k < 5; ++k) {
        // One break, between the last reading before the stop and the first after it.
        std::vector<double> breaks;
        for (const QCPGraphData& d : *trend.graph(k).data()) {
            if (std::isnan(d.value)) {
                breaks.push_back(d.key);
            }
        }
        ASSERT_EQ(breaks.size(), 1U) << "quantity " << k;
        // Halfway between a drawn point of the first half second and one after the stop.
        EXPECT_GT(breaks[0], t0 + 60);
        EXPECT_LT(breaks[0], t0 + 61);
    }
}

TEST_F(RecordsTest, AFullDiskStopsTheRecordingWithAMessageAndPollingGoesOn) {
    TmpfsMount disk(dir.path() / "full", "size=16k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    }
    Start();
    const std::filesystem::path csv = dir.path() / "full" / "rows.csv";
    chosenFile = QString::fromStdString(csv.string());
    windows().recordAction().trigger();
    ASSERT_TRUE(tool().records().recording());
    StartPolling();
    int ticks = 0;
    while (tool().records().recording() && ticks < 2000) {
        ASSERT_TRUE(PollTicks(1));
        ++ticks;
    }
    ASSERT_FALSE(tool().records().recording()) << "16 KiB took " << ticks << " rows";
    ASSERT_EQ(recordMessages.size(), 1U);
    EXPECT_NE(recordMessages[0].find("磁盘已满"), std::string::npos) << recordMessages[0];
    EXPECT_NE(recordMessages[0].find(csv.string()), std::string::npos) << recordMessages[0];
    ASSERT_NE(windows().recording(), nullptr);
    EXPECT_EQ(windows().recording()->stateText(), Q("记录已停止：磁盘已满"));
    EXPECT_EQ(windows().recordAction().text(), Q("开始记录…"));

    // Every row before the failing one is in the file, whole; the failing one is not.
    const std::vector<std::string> replies = sim->Logged("tx");
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(ticks));
    std::string expected =
        "time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa\n";
    for (int i = 0; i + 1 < ticks; ++i) {
        expected += toolkit::FormatTimeStamp(start + 50ms * (i + 1)) + ",1";
        for (int v : ValuesOf(replies[static_cast<std::size_t>(i)])) {
            expected += "," + std::to_string(v);
        }
        expected += "\n";
    }
    EXPECT_EQ(ReadText(csv), expected);

    // Polling goes on, and the window itself showed no message.
    const std::uint64_t before = tool().records().readings();
    ASSERT_TRUE(PollTicks(5));
    EXPECT_EQ(tool().records().readings(), before + 5);
    EXPECT_EQ(recordMessages.size(), 1U);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordsTest, TheTrafficLogMarksBadCheckCodesAndOtherStationsAndGoodRepliesGood) {
    Start({"--bad-crc-every", "3", "--wrong-station-every", "5"});
    windows().OpenLog();
    records::TrafficLogWindow& log = *windows().log();
    for (int i = 1; i <= 15; ++i) {
        const std::uint64_t lines = tool().records().log().endSeq();
        now += 1s;
        Click("comDoOnce");
        ASSERT_TRUE(WaitFor([&] { return tool().records().log().endSeq() >= lines + 2; }))
            << "exchange " << i;
    }
    log.Sync();
    const QStringList lines = log.ShownLines();
    ASSERT_EQ(lines.size(), 30);
    const std::vector<std::string> replies = sim->Logged("tx");
    ASSERT_EQ(replies.size(), 15U);
    QStringList errors;
    for (int i = 1; i <= 15; ++i) {
        const QString sent = lines[2 * (i - 1)];
        const QString received = lines[2 * (i - 1) + 1];
        EXPECT_TRUE(sent.contains(Q("  发送  01 03 00 00 00 05 85 C9"))) << sent.toStdString();
        EXPECT_TRUE(received.contains(Q("  接收  ") + QString::fromStdString(replies[i - 1])))
            << received.toStdString();
        std::string verdict = "正常";
        if (i % 3 == 0 && i % 5 == 0) {
            verdict = "校验码错误；站号不符";
        } else if (i % 3 == 0) {
            verdict = "校验码错误";
        } else if (i % 5 == 0) {
            verdict = "站号不符";
        }
        EXPECT_TRUE(received.endsWith(Q("  ") + QString::fromStdString(verdict)))
            << i << ": " << received.toStdString();
        if (verdict != "正常") {
            errors << received;
        }
        // Every line starts with its time, to the millisecond.
        EXPECT_EQ(sent.indexOf(Q("  ")), 29) << sent.toStdString();
    }

    log.SetErrorsOnly(true);
    EXPECT_EQ(log.ShownLines(), errors);
    log.view().selectAll();
    log.CopySelected();
    EXPECT_EQ(QApplication::clipboard()->text(), errors.join('\n') + '\n');
    const std::filesystem::path text = dir.path() / "errors.txt";
    ASSERT_TRUE(log.SaveText(QString::fromStdString(text.string())));
    EXPECT_EQ(QString::fromStdString(ReadText(text)), errors.join('\n') + '\n');

    const double t0 = std::chrono::duration<double>(start.time_since_epoch()).count();
    // The verdict is the log's alone: the window decoded every reply as it always did, the
    // last (a bad check code from another station) included, and each single query fed the
    // chart with what the window decoded.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Find<QLineEdit>(QString("txtValue(%1)").arg(k))->text(),
                  QString::number(ValuesOf(replies.back()).at(k)))
            << k;
        const std::vector<records::SeriesPoint> points =
            tool().records().series(k).Plotted(t0, t0 + 16, 1600);
        ASSERT_EQ(points.size(), 15U) << k;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].value, ValuesOf(replies[i]).at(k)) << k << " " << i;
        }
    }
    EXPECT_EQ(tool().records().lastReading()->station, 2);

    // Closed and opened again, the log still holds every line.
    log.SetErrorsOnly(false);
    log.close();
    windows().OpenLog();
    EXPECT_EQ(log.ShownLines(), lines);
    EXPECT_TRUE(messages.empty());
}

// The log's view over more than the log keeps: the newest 10 000 lines, the filter applied to
// what is still held, and the view's model consistent at every step (Qt's model tester).
TEST(TrafficLogViewTest, KeepsTheNewestTenThousandLinesAsTheLogMovesOn) {
    const std::vector<std::uint8_t> request = Bytes("01 03 00 00 00 05 85 C9");
    const std::vector<std::uint8_t> good = Bytes("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6");
    const std::vector<std::uint8_t> badCrc = Bytes("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6");
    records::TrafficLog log;
    records::TrafficLogModel model(log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Entry n: a request when n is even, else a reply, every third reply with a bad check code.
    const auto isError = [](std::uint64_t n) { return n % 2 == 1 && (n / 2) % 3 == 0; };
    std::uint64_t added = 0;
    const auto add = [&](std::uint64_t count) {
        for (const std::uint64_t end = added + count; added < end; ++added) {
            records::LogEntry e;
            e.time = sensor::Clock::time_point{} + std::chrono::milliseconds(added);
            if (added % 2 == 0) {
                e.bytes = request;
            } else {
                e.direction = records::LogEntry::Direction::Received;
                e.bytes = isError(added) ? badCrc : good;
                e.check = CheckReply(request, e.bytes, sensor::kFrames);
            }
            log.Add(std::move(e));
        }
    };
    const auto expectHeld = [&](const char* when) {
        const std::uint64_t first = added > 10000 ? added - 10000 : 0;
        std::vector<std::uint64_t> expected;
        for (std::uint64_t n = first; n < added; ++n) {
            if (!model.errorsOnly() || isError(n)) {
                expected.push_back(n);
            }
        }
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size())) << when;
        for (std::size_t row : {std::size_t{0}, expected.size() / 2, expected.size() - 1}) {
            const records::LogEntry& e = model.Entry(static_cast<int>(row));
            EXPECT_EQ(e.time,
                      sensor::Clock::time_point{} + std::chrono::milliseconds(expected[row]))
                << when << " row " << row;
            EXPECT_EQ(e.IsError(), isError(expected[row])) << when << " row " << row;
        }
    };
    add(4000);
    model.Sync();
    expectHeld("4000 entries");
    add(9000);  // past the capacity between two looks
    model.Sync();
    expectHeld("13 000 entries");
    model.SetErrorsOnly(true);
    expectHeld("errors of 13 000");
    add(25000);  // more than the whole capacity between two looks
    model.Sync();
    expectHeld("errors of 38 000");
    model.SetErrorsOnly(false);
    add(1);
    model.Sync();
    expectHeld("38 001 entries");
}

}  // namespace
}  // namespace kt7604::testing
