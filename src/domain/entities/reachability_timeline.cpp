/*
 * Turns a device's state changes and per-minute connection figures into a timeline, then answers
 * questions about it. Raw changes enter through assemble, which lays out spans and hands them to
 * the constructor, where they are clipped to the range, empty ones dropped and touching equals
 * joined. The totals and outage figures then just walk those spans. The minutes take a separate
 * path: slice filters them by range and intervals gathers them into buckets.
 */
#include "domain/entities/reachability_timeline.h"

#include <algorithm>

// A range whose end lies before its start becomes an empty one at fromMs, so every span is then
// clipped away. The minutes are stored as given; slice and intervals do their own range checks.
ReachabilityTimeline::ReachabilityTimeline(qint64 fromMs, qint64 toMs, const QList<StateSpan>& spans,
                                           QList<LatencyMinute> minutes)
    : _fromMs(fromMs)
    , _toMs(std::max(fromMs, toMs))
    , _minutes(std::move(minutes)) {
    for (StateSpan span : spans) {
        span.fromMs = std::max(span.fromMs, _fromMs);
        span.toMs = std::min(span.toMs, _toMs);
        if (span.toMs <= span.fromMs)
            continue;
        // Only spans that touch are joined. Two Offline spans with a gap between them stay apart,
        // which outageCount relies on to count outages.
        if (!_spans.isEmpty() && _spans.last().state == span.state && _spans.last().toMs == span.fromMs)
            _spans.last().toMs = span.toMs;
        else
            _spans.append(span);
    }
}

void LatencyMinute::absorb(const LatencyMinute& other) {
    tests += other.tests;
    failures += other.failures;
    sumMicros += other.sumMicros;
    // -1 means no test connected, so it must not enter the minimum, where it would beat every real
    // time. The maximum needs no such check, as -1 loses to any real time.
    if (other.minMicros >= 0)
        minMicros = minMicros < 0 ? other.minMicros : std::min(minMicros, other.minMicros);
    maxMicros = std::max(maxMicros, other.maxMicros);
}

// Example with fromMs 0, toMs 100000, Online at 10000 and the last test at 40000: Unwatched until
// 10000, Online until 75000 (40000 + kWatchGapMs), then Unwatched to the end.
ReachabilityTimeline ReachabilityTimeline::assemble(qint64 fromMs, qint64 toMs,
                                                    const QList<StateChange>& changes, qint64 lastTestMs,
                                                    QList<LatencyMinute> minutes) {
    QList<StateSpan> spans;
    auto current = WatchState::Unwatched;
    qint64 start = fromMs;
    for (const StateChange& change : changes) {
        if (change.atMs <= fromMs) {
            current = change.state;
            continue;
        }
        // Later changes can be ignored only because the list is in time order.
        if (change.atMs >= toMs)
            break;
        spans.append({start, change.atMs, current});
        current = change.state;
        start = change.atMs;
    }
    // Without any test the watch ends where the last state began, so that state gets an empty
    // span, which the constructor drops.
    const qint64 watchedUntil = lastTestMs < 0 ? start : lastTestMs + kWatchGapMs;
    if (current != WatchState::Unwatched && watchedUntil < toMs) {
        // The last test may lie well before the range. The maximum keeps the split from falling
        // before start, which would make the Unwatched span overlap earlier ones.
        spans.append({start, std::max(start, watchedUntil), current});
        spans.append({std::max(start, watchedUntil), toMs, WatchState::Unwatched});
    } else {
        spans.append({start, toMs, current});
    }
    return {fromMs, toMs, spans, std::move(minutes)};
}

ReachabilityTimeline ReachabilityTimeline::withConditions(unsigned conditions) const {
    ReachabilityTimeline copy = *this;
    copy._conditions = conditions;
    return copy;
}

ReachabilityTimeline ReachabilityTimeline::slice(qint64 fromMs, qint64 toMs) const {
    // The start is clamped first because it is the lower bound for the end; std::clamp needs its
    // lower bound not to exceed the upper one.
    fromMs = std::clamp(fromMs, _fromMs, _toMs);
    toMs = std::clamp(toMs, fromMs, _toMs);
    QList<LatencyMinute> minutes;
    for (const LatencyMinute& minute : _minutes) {
        // A minute that began before the slice still counts if part of it reaches in: one starting
        // 59999 ms earlier is kept, one starting 60000 ms earlier has already ended.
        if (minute.minuteMs > fromMs - kMinuteMs && minute.minuteMs < toMs)
            minutes.append(minute);
    }
    return ReachabilityTimeline(fromMs, toMs, _spans, std::move(minutes)).withConditions(_conditions);
}

qint64 ReachabilityTimeline::watchedMs() const {
    qint64 total = 0;
    for (const StateSpan& span : _spans) {
        if (span.state != WatchState::Unwatched)
            total += span.durationMs();
    }
    return total;
}

qint64 ReachabilityTimeline::onlineMs() const {
    qint64 total = 0;
    for (const StateSpan& span : _spans) {
        if (span.state == WatchState::Online)
            total += span.durationMs();
    }
    return total;
}

std::optional<double> ReachabilityTimeline::availability() const {
    const qint64 watched = watchedMs();
    // Guards the division: a range with no watched time has no availability, which differs from 0,
    // watched but never online.
    if (watched <= 0)
        return std::nullopt;
    return double(onlineMs()) / double(watched);
}

int ReachabilityTimeline::outageCount() const {
    return int(std::count_if(_spans.cbegin(), _spans.cend(),
                             [](const StateSpan& span) { return span.state == WatchState::Offline; }));
}

qint64 ReachabilityTimeline::longestOutageMs() const {
    qint64 longest = 0;
    for (const StateSpan& span : _spans) {
        if (span.state == WatchState::Offline)
            longest = std::max(longest, span.durationMs());
    }
    return longest;
}

QList<ReachabilityTimeline::Interval> ReachabilityTimeline::intervals(qint64 bucketMs) const {
    QList<Interval> result;
    if (bucketMs <= 0 || _toMs <= _fromMs)
        return result;
    // Rounds up so that a partial bucket at the end gets its own interval: 150000 ms in buckets of
    // 60000 gives 3, the last covering 30000 ms.
    const qint64 count = (_toMs - _fromMs + bucketMs - 1) / bucketMs;
    result.resize(count);
    QList<qint64> sums(count, 0);
    for (qint64 i = 0; i < count; ++i)
        result[i].fromMs = _fromMs + i * bucketMs;
    for (const LatencyMinute& minute : _minutes) {
        if (minute.minuteMs <= _fromMs - kMinuteMs || minute.minuteMs >= _toMs)
            continue;
        // An entry goes whole into the interval holding its start, and one that began before the
        // range into the first. The check above keeps the index below count.
        const qint64 i = std::max<qint64>(0, minute.minuteMs - _fromMs) / bucketMs;
        Interval& interval = result[i];
        interval.tests += minute.tests;
        interval.failures += minute.failures;
        sums[i] += minute.sumMicros;
        if (minute.minMicros >= 0)
            interval.minMicros =
                interval.minMicros < 0 ? minute.minMicros : std::min(interval.minMicros, minute.minMicros);
        interval.maxMicros = std::max(interval.maxMicros, minute.maxMicros);
    }
    for (qint64 i = 0; i < count; ++i) {
        // The average is taken over summed times and connected tests, so busy minutes weigh more
        // than they would in an average of averages.
        const int connected = result[i].tests - result[i].failures;
        result[i].avgMicros = connected > 0 ? sums[i] / connected : -1;
    }
    return result;
}
