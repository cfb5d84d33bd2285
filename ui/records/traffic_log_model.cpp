/*
 * Holds the sequence numbers of the log entries that pass the filter, in ascending order, and
 * reads the entries themselves from the log when a row is asked for. A change of filter rebuilds
 * the list as a model reset, while Sync() trims the front and appends at the back. Both leave
 * seen_ at the log's end, so no entry is added twice.
 */
#include "ui/records/traffic_log_model.h"

#include <QBrush>
#include <algorithm>

namespace kt7604::records {

TrafficLogModel::TrafficLogModel(const TrafficLog& log, QObject* parent)
    : QAbstractListModel(parent), log_(log) {}

void TrafficLogModel::SetErrorsOnly(bool errorsOnly) {
    if (errorsOnly == errorsOnly_) {
        return;
    }
    beginResetModel();
    errorsOnly_ = errorsOnly;
    rows_.clear();
    for (std::uint64_t seq = log_.firstSeq(); seq < log_.endSeq(); ++seq) {
        if (Passes(log_.At(seq))) {
            rows_.push_back(seq);
        }
    }
    seen_ = log_.endSeq();
    endResetModel();
}

void TrafficLogModel::Sync() {
    const std::uint64_t first = log_.firstSeq();
    // The numbers ascend, so a binary search counts those that fell out: with rows 3, 5, 9 and a
    // first of 6, two go.
    const auto gone = std::lower_bound(rows_.begin(), rows_.end(), first) - rows_.begin();
    if (gone > 0) {
        beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + gone);
        endRemoveRows();
    }
    std::vector<std::uint64_t> added;
    // With seen_ at 40 and a log that now starts at 55, the scan begins at 55, as the entries
    // between are gone.
    for (std::uint64_t seq = std::max(seen_, first); seq < log_.endSeq(); ++seq) {
        if (Passes(log_.At(seq))) {
            added.push_back(seq);
        }
    }
    seen_ = log_.endSeq();
    if (added.empty()) {
        return;
    }
    const int at = static_cast<int>(rows_.size());
    // Qt expects the first and last new row, both inclusive: two rows added to five are 5 and 6.
    beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
    rows_.insert(rows_.end(), added.begin(), added.end());
    endInsertRows();
}

const LogEntry& TrafficLogModel::Entry(int row) const {
    return log_.At(rows_.at(static_cast<std::size_t>(row)));
}

QString TrafficLogModel::Line(int row) const {
    return QString::fromStdString(FormatLogLine(Entry(row)));
}

int TrafficLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TrafficLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // Rows the log no longer holds are gone from the model at the next Sync; until then they
    // are blank rather than an error.
    const std::uint64_t seq = rows_[static_cast<std::size_t>(index.row())];
    if (seq < log_.firstSeq()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Line(index.row());
        case Qt::ForegroundRole:
            return log_.At(seq).IsError() ? QBrush(Qt::red) : QVariant();
        default:
            return {};
    }
}

}  // namespace kt7604::records
