#pragma once
// The three records as the operator reaches them: the main window's context menu (right click
// anywhere outside an edit box) with 趋势图 (Ctrl+T), 开始记录…/停止记录 (Ctrl+R) and 通讯日志
// (Ctrl+L), and a window of its own for each. A window is made the first time it is opened;
// closing it only hides it, and what it shows lives in the feed, so nothing gathered is lost.

#include <QAction>
#include <QObject>
#include <QString>
#include <memory>

#include "records/records_feed.h"
#include "ui/records/record_dialogs.h"

class QWidget;

namespace kt7604::records {

class RecordingWindow;
class TrafficLogWindow;
class TrendWindow;

class RecordsWindows : public QObject {
    Q_OBJECT

public:
    // Puts the menu on `mainWindow`; the feed must outlive this object.
    RecordsWindows(QWidget& mainWindow, RecordsFeed& feed);
    ~RecordsWindows() override;

    // Replaces the file dialog and the message box (tests).
    RecordDialogs& dialogs() { return dialogs_; }

    void OpenTrend();
    void OpenLog();
    // Stops a recording that runs; otherwise asks for a file and records to it.
    void ToggleRecording();
    // Records to `path` and shows the recording's window; false (with a message) when the
    // file cannot be recorded to.
    bool StartRecording(const QString& path);

    QAction& trendAction() { return *trendAction_; }
    QAction& recordAction() { return *recordAction_; }
    QAction& logAction() { return *logAction_; }

    // The windows, once opened; nullptr before.
    TrendWindow* trend() { return trend_.get(); }
    TrafficLogWindow* log() { return log_.get(); }
    RecordingWindow* recording() { return recording_.get(); }

    // Where a new recording goes unless the operator says otherwise: the documents folder,
    // kt7604-<date>-<time>.csv.
    static QString DefaultRecordingFile();

private:
    void OnRecordingChanged();
    void OnRecordingFailed(const std::string& reason);
    void ShowBeside(QWidget& window, int slot);
    void AddShortcuts(QWidget& window);
    RecordingWindow& Recording();

    QWidget& main_;
    RecordsFeed& feed_;
    RecordDialogs dialogs_ = RecordDialogs::Standard();
    QAction* trendAction_ = nullptr;
    QAction* recordAction_ = nullptr;
    QAction* logAction_ = nullptr;
    std::unique_ptr<TrendWindow> trend_;
    std::unique_ptr<TrafficLogWindow> log_;
    std::unique_ptr<RecordingWindow> recording_;
    QString failure_;
};

}  // namespace kt7604::records
