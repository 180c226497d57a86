/*
 * Paints a device's reachability over a time window as a coloured bar of states and as a chart of
 * connection times. Setters store the data and ask for a repaint; the latency chart also works out
 * its scale there, so painting only reads it. Both widgets map moments linearly onto pixels and
 * share the same tick helpers, so equal windows and steps give labels at the same moments. Each
 * label row lies below its bar or plot, in room set aside by the size hint or plot rectangle.
 */
#include "presentation/widgets/my_devices/history_charts.h"

#include "presentation/widgets/common/ui_fonts.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBarHeight = 18;
constexpr int kBarRadius = 4;
constexpr int kLabelPx = 10;
constexpr int kLabelGap = 4;
constexpr int kChartHeight = 150;
constexpr int kAxisWidth = 46;
constexpr int kFailureMarkHeight = 4;
constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;
constexpr qint64 kHourMs = qint64(3600) * 1000;

// The local moments at which labels go between two moments: whole days, or whole hours that are
// a multiple of `tickMs`.
QList<QDateTime> tickMoments(qint64 fromMs, qint64 toMs, qint64 tickMs) {
    QList<QDateTime> ticks;
    // An empty or reversed window, or a step that does not advance, gives no labels.
    if (tickMs <= 0 || toMs <= fromMs)
        return ticks;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs).toLocalTime();
    QDateTime tick;
    if (tickMs >= kDayMs) {
        // The first label is the midnight after the start, so a window that begins exactly at
        // midnight has none at its left edge.
        tick = QDateTime(from.date().addDays(1), QTime(0, 0));
    } else {
        const int step = int(std::max<qint64>(1, tickMs / kHourMs));
        // Rounds up to the next multiple of the step, strictly after the current hour's multiple.
        // With six-hour ticks, 13:20 gives (13 / 6 + 1) * 6 = 18, and 20:00 gives 24, which
        // addSecs carries over to the next day's midnight.
        const int nextHour = (from.time().hour() / step + 1) * step;
        tick = QDateTime(from.date(), QTime(0, 0)).addSecs(qint64(nextHour) * 3600);
    }
    // The end itself gets no label, and the cap of 64 bounds the work when the step is tiny
    // compared with the window.
    while (tick.toMSecsSinceEpoch() < toMs && ticks.size() < 64) {
        ticks.append(tick);
        // Day steps go by the calendar, so labels stay at local midnight even across a clock
        // change, when a day is not 24 hours long.
        tick = tickMs >= kDayMs ? tick.addDays(tickMs / kDayMs) : tick.addMSecs(tickMs);
    }
    return ticks;
}

QString tickLabel(const QDateTime& tick, qint64 tickMs) {
    return tick.toString(tickMs >= kDayMs ? u"dd/MM"_s : u"HH:mm"_s);
}

// Draws a centred label per tick with its top at `top`, plus a dotted line from `gridTop` down if
// asked; without grid lines `gridTop` is ignored. A tick 6 hours into a 24-hour window 400 pixels
// wide lands 100 pixels from the left.
void drawTicks(QPainter& painter, const QRect& along, int top, qint64 fromMs, qint64 toMs, qint64 tickMs,
               const PagePalette& palette, bool gridLines, int gridTop) {
    const QFont font = uiFont(kLabelPx);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    const double span = double(std::max<qint64>(1, toMs - fromMs));
    for (const QDateTime& tick : tickMoments(fromMs, toMs, tickMs)) {
        const int x =
            along.left() +
            int(std::lround(double(tick.toMSecsSinceEpoch() - fromMs) / span * double(along.width())));
        if (gridLines) {
            painter.setPen(QPen(palette.line, 1, Qt::DotLine));
            painter.drawLine(x, gridTop, x, along.bottom());
        }
        const QString label = tickLabel(tick, tickMs);
        const int width = metrics.horizontalAdvance(label);
        // Labels near an end are pushed inwards so they are not cut off. The inner max keeps the
        // upper bound from falling below the lower one when the label is wider than the area,
        // which std::clamp does not allow.
        const int left =
            std::clamp(x - width / 2, along.left(), std::max(along.left(), along.right() - width));
        painter.setPen(palette.subtext);
        painter.drawText(QRect(left, top, width, metrics.height()), Qt::AlignCenter | Qt::TextSingleLine,
                         label);
    }
}

} // namespace

