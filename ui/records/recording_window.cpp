/*
 * Shows the state of the feed's recorder and passes a click on the button on as a signal; it
 * starts and stops nothing itself. Update() reads the state, path, row count and last reading
 * afresh, and is run by the owner when the recording changes or fails, by the show event, and by a
 * timer that runs while the window is shown. The reason for a failure is kept in the window
 * between these calls.
 */
#include "ui/records/recording_window.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/records/records_texts.h"

namespace kt7604::records {

namespace {

QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

RecordingWindow::RecordingWindow(const RecordsFeed& feed)
    : QWidget(nullptr, Qt::Window), feed_(feed) {
    setObjectName(QStringLiteral("RecordingWindow"));
    setWindowTitle(QString::fromUtf8(texts::kRecordingTitle));
    state_ = ValueLabel(this, "state");
    file_ = ValueLabel(this, "file");
    file_->setWordWrap(true);
    rows_ = ValueLabel(this, "rows");
    lastRow_ = ValueLabel(this, "lastRow");
    toggle_ = new QPushButton(this);
    toggle_->setObjectName(QStringLiteral("toggle"));
    connect(toggle_, &QPushButton::clicked, this, &RecordingWindow::toggleRequested);

    auto* form = new QFormLayout;
    form->addRow(state_);
    form->addRow(QString::fromUtf8(texts::kFileLabel), file_);
    form->addRow(QString::fromUtf8(texts::kRowsLabel), rows_);
    form->addRow(QString::fromUtf8(texts::kLastRowLabel), lastRow_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(toggle_, 0, Qt::AlignRight);
    resize(560, 160);

    // Rows come with every reading; the count is looked at twice a second while shown.
    refresh_ = new QTimer(this);
    refresh_->setInterval(500);
    // The kept reason is handed back in; the default empty argument would wipe it from the display
    // at the next tick.
    connect(refresh_, &QTimer::timeout, this, [this] { Update(failure_); });
    Update();
}

void RecordingWindow::Update(const QString& failure) {
    const CsvRecorder& r = feed_.recorder();
    if (r.IsOpen()) {
        // `failure` may refer to failure_ itself, as the timer and showEvent pass it, so this can
        // empty the argument too; it is not read again below.
        failure_.clear();
        state_->setText(QString::fromUtf8(texts::kRecordingOn));
    } else {
        failure_ = failure;
        state_->setText(failure.isEmpty()
                            ? QString::fromUtf8(texts::kRecordingOff)
                            : QString::fromUtf8(texts::kRecordingFailedState) + failure);
    }
    QPalette palette = state_->palette();
    palette.setColor(QPalette::WindowText, r.IsOpen()           ? QColor(0, 128, 0)
                                           : failure_.isEmpty() ? QColor(Qt::black)
                                                                : QColor(Qt::red));
    state_->setPalette(palette);
    file_->setText(QString::fromStdString(r.path().string()));
    rows_->setText(QString::number(r.rows()));
    const auto& last = feed_.lastReading();
    // A reading held by the feed counts as a row only while the file is open; otherwise the field
    // stays blank.
    lastRow_->setText(r.IsOpen() && last ? QString::fromStdString(sensor::CsvRow(*last))
                                         : QString());
    toggle_->setText(
        QString::fromUtf8(r.IsOpen() ? texts::kStopRecordingEntry : texts::kStartRecordingEntry));
}

QString RecordingWindow::stateText() const {
    return state_->text();
}

void RecordingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The values may be stale after a time hidden, and the first tick comes only 500 ms after the
    // start.
    Update(failure_);
    refresh_->start();
}

void RecordingWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_->stop();
}

}  // namespace kt7604::records
