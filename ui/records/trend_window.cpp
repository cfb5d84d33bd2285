/*
 * Stacks one axis rectangle and graph per quantity and fills them from the feed's series. Drawing
 * goes through Replot: Refresh calls it after deriving a range from the newest reading,
 * OnRangeChanged after copying a dragged range to the other charts. Setting an axis range emits
 * the same signal as a drag, so settingRange_ tells the two apart. The timer runs from showEvent
 * to hideEvent and refreshes only while following and when the feed's reading count differs from
 * drawnReadings_. The feed and the dialogs are kept by reference and must outlive the window.
 */
#include "ui/records/trend_window.h"

#include <qcustomplot.h>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "sensor/measurement.h"
#include "ui/records/records_texts.h"

namespace kt7604::records {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Line colours indexed by quantity. The alpha byte is zero, but QColor's QRgb constructor ignores
// it, so the lines are opaque.
constexpr std::array<QRgb, sensor::kMeasurementCount> kColors = {
    0xC07000, 0x2E7D32, 0xC62828, 0x1565C0, 0x6A1B9A,
};

// The width of a span in seconds. All has no fixed width and yields 0, so Refresh handles it
// before calling here.
double SpanSeconds(TrendWindow::Span span) {
    switch (span) {
        case TrendWindow::Span::Minute:
            return 60;
        case TrendWindow::Span::TenMinutes:
            return 600;
        case TrendWindow::Span::Hour:
            return 3600;
        case TrendWindow::Span::All:
            break;
    }
    return 0;
}

// Readings further apart than the slowest polling (60 s) leave a gap in the line rather than
// a straight stretch across the time nothing was read; on a long span, only gaps wider than a
// few pixel columns, since thinned points lie up to two columns apart.
constexpr double kGapSeconds = 65;
constexpr double kGapColumns = 3;

// The caption and unit of quantity k as the main window shows them beside value box k ("光
// 照 度", "LX"), without the blanks that space the caption out.
struct ShownQuantity {
    QString caption;
    QString unit;
};

std::array<ShownQuantity, sensor::kMeasurementCount> ShownQuantities() {
    std::array<ShownQuantity, sensor::kMeasurementCount> shown;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        shown[k].caption = Utf8(sensor::kQuantities[k].label).remove(QLatin1Char(' '));
        shown[k].unit = Utf8(sensor::kQuantities[k].labelUnit);
    }
    return shown;
}

// The table is built at the first call and lives until the program ends, so the returned reference
// stays valid. An index out of range throws from at().
const ShownQuantity& Shown(int k) {
    static const std::array<ShownQuantity, sensor::kMeasurementCount> shown = ShownQuantities();
    return shown.at(static_cast<std::size_t>(k));
}

QString ChartTitle(int k) {
    return Shown(k).caption + " (" + Shown(k).unit + ")";
}

}  // namespace

TrendWindow::TrendWindow(const RecordsFeed& feed, const RecordDialogs& dialogs)
    : QWidget(nullptr, Qt::Window), feed_(feed), dialogs_(dialogs) {
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(QString::fromUtf8(texts::kTrendTitle));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QString::fromUtf8(texts::kSpanLabel), this));
    spanBox_ = new QComboBox(this);
    spanBox_->setObjectName(QStringLiteral("span"));
    // The entries must stand in the order of the Span enumerators, since the box's index is cast
    // to Span and back.
    for (const char* entry :
         {texts::kSpanMinute, texts::kSpanTenMinutes, texts::kSpanHour, texts::kSpanAll}) {
        spanBox_->addItem(QString::fromUtf8(entry));
    }
    spanBox_->setCurrentIndex(static_cast<int>(span_));
    // activated reports only the operator's choice, not setCurrentIndex, so SetSpan can set the
    // box without being called again.
    connect(spanBox_, &QComboBox::activated, this,
            [this](int index) { SetSpan(static_cast<Span>(index)); });
    bar->addWidget(spanBox_);
    followButton_ = new QPushButton(QString::fromUtf8(texts::kPause), this);
    followButton_->setObjectName(QStringLiteral("follow"));
    connect(followButton_, &QPushButton::clicked, this, [this] { SetFollowing(!following_); });
    bar->addWidget(followButton_);
    auto* save = new QPushButton(QString::fromUtf8(texts::kSavePicture), this);
    save->setObjectName(QStringLiteral("savePicture"));
    connect(save, &QPushButton::clicked, this, &TrendWindow::SaveChosen);
    bar->addWidget(save);
    bar->addStretch();
    hover_ = new QLabel(QString::fromUtf8(texts::kNoPoint), this);
    hover_->setObjectName(QStringLiteral("hover"));
    bar->addWidget(hover_);

    plot_ = new QCustomPlot(this);
    plot_->setMouseTracking(true);  // the hover needs moves without a button held
    BuildPlot();

    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(plot_, 1);
    resize(760, 680);

    // Only set up here; showEvent starts it.
    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] {
        if (following_ && feed_.readings() != drawnReadings_) {
            Refresh();
        }
    });
}