QColor HistoryTimelineBar::colorOf(WatchState state) {
    switch (state) {
    case WatchState::Online:
        return PageColors::kAccent;
    case WatchState::Offline:
        return PageColors::kRedAccent;
    // Falls out to the faded grey below, which also serves as the bar's background.
    case WatchState::Unwatched:
        break;
    }
    return PageColors::withOpacity(PageColors::kOfflineGrey, 0.45);
}

HistoryTimelineBar::HistoryTimelineBar(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryTimelineBar::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void HistoryTimelineBar::setTimeline(const ReachabilityTimeline& timeline, qint64 tickMs) {
    _timeline = timeline;
    _tickMs = tickMs;
    update();
}

QSize HistoryTimelineBar::sizeHint() const {
    return {400, kBarHeight + kLabelGap + QFontMetrics(uiFont(kLabelPx)).height()};
}

QRect HistoryTimelineBar::barRect() const {
    return {0, 0, width(), kBarHeight};
}

// Moments outside the window give positions outside the bar; the clip in paintEvent cuts them off.
// The span is at least 1, so an empty timeline does not divide by zero.
int HistoryTimelineBar::xOf(qint64 ms) const {
    const QRect bar = barRect();
    const qint64 span = std::max<qint64>(1, _timeline.toMs() - _timeline.fromMs());
    return bar.left() +
           int(std::lround(double(ms - _timeline.fromMs()) / double(span) * double(bar.width())));
}

void HistoryTimelineBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bar = barRect();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(bar), kBarRadius, kBarRadius);
    painter.save();
    painter.setClipPath(clip);
    // The whole bar starts as unwatched, so stretches no span covers stay grey, and unwatched
    // spans need no pass of their own.
    painter.fillRect(bar, colorOf(WatchState::Unwatched));
    // Online first, then the outages over it, each at least a few pixels wide.
    for (const WatchState state : {WatchState::Online, WatchState::Offline}) {
        for (const StateSpan& span : _timeline.spans()) {
            if (span.state != state)
                continue;
            int left = xOf(span.fromMs);
            int right = xOf(span.toMs);
            if (state == WatchState::Offline && right - left < kMinOutagePx) {
                // A widened outage at the right edge is shifted left so that its full minimum
                // width stays inside the bar. Drawing outages in the second pass keeps a following
                // online span from covering the widened part.
                left = std::min(left, bar.right() + 1 - kMinOutagePx);
                right = left + kMinOutagePx;
            }
            painter.fillRect(QRect(left, bar.top(), std::max(0, right - left), bar.height()), colorOf(state));
        }
    }
    // Lifts the rounded clip, which would otherwise hide the labels below the bar.
    painter.restore();
    drawTicks(painter, bar, bar.bottom() + 1 + kLabelGap, _timeline.fromMs(), _timeline.toMs(), _tickMs,
              _palette, false, 0);
}

HistoryLatencyChart::HistoryLatencyChart(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryLatencyChart::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void HistoryLatencyChart::setIntervals(QList<ReachabilityTimeline::Interval> intervals, qint64 fromMs,
                                       qint64 toMs, qint64 tickMs) {
    _intervals = std::move(intervals);
    _fromMs = fromMs;
    _toMs = toMs;
    _tickMs = tickMs;
    qint64 slowest = 0;
    for (const auto& interval : _intervals)
        slowest = std::max(slowest, interval.maxMicros);
    // A round top: 1, 2 or 5 times a power of ten milliseconds, above the slowest connection.
    const double slowestMs = std::max(1.0, double(slowest) / 1000.0);
    const double power = std::pow(10.0, std::floor(std::log10(slowestMs)));
    // Example: a slowest connection of 34,000 microseconds is 34 ms, the power is 10, and 10 and
    // 20 are too small, so the top becomes 50 ms. A value exactly on a step keeps that step. The
    // assignment here stands in case rounding lets no step match.
    _scaleMaxMs = power * 10;
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (slowestMs <= step * power) {
            _scaleMaxMs = step * power;
            break;
        }
    }
    update();
}

QSize HistoryLatencyChart::sizeHint() const {
    return {400, kChartHeight};
}

// Leaves half a label above for the top scale text, which is centred on its line, and room below
// for the failure marks and time labels. With labels 12 pixels high and a height of 150, the plot
// starts at 6 and is 122 high.
QRect HistoryLatencyChart::plotRect() const {
    const int labels = QFontMetrics(uiFont(kLabelPx)).height();
    const int top = labels / 2;
    return {kAxisWidth, top, std::max(1, width() - kAxisWidth),
            std::max(1, height() - top - labels - kLabelGap - kFailureMarkHeight - 2)};
}

void HistoryLatencyChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plotRect();
    const QFont font = uiFont(kLabelPx);
    const QFontMetrics metrics(font);
    painter.setFont(font);

    // The scale: zero, half and the top, with lines across.
    for (const double fraction : {0.0, 0.5, 1.0}) {
        const int y = plot.bottom() - int(std::lround(fraction * plot.height()));
        painter.setPen(QPen(_palette.line, 1, fraction == 0.0 ? Qt::SolidLine : Qt::DotLine));
        painter.drawLine(plot.left(), y, plot.right(), y);
        const double value = fraction * _scaleMaxMs;
        // One decimal only for fractions below 10, with a decimal comma: a top of 5 ms shows 2,5
        // at the middle, a top of 50 shows 25.
        const QString label = (value < 10 && value != std::floor(value) ? QString::number(value, 'f', 1)
                                                                        : QString::number(value, 'f', 0))
                                  .replace(u'.', u',') +
                              u" ms"_s;
        painter.setPen(_palette.subtext);
        painter.drawText(QRect(0, y - metrics.height() / 2, kAxisWidth - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
    drawTicks(painter, plot, plot.bottom() + kFailureMarkHeight + 2 + kLabelGap, _fromMs, _toMs, _tickMs,
              _palette, true, plot.top());

    // The scale and ticks are already drawn, so an empty chart still shows its axes. Beyond this
    // point the window is known to be longer than zero.
    if (_intervals.isEmpty() || _toMs <= _fromMs)
        return;
    const double span = double(_toMs - _fromMs);
    const auto xAt = [&](qint64 ms) { return plot.left() + double(ms - _fromMs) / span * plot.width(); };
    const auto yAt = [&](qint64 micros) {
        return plot.bottom() - std::min(1.0, double(micros) / 1000.0 / _scaleMaxMs) * plot.height();
    };
    // The width of every interval is taken from the first two starts, so the list must be in time
    // order and evenly spaced. A lone interval is taken to fill the window.
    const qint64 bucketMs =
        _intervals.size() > 1 ? _intervals.at(1).fromMs - _intervals.at(0).fromMs : _toMs - _fromMs;
    // Each run of intervals with connections is one band and one line; a gap breaks both.
    const auto flush = [&](QList<const ReachabilityTimeline::Interval*>& run) {
        if (run.isEmpty())
            return;
        // The band's outline runs forward along the maxima and back along the minima, so the
        // polygon closes without crossing itself. Points sit at the middle of their interval.
        QPolygonF band;
        QPolygonF average;
        for (const auto* interval : run) {
            const double x = xAt(interval->fromMs + bucketMs / 2);
            band.append(QPointF(x, yAt(interval->maxMicros)));
            average.append(QPointF(x, yAt(interval->avgMicros)));
        }
        for (auto it = run.crbegin(); it != run.crend(); ++it)
            band.append(QPointF(xAt((*it)->fromMs + bucketMs / 2), yAt((*it)->minMicros)));
        painter.setPen(QPen(PageColors::withOpacity(_palette.accent, 0.45), 1));
        painter.setBrush(PageColors::withOpacity(_palette.accent, 0.22));
        painter.drawPolygon(band);
        painter.setPen(QPen(_palette.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // A polyline needs two points, so a lone interval gets a dot instead.
        if (average.size() == 1)
            painter.drawPoint(average.first());
        else
            painter.drawPolyline(average);
        run.clear();
    };
    // Holds pointers into the interval list, which must not change until the last run is flushed.
    QList<const ReachabilityTimeline::Interval*> run;
    for (const auto& interval : _intervals) {
        // A negative average marks an interval without connections, which ends the current run.
        // Failures are tested separately, so one interval can have both a latency point and a red
        // mark.
        if (interval.avgMicros < 0)
            flush(run);
        else
            run.append(&interval);
        if (interval.failures > 0) {
            const double left = xAt(interval.fromMs);
            // One pixel is left free between neighbouring marks, but a mark is at least 2 wide: an
            // interval 5 pixels wide gets 4, one of 1 pixel gets 2.
            const double right = std::max(left + 2, xAt(interval.fromMs + bucketMs) - 1);
            painter.fillRect(QRectF(left, plot.bottom() + 2, right - left, kFailureMarkHeight),
                             PageColors::kRedAccent);
        }
    }
    // The last run has no gap after it to trigger its drawing.
    flush(run);
}
