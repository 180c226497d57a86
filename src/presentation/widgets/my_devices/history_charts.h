#pragma once

#include "domain/entities/reachability_timeline.h"
#include "presentation/theme/page_palette.h"

#include <QWidget>

// A device's states over a stretch of time as one bar: green while it answered, red while it did
// not, grey while nobody watched, with the hours or days under it. An outage of a few seconds in
// a week is narrower than a pixel; it is drawn at least kMinOutagePx wide, so none is lost.
class HistoryTimelineBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinOutagePx = 2;
    // The colour of each state, the same in both themes.
    static QColor colorOf(WatchState state);

    explicit HistoryTimelineBar(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    // `tickMs`: how far apart the time labels are (6 h for a day, a day for a week).
    void setTimeline(const ReachabilityTimeline& timeline, qint64 tickMs);
    const ReachabilityTimeline& timeline() const { return _timeline; }
    // Where the bar itself is drawn, for tests.
    QRect barRect() const;
    // The x where a moment falls on the bar.
    int xOf(qint64 ms) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReachabilityTimeline _timeline;
    qint64 _tickMs = 0;
    PagePalette _palette = PagePalette::forTheme(true);
};

// The connect times of a stretch of time, interval by interval: the band from the fastest to the
// slowest connection, and the average as a line over it. Intervals with no connection leave a
// gap; failed tests are marked in red under the axis.
class HistoryLatencyChart : public QWidget {
    Q_OBJECT

public:
    explicit HistoryLatencyChart(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setIntervals(QList<ReachabilityTimeline::Interval> intervals, qint64 fromMs, qint64 toMs,
                      qint64 tickMs);
    const QList<ReachabilityTimeline::Interval>& intervals() const { return _intervals; }
    // The top of the scale, in milliseconds: a round number above the slowest connection.
    double scaleMaxMs() const { return _scaleMaxMs; }
    QRect plotRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ReachabilityTimeline::Interval> _intervals;
    qint64 _fromMs = 0;
    qint64 _toMs = 0;
    qint64 _tickMs = 0;
    double _scaleMaxMs = 1;
    PagePalette _palette = PagePalette::forTheme(true);
};