void TrendWindow::BuildPlot() {
    // A new QCustomPlot comes with an axis rectangle of its own; clearing the layout frees its
    // cell for the first title.
    plot_->plotLayout()->clear();
    plot_->setNotAntialiasedElements(QCP::aeAll);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // The shared group gives the charts equal left and right margins, so one moment lies at the
    // same x in each, however wide the value labels are.
    auto* margins = new QCPMarginGroup(plot_);
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    QFont titleFont = font();
    titleFont.setBold(true);
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        auto* title = new QCPTextElement(plot_, ChartTitle(k), titleFont);
        // Each quantity takes two rows, title above chart: quantity 2 fills rows 4 and 5.
        plot_->plotLayout()->addElement(2 * k, 0, title);
        auto* rect = new QCPAxisRect(plot_);
        plot_->plotLayout()->addElement(2 * k + 1, 0, rect);
        // A stretch factor near zero keeps the title row at its smallest height and leaves the
        // rest to the charts.
        plot_->plotLayout()->setRowStretchFactor(2 * k, 0.001);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        time->setTicker(ticker);
        // The charts share one time range, so the labels under the lowest serve them all.
        time->setTickLabels(k == sensor::kMeasurementCount - 1);
        QCPAxis* value = rect->axis(QCPAxis::atLeft);
        value->ticker()->setTickCount(3);  // a short chart reads better with few labels
        QCPGraph* graph = plot_->addGraph(time, value);
        graph->setPen(QPen(QColor(kColors.at(static_cast<std::size_t>(k))), 1));
        graph->setAdaptiveSampling(false);  // the series arrive already thinned per column
        rects_.at(static_cast<std::size_t>(k)) = rect;
        graphs_.at(static_cast<std::size_t>(k)) = graph;
        connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this, rect] { OnRangeChanged(rect); });
    }
    connect(plot_, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { OnMouseMove(event->pos()); });
}

// Choosing a span also resumes a paused chart, because the new range is counted back from the
// newest reading.
void TrendWindow::SetSpan(Span span) {
    span_ = span;
    spanBox_->setCurrentIndex(static_cast<int>(span));
    SetFollowing(true);
}

// Pausing leaves range and points as they are; resuming redraws at once and gives up a dragged
// range. The button names what the next click does.
void TrendWindow::SetFollowing(bool following) {
    following_ = following;
    followButton_->setText(QString::fromUtf8(following ? texts::kPause : texts::kFollow));
    if (following) {
        Refresh();
    }
}

void TrendWindow::Refresh() {
    // The range spans all the series: the earliest first time and the latest last time, with empty
    // series left out.
    std::optional<double> first;
    std::optional<double> last;
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const SeriesBuffer& s = feed_.series(k);
        if (const auto t = s.FirstTime()) {
            first = first ? std::min(*first, *t) : *t;
        }
        if (const auto t = s.LastTime()) {
            last = last ? std::max(*last, *t) : *t;
        }
    }
    drawnReadings_ = feed_.readings();
    // Times are seconds since the epoch. Before the first reading the present moment stands in for
    // the newest one.
    double to = last.value_or(QDateTime::currentMSecsSinceEpoch() / 1000.0);
    double from = span_ == Span::All ? first.value_or(to) : to - SpanSeconds(span_);
    // With All and a single reading, or none, both ends coincide; the range is then widened to the
    // second before it.
    if (to - from < 1) {
        from = to - 1;
    }
    // Without the flag each setRange would come back through OnRangeChanged, which would pause the
    // chart and replot it midway.
    settingRange_ = true;
    for (QCPAxisRect* rect : rects_) {
        rect->axis(QCPAxis::atBottom)->setRange(from, to);
    }
    settingRange_ = false;
    Replot(from, to);
}

