/*
 * Shows the traffic log as a filtered list and hands its lines to the clipboard or a text file.
 * The log is polled: while the window is shown, a timer runs Sync(), which lets the model catch up
 * and renews the count. Copying and saving read from the model, so they carry only lines that pass
 * the filter.
 */
#include "ui/records/traffic_log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/records/records_texts.h"
#include "ui/records/traffic_log_model.h"

namespace kt7604::records {

TrafficLogWindow::TrafficLogWindow(const TrafficLog& log, const RecordDialogs& dialogs)
    : QWidget(nullptr, Qt::Window), dialogs_(dialogs), log_(log) {
    setObjectName(QStringLiteral("TrafficLogWindow"));
    setWindowTitle(QString::fromUtf8(texts::kLogTitle));
    model_ = new TrafficLogModel(log, this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QString::fromUtf8(texts::kFilterLabel), this));
    filter_ = new QComboBox(this);
    filter_->setObjectName(QStringLiteral("filter"));
    // The order matters: index 1 means errors only, both in the handler below and in
    // SetErrorsOnly().
    filter_->addItem(QString::fromUtf8(texts::kFilterAll));
    filter_->addItem(QString::fromUtf8(texts::kFilterErrors));
    // activated comes only from the operator's own choice, so the setCurrentIndex() in
    // SetErrorsOnly() does not call back into it.
    connect(filter_, &QComboBox::activated, this, [this](int index) { SetErrorsOnly(index == 1); });
    bar->addWidget(filter_);
    auto* copy = new QPushButton(QString::fromUtf8(texts::kCopy), this);
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QPushButton::clicked, this, &TrafficLogWindow::CopySelected);
    bar->addWidget(copy);
    auto* save = new QPushButton(QString::fromUtf8(texts::kSaveText), this);
    save->setObjectName(QStringLiteral("saveText"));
    connect(save, &QPushButton::clicked, this, &TrafficLogWindow::SaveChosen);
    bar->addWidget(save);
    bar->addStretch();
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    bar->addWidget(count_);

    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("lines"));
    view_->setModel(model_);
    // Every line is one row of the same height, so the view lays out 10 000 of them without
    // measuring each.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    view_->setFont(mono);

    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(view_, 1);
    resize(820, 420);

    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &TrafficLogWindow::Sync);
}

void TrafficLogWindow::SetErrorsOnly(bool errorsOnly) {
    filter_->setCurrentIndex(errorsOnly ? 1 : 0);
    model_->SetErrorsOnly(errorsOnly);
    // Done before Sync(), which then finds the list at its end and treats it as following the
    // newest line.
    view_->scrollToBottom();
    Sync();
}

void TrafficLogWindow::Sync() {
    const int before = model_->rowCount();
    const QScrollBar* bar = view_->verticalScrollBar();
    // Taken before the model changes, because added rows raise the maximum and a list at its end
    // would no longer look so. An operator who has scrolled up to read is not pulled back down.
    const bool atBottom = bar->value() == bar->maximum();
    model_->Sync();
    if (atBottom && model_->rowCount() != before) {
        view_->scrollToBottom();
    }
    const QString count = QString::fromUtf8(texts::kLogLines) + QString::number(model_->rowCount());
    if (count_->text() != count) {
        count_->setText(count);
    }
}

QStringList TrafficLogWindow::ShownLines() const {
    QStringList lines;
    lines.reserve(model_->rowCount());
    for (int row = 0; row < model_->rowCount(); ++row) {
        lines << model_->Line(row);
    }
    return lines;
}

void TrafficLogWindow::CopySelected() {
    QModelIndexList picked = view_->selectionModel()->selectedRows();
    // The selection need not come in row order, for instance when lines were picked from the
    // bottom up, so it is put back into the log's order.
    std::sort(picked.begin(), picked.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : picked) {
        lines << model_->Line(index.row());
    }
    if (lines.isEmpty()) {
        // With nothing selected, the button copies every line that passes the filter.
        lines = ShownLines();
    }
    QApplication::clipboard()->setText(lines.join('\n') + '\n');
}

bool TrafficLogWindow::SaveText(const QString& path) {
    // QSaveFile writes to a temporary file and puts it in place only at commit(). A failed write
    // makes commit() return false and leaves an existing file as it was, so the writes need no
    // check of their own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (int row = 0; row < model_->rowCount(); ++row) {
        file.write(model_->Line(row).toUtf8());
        file.write("\n");
    }
    return file.commit();
}

void TrafficLogWindow::SaveChosen() {
    // Takes in what arrived since the last tick, so the saved text does not lag behind the log.
    Sync();
    const QString suggested =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/kt7604-log-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + ".txt";
    // The last argument is false because SaveText() replaces the file instead of adding to it, so
    // choosing an existing one has to be confirmed.
    const QString path =
        dialogs_.chooseSaveFile(this, QString::fromUtf8(texts::kSaveText), suggested,
                                QString::fromUtf8(texts::kTextFilter), false);
    if (path.isEmpty()) {
        return;
    }
    if (!SaveText(path)) {
        dialogs_.message(this, QString::fromUtf8(texts::kTextFailed) + path, QMessageBox::Warning);
    }
}

void TrafficLogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer rests while the window is hidden, so the model catches up here, and the list then
    // jumps to the newest line wherever it stood before.
    Sync();
    view_->scrollToBottom();
    refresh_->start();
}

void TrafficLogWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_->stop();
}

}  // namespace kt7604::records
