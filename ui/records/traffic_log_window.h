#pragma once
// The traffic log's window: the last lines of the log (all, or only the replies that are not a
// good answer), copy to the clipboard and save as text. It follows the newest line while the
// view is at the bottom, and looks at the log only while shown.

#include <QStringList>
#include <QWidget>

#include "records/traffic_log.h"
#include "ui/records/record_dialogs.h"

class QComboBox;
class QLabel;
class QListView;
class QTimer;

namespace kt7604::records {

class TrafficLogModel;

class TrafficLogWindow : public QWidget {
    Q_OBJECT

public:
    TrafficLogWindow(const TrafficLog& log, const RecordDialogs& dialogs);

    void SetErrorsOnly(bool errorsOnly);
    // Catches up with the log now rather than at the next refresh.
    void Sync();
    // The lines shown, in order; the selected ones (all when none is selected) go to the
    // clipboard.
    QStringList ShownLines() const;
    void CopySelected();
    bool SaveText(const QString& path);

    TrafficLogModel& model() { return *model_; }
    QListView& view() { return *view_; }

    static constexpr int kRefreshMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SaveChosen();

    const RecordDialogs& dialogs_;
    TrafficLogModel* model_ = nullptr;
    QListView* view_ = nullptr;
    QComboBox* filter_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* refresh_ = nullptr;
    const TrafficLog& log_;
};

}  // namespace kt7604::records
