#pragma once
// The trend chart: the five measurements as five small charts stacked on one time axis, each
// titled with the window's caption and unit. The span shown (1 min, 10 min, 1 h, all) follows
// the newest reading, or stays where the operator dragged or zoomed it while paused; the
// point under the mouse is shown with its time and value; the chart saves as PNG. It draws
// only while shown, from the feed's series, at most two points per pixel column.

#include <QWidget>
#include <array>
#include <cstdint>

#include "records/records_feed.h"
#include "ui/records/record_dialogs.h"

class QCustomPlot;
class QCPAxisRect;
class QCPGraph;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace kt7604::records {

class TrendWindow : public QWidget {
    Q_OBJECT

public:
    enum class Span { Minute, TenMinutes, Hour, All };

    TrendWindow(const RecordsFeed& feed, const RecordDialogs& dialogs);

    void SetSpan(Span span);
    Span span() const { return span_; }
    // Follow: the chart moves with each new reading. Paused: it stays, and may be dragged
    // and zoomed along the time axis.
    void SetFollowing(bool following);
    bool following() const { return following_; }

    // Brings the chart up to date now rather than at the next refresh.
    void Refresh();
    bool SavePng(const QString& path);

    QCustomPlot& plot() { return *plot_; }
    QCPGraph& graph(int quantity) { return *graphs_.at(static_cast<std::size_t>(quantity)); }
    // The time and value under the mouse, or a hint when it is on no chart.
    QString hoverText() const;

    // How often a shown chart looks for new readings.
    static constexpr int kRefreshMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildPlot();
    void Replot(double from, double to);
    void OnRangeChanged(QCPAxisRect* source);
    void OnMouseMove(QPoint at);
    void SaveChosen();

    const RecordsFeed& feed_;
    const RecordDialogs& dialogs_;
    QCustomPlot* plot_ = nullptr;
    std::array<QCPAxisRect*, sensor::kMeasurementCount> rects_{};
    std::array<QCPGraph*, sensor::kMeasurementCount> graphs_{};
    QComboBox* spanBox_ = nullptr;
    QPushButton* followButton_ = nullptr;
    QLabel* hover_ = nullptr;
    QTimer* refresh_ = nullptr;
    Span span_ = Span::TenMinutes;
    bool following_ = true;
    bool settingRange_ = false;
    std::uint64_t drawnReadings_ = ~std::uint64_t{0};
};

}  // namespace kt7604::records
