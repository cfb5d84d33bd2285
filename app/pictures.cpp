/*
 * Drives the window by clicking its real buttons, found by object name, then grabs the result.
 * Both functions return at once and finish from a timer, so they need a running event loop and a
 * tool that outlives the wait; done is called from that timer.
 */
#include "app/pictures.h"

#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/tool.h"
#include "ui/records/trend_window.h"

namespace kt7604 {

namespace {

void Click(Tool& tool, const char* button) {
    if (auto* b = tool.window().findChild<QPushButton*>(QString::fromLatin1(button))) {
        b->click();
    }
}

}  // namespace

void PictureAfterQuery(Tool& tool, const QString& file, std::function<void(bool)> done) {
    const std::uint64_t before = tool.records().log().endSeq();
    Click(tool, "comDoOnce");
    // Looks every 10 ms whether the reply is in, for at most 3 s; the picture is taken either
    // way, so a silent line shows as it is.
    auto* wait = new QTimer(&tool.window());
    auto tries = std::make_shared<int>(0);
    QObject::connect(wait, &QTimer::timeout, &tool.window(),
                     [&tool, file, done, wait, tries, before] {
                         // The log must have grown by two entries since before the click: from 7,
                         // an end of 9 or more counts as a reply.
                         const bool replied = tool.records().log().endSeq() >= before + 2;
                         if (!replied && ++*tries < 300) {
                             return;
                         }
                         // The timer is inside its own timeout here, so deletion is deferred;
                         // stopping it keeps done from being called twice.
                         wait->deleteLater();
                         wait->stop();
                         done(tool.window().SaveScreenshot(file));
                     });
    wait->start(10);
}

void PictureOfTrend(Tool& tool, const QString& file, int seconds, std::function<void(bool)> done) {
    // Set before the click, so that polling starts with this interval.
    tool.window().txtTimerSet().SetText("50");
    Click(tool, "cmdOneM");
    tool.recordWindows().OpenTrend();
    tool.recordWindows().trend()->SetSpan(records::TrendWindow::Span::Minute);
    QTimer::singleShot(seconds * 1000, &tool.window(), [&tool, file, done] {
        records::TrendWindow& trend = *tool.recordWindows().trend();
        trend.Refresh();
        done(trend.grab().save(file, "PNG"));
    });
}

}  // namespace kt7604
