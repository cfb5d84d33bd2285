#pragma once
// The traffic log as a list for a view: one row per entry the log still holds that passes the
// filter, newest last. Sync() catches up with the log by removing what fell out at the front
// and appending what is new, so a view repaints only what changed.

#include <QAbstractListModel>
#include <cstdint>
#include <deque>

#include "records/traffic_log.h"

namespace kt7604::records {

class TrafficLogModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TrafficLogModel(const TrafficLog& log, QObject* parent = nullptr);

    void SetErrorsOnly(bool errorsOnly);
    bool errorsOnly() const { return errorsOnly_; }
    void Sync();

    // The entry shown in `row`.
    const LogEntry& Entry(int row) const;
    QString Line(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool Passes(const LogEntry& e) const { return !errorsOnly_ || e.IsError(); }

    const TrafficLog& log_;
    std::deque<std::uint64_t> rows_;  // sequence numbers
    std::uint64_t seen_ = 0;          // log entries before this one were looked at
    bool errorsOnly_ = false;
};

}  // namespace kt7604::records