// Loads the points for the given range, breaks the line at gaps and fits each value axis. The time
// axes must already be set, as they are not touched here.
void TrendWindow::Replot(double from, double to) {
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        QCPAxisRect* rect = rects_.at(static_cast<std::size_t>(k));
        // At least one column, since the gap below is divided by it.
        const int columns = std::max(rect->width(), 1);
        const std::vector<SeriesPoint> points = feed_.series(k).Plotted(from, to, columns);
        // At 720 columns an hour has 5 s per column, so 65 s decides over 15 s; a day has 120 s
        // per column, so the limit becomes 360 s.
        const double gap = std::max(kGapSeconds, kGapColumns * (to - from) / columns);
        QVector<QCPGraphData> data;
        data.reserve(static_cast<qsizetype>(points.size()));
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const SeriesPoint& p : points) {
            // A NaN point halfway breaks the line and keeps the keys in order: readings at 100 and
            // 200 with a limit of 65 get one at 150. A reading follows it at once, so the last key
            // compared here is always a reading's.
            if (!data.isEmpty() && p.time - data.last().key > gap) {
                data.append(QCPGraphData((p.time + data.last().key) / 2, qQNaN()));
            }
            data.append(QCPGraphData(p.time, p.value));
            // Points outside the range still join the line but do not stretch the value scale.
            if (p.time >= from && p.time <= to) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }
        // true says that the points are already sorted by time, so Plotted must return them in
        // that order.
        graphs_.at(static_cast<std::size_t>(k))->data()->set(data, true);
        // No point fell in the range, so the infinities are still in place; the axis then runs
        // from -1 to 2 with the padding.
        if (low > high) {
            low = 0;
            high = 1;
        }
        // A flat line sits in the middle of a range of a few units rather than on an edge.
        const double pad = std::max((high - low) * 0.08, 1.0);
        // Values from 900 to 1000 are padded by 8 to 892 and 1008; a flat 1013 gets 1012 to 1014.
        rect->axis(QCPAxis::atLeft)->setRange(low - pad, high + pad);
    }
    plot_->replot();
}

// Carries a drag or zoom on one chart over to the others, then fetches points for the new range.
void TrendWindow::OnRangeChanged(QCPAxisRect* source) {
    if (settingRange_) {
        return;
    }
    // The operator dragged or zoomed: the chart stays where it was put.
    if (following_) {
        following_ = false;
        followButton_->setText(QString::fromUtf8(texts::kFollow));
    }
    const QCPRange range = source->axis(QCPAxis::atBottom)->range();
    settingRange_ = true;
    for (QCPAxisRect* rect : rects_) {
        if (rect != source) {
            rect->axis(QCPAxis::atBottom)->setRange(range);
        }
    }
    settingRange_ = false;
    Replot(range.lower, range.upper);
}

// Finds the reading nearest in time on the chart under the mouse; the height of the mouse within
// the chart plays no part.
void TrendWindow::OnMouseMove(QPoint at) {
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        QCPAxisRect* rect = rects_.at(static_cast<std::size_t>(k));
        const QSharedPointer<QCPGraphDataContainer> data =
            graphs_.at(static_cast<std::size_t>(k))->data();
        if (!rect->rect().contains(at) || data->isEmpty()) {
            continue;
        }
        const double key = rect->axis(QCPAxis::atBottom)->pixelToCoord(at.x());
        // findBegin gives the first point at or after the mouse; the one before is taken when
        // nearer, or when there is none after. With points at 10 and 20, 13 picks 10 and the tie
        // at 15 stays with 20.
        auto it = data->findBegin(key, false);
        if (it == data->constEnd() ||
            (it != data->constBegin() && key - (it - 1)->key < it->key - key)) {
            --it;
        }
        // Replot puts a NaN only after a reading, so there is one to step back to.
        if (std::isnan(it->value)) {  // the middle of a gap: the reading before it
            --it;
        }
        const QString text = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(it->key * 1000))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                             "  " + Shown(k).caption + " " + QString::number(it->value) + " " +
                             Shown(k).unit;
        hover_->setText(text);
        QToolTip::showText(plot_->mapToGlobal(at), text, plot_);
        return;
    }
    // Also reached over a chart that has no points.
    hover_->setText(QString::fromUtf8(texts::kNoPoint));
    QToolTip::hideText();
}

QString TrendWindow::hoverText() const {
    return hover_->text();
}

bool TrendWindow::SavePng(const QString& path) {
    return plot_->savePng(path);
}

void TrendWindow::SaveChosen() {
    const QString suggested =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/kt7604-" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + ".png";
    const QString path =
        dialogs_.chooseSaveFile(this, QString::fromUtf8(texts::kSavePicture), suggested,
                                QString::fromUtf8(texts::kPictureFilter), false);
    // An empty path ends it without saving or a message.
    if (path.isEmpty()) {
        return;
    }
    if (!SavePng(path)) {
        dialogs_.message(this, QString::fromUtf8(texts::kPictureFailed) + path,
                         QMessageBox::Warning);
    }
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_->start();
    // Nothing was drawn by the timer while hidden, so a following chart catches up now; a paused
    // one keeps its range.
    if (following_) {
        Refresh();
    }
}

void TrendWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_->stop();
}

}  // namespace kt7604::records
