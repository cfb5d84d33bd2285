#pragma once
// The measurement recording's window: whether it records, to which file, how many rows and
// the last one, and why it stopped when a write failed; one button starts or stops it.

#include <QString>
#include <QWidget>

#include "records/records_feed.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kt7604::records {

class RecordingWindow : public QWidget {
    Q_OBJECT

public:
    explicit RecordingWindow(const RecordsFeed& feed);

    // Shows what the feed's recording is at now; `failure` is why a write ended it, if so.
    void Update(const QString& failure = {});

    QString stateText() const;

signals:
    void toggleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const RecordsFeed& feed_;
    QLabel* state_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* rows_ = nullptr;
    QLabel* lastRow_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QTimer* refresh_ = nullptr;
    QString failure_;
};

}  // namespace kt7604::records
