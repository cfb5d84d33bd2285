/*
 * Starts the tool on a settings file in a temporary directory, hooks its messages, replies and
 * poll ticks, and drives it by clicking its own buttons. Timer ticks arrive only while events are
 * processed, which the free functions at the end do for a bounded time. Check ok() after
 * construction, since the other calls that reach the tool dereference it without a test.
 */
#include "bench/polled_tool.h"

#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "bench/process_usage.h"
#include "serial/device_names.h"
#include "window_engine/reply_handler.h"

namespace kt7604::bench {

PolledTool::PolledTool(const std::string& device, std::size_t expectedPolls) {
    // Filled up front, not only reserved: pages that are merely reserved become resident as
    // the polls are recorded, and would show as growth of the memory being measured.
    pollTimes_.assign(expectedPolls, Clock::time_point());
    QFile settings(dir_.filePath(QStringLiteral("comm.set")));
    // Eight bytes are the six of the text plus CR and LF. On failure tool_ stays null and ok()
    // reports false.
    if (!dir_.isValid() || !settings.open(QIODevice::WriteOnly) ||
        settings.write("1,9600\r\n") != 8) {
        return;
    }
    // Closing flushes QFile's buffer, so the line is in the file before the tool is handed its
    // path.
    settings.close();
    ::setenv(PortDeviceVariable(1).c_str(), device.c_str(), 1);

    tool_ = std::make_unique<Tool>(settings.fileName().toStdString());
    frmMain& window = tool_->window();
    // Set before Start(), so a message raised during start-up is recorded and turns ok() false.
    window.SetMessagePresenter([this](QWidget*, const QString& text, QMessageBox::Icon,
                                      const QString&,
                                      const QString&) { messages_.push_back(text.toStdString()); });
    // The wiring's own handler, counted.
    tool_->port().SetOnComm([this] {
        tool_->Receive();
        ++replies_;
    });
    // Connected after the wiring, so it runs once PollTick has sent its request.
    QObject::connect(&window, &frmMain::Timer2Tick, &window,
                     [this, last = std::string()]() mutable {
                         std::string counter = tool_->window().lblCounter().Caption();
                         if (counter != last) {
                             // polls_ counts the used slots, not size(). With 3 expected polls,
                             // the first three overwrite slots 0 to 2, and the fourth finds polls_
                             // equal to the size of 3 and appends.
                             if (polls_ == pollTimes_.size()) {
                                 pollTimes_.push_back(Clock::now());
                             } else {
                                 pollTimes_[polls_] = Clock::now();
                             }
                             ++polls_;
                             last = std::move(counter);
                         }
                     });
    tool_->Start();
}

bool PolledTool::ok() const {
    return tool_ && tool_->port().PortOpen() && messages_.empty();
}

void PolledTool::StartCyclicPolling(int intervalMs) {
    tool_->window().txtTimerSet().SetText(std::to_string(intervalMs));
    if (auto* button = tool_->window().findChild<QPushButton*>(QStringLiteral("cmdOneM"))) {
        button->click();
    }
}

void PolledTool::StopPolling() {
    if (auto* button = tool_->window().findChild<QPushButton*>(QStringLiteral("cmdStopOnce"))) {
        button->click();
    }
}

Stretch::Stretch() : cpu(SelfCpuSeconds()) {}

double Stretch::CpuSeconds() const {
    return SelfCpuSeconds() - cpu;
}

void RunEmptyTimerFor(std::chrono::milliseconds interval, std::chrono::milliseconds span) {
    QTimer bare;
    bare.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bare, &QTimer::timeout, [] {});
    bare.start(interval);
    RunEventLoopFor(span);
}

void RunEventLoopFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    check.start(5);
    // Tested before entering, so a condition that already holds returns at once; tested again at
    // the end, so one met right at the limit still counts.
    if (!done()) {
        loop.exec();
    }
    return done();
}

}  // namespace kt7604::bench
