/*
 * Joins the feed to the main window's menu and to the three record windows, which are made when
 * first needed. One set of actions serves all the windows. A start goes from ToggleRecording()
 * through the file dialog to StartRecording() and the feed; the feed's callbacks then bring the
 * check mark, the entry's text and the recording window into line with what really happened.
 */
#include "ui/records/records_windows.h"

#include <QDateTime>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "ui/records/recording_window.h"
#include "ui/records/records_texts.h"
#include "ui/records/traffic_log_window.h"
#include "ui/records/trend_window.h"

namespace kt7604::records {

RecordsWindows::RecordsWindows(QWidget& mainWindow, RecordsFeed& feed)
    : QObject(nullptr), main_(mainWindow), feed_(feed) {
    const auto action = [this](const char* text, const QKeySequence& keys, const char* name) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutVisibleInContextMenu(true);
        return a;
    };
    trendAction_ = action(texts::kTrendEntry, QKeySequence(Qt::CTRL | Qt::Key_T), "trend");
    recordAction_ =
        action(texts::kStartRecordingEntry, QKeySequence(Qt::CTRL | Qt::Key_R), "record");
    // Qt flips a checkable action by itself when it is triggered, before ToggleRecording() runs,
    // so the mark has to be set again from the recording's state.
    recordAction_->setCheckable(true);
    logAction_ = action(texts::kLogEntry, QKeySequence(Qt::CTRL | Qt::Key_L), "log");
    connect(trendAction_, &QAction::triggered, this, &RecordsWindows::OpenTrend);
    connect(recordAction_, &QAction::triggered, this, &RecordsWindows::ToggleRecording);
    connect(logAction_, &QAction::triggered, this, &RecordsWindows::OpenLog);

    // Edit boxes keep their own menu (copy, paste); a right click anywhere else in the window
    // reaches the window itself and shows its actions.
    AddShortcuts(main_);
    main_.setContextMenuPolicy(Qt::ActionsContextMenu);

    feed_.SetOnRecordingChanged([this] { OnRecordingChanged(); });
    feed_.SetOnRecordingFailed([this](const std::string& reason) { OnRecordingFailed(reason); });
}

RecordsWindows::~RecordsWindows() {
    // The callbacks hold a pointer to this object and the feed lives longer, so they are emptied
    // here; otherwise a later change would call into a destroyed object.
    feed_.SetOnRecordingChanged({});
    feed_.SetOnRecordingFailed({});
}

void RecordsWindows::AddShortcuts(QWidget& window) {
    // A widget does not take ownership of an action added to it, so the same three can be given to
    // each window, and their shortcuts work in whichever one is active.
    window.addAction(trendAction_);
    window.addAction(recordAction_);
    window.addAction(logAction_);
}

void RecordsWindows::ShowBeside(QWidget& window, int slot) {
    // The property outlasts hiding, so a window that was moved and closed reopens where it was
    // left, and one already visible is only brought to the front.
    if (!window.isVisible() && !window.property("placed").toBool()) {
        // First opening: to the right of the main window, the record windows one below the
        // other, kept on the screen.
        window.setFont(main_.font());
        // The trend uses slot 0, the recording 1 and the log 2, so the log's window starts 80
        // pixels below the main window's top edge.
        QPoint at = main_.frameGeometry().topRight() + QPoint(8, 40 * slot);
        if (const QScreen* screen = main_.screen()) {
            const QRect room = screen->availableGeometry();
            // On a screen whose right edge is 1919, a window 560 wide starts at 1359 at most. The
            // left and top limits come last, so a window larger than the screen still keeps its
            // top left corner on it.
            at.setX(std::min(at.x(), room.right() - window.width()));
            at.setY(std::min(at.y(), room.bottom() - window.height()));
            at.setX(std::max(at.x(), room.left()));
            at.setY(std::max(at.y(), room.top()));
        }
        window.move(at);
        window.setProperty("placed", true);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void RecordsWindows::OpenTrend() {
    if (!trend_) {
        trend_ = std::make_unique<TrendWindow>(feed_, dialogs_);
        AddShortcuts(*trend_);
    }
    ShowBeside(*trend_, 0);
}

void RecordsWindows::OpenLog() {
    if (!log_) {
        log_ = std::make_unique<TrafficLogWindow>(feed_.log(), dialogs_);
        AddShortcuts(*log_);
    }
    ShowBeside(*log_, 2);
}

RecordingWindow& RecordsWindows::Recording() {
    if (!recording_) {
        recording_ = std::make_unique<RecordingWindow>(feed_);
        AddShortcuts(*recording_);
        connect(recording_.get(), &RecordingWindow::toggleRequested, this,
                &RecordsWindows::ToggleRecording);
    }
    return *recording_;
}

QString RecordsWindows::DefaultRecordingFile() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A fresh account may have no documents folder yet; the suggestion should still work.
    QDir().mkpath(documents);
    // The time to the second gives recordings started at different moments their own files and
    // makes the names sort by age.
    return documents + "/kt7604-" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + ".csv";
}

void RecordsWindows::ToggleRecording() {
    if (feed_.recording()) {
        feed_.StopRecording();
        ShowBeside(Recording(), 1);
        return;
    }
    // The action's check mark follows the recording, not the click.
    recordAction_->setChecked(false);
    QWidget* parent = recording_ && recording_->isVisible() ? recording_.get() : &main_;
    const QString path =
        dialogs_.chooseSaveFile(parent, QString::fromUtf8(texts::kChooseFile),
                                DefaultRecordingFile(), QString::fromUtf8(texts::kCsvFilter), true);
    // An empty path means the operator cancelled: nothing starts, and the reason of an earlier
    // failure stays on show.
    if (!path.isEmpty()) {
        StartRecording(path);
    }
}

bool RecordsWindows::StartRecording(const QString& path) {
    // Cleared before the feed is asked to start, so that OnRecordingChanged() does not pass an
    // earlier recording's reason to the window.
    failure_.clear();
    const std::optional<std::string> failed = feed_.StartRecording(path.toStdString());
    if (failed) {
        dialogs_.message(
            &main_,
            QString::fromUtf8(texts::kCannotRecord) + path + "\n" + QString::fromStdString(*failed),
            QMessageBox::Warning);
        return false;
    }
    ShowBeside(Recording(), 1);
    return true;
}

void RecordsWindows::OnRecordingChanged() {
    const bool on = feed_.recording();
    recordAction_->setChecked(on);
    recordAction_->setText(
        QString::fromUtf8(on ? texts::kStopRecordingEntry : texts::kStartRecordingEntry));
    if (recording_) {
        // failure_ is empty unless a write failed since the last StartRecording(), so an ordinary
        // stop is shown without a reason.
        recording_->Update(failure_);
    }
}

void RecordsWindows::OnRecordingFailed(const std::string& reason) {
    failure_ = QString::fromStdString(reason);
    // Recording() makes the window if there is none yet but does not show it; the message below is
    // what tells the operator at once.
    Recording().Update(failure_);
    const QString path = QString::fromStdString(feed_.recorder().path().string());
    dialogs_.message(&main_,
                     QString::fromUtf8(texts::kWriteFailed) + path + "\n" + failure_ + "\n" +
                         QString::fromUtf8(texts::kRowsKept),
                     QMessageBox::Warning);
}

}  // namespace kt7604::records
