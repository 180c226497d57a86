#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// What a saved device was doing over a stretch of time, as the history on disk tells it: one
// state per span, and the connection figures of every minute in which it was tested.
enum class WatchState { Offline = 0, Online = 1, Unwatched = 2 };

struct StateSpan {
    qint64 fromMs = 0;
    qint64 toMs = 0;
    WatchState state = WatchState::Unwatched;
    qint64 durationMs() const { return toMs - fromMs; }
    friend bool operator==(const StateSpan&, const StateSpan&) = default;
};

// The tests of one minute: how many, how many failed, and the connect times of those that
// connected (-1 when none did).
struct LatencyMinute {
    qint64 minuteMs = 0; // the minute's first millisecond since the epoch
    int tests = 0;
    int failures = 0;
    qint64 minMicros = -1;
    qint64 sumMicros = 0;
    qint64 maxMicros = -1;
    int connected() const { return tests - failures; }
    qint64 avgMicros() const { return connected() > 0 ? sumMicros / connected() : -1; }
    // Adds the tests of another stretch to this one's figures.
    void absorb(const LatencyMinute& other);
    friend bool operator==(const LatencyMinute&, const LatencyMinute&) = default;
};

// The moment a device entered a state.
struct StateChange {
    qint64 atMs = 0;
    WatchState state = WatchState::Unwatched;
    friend bool operator==(const StateChange&, const StateChange&) = default;
};

// Why the history shown may not be all there is, or may not reach the disk.
enum class HistoryCondition : unsigned {
    None = 0,
    // Writing the file fails: this run's results wait in memory.
    WritesFailing = 1,
    // The file reached its size limit and its oldest figures were dropped.
    SizeLimitReached = 2,
    // A newer version of the program wrote the file: it is read, never written.
    NewerVersion = 4,
};

class ReachabilityTimeline {
public:
    // How long after its last test a device still counts as watched: a few periods of the
    // 10 s pass, and the 2 s a test may take. A longer silence is time nobody looked.
    static constexpr qint64 kWatchGapMs = 35'000;
    static constexpr qint64 kMinuteMs = 60'000;

    ReachabilityTimeline() = default;
    // `spans` cover [fromMs, toMs) in order; neighbours of the same state are joined and empty
    // spans dropped.
    ReachabilityTimeline(qint64 fromMs, qint64 toMs, const QList<StateSpan>& spans,
                         QList<LatencyMinute> minutes);
    // Spans from the state changes of one device (in time order; those at or before fromMs give
    // the state it started in) and the time of its last test: a state holds while the tests go
    // on, and kWatchGapMs after the last one.
    static ReachabilityTimeline assemble(qint64 fromMs, qint64 toMs, const QList<StateChange>& changes,
                                         qint64 lastTestMs, QList<LatencyMinute> minutes);

    qint64 fromMs() const { return _fromMs; }
    qint64 toMs() const { return _toMs; }
    const QList<StateSpan>& spans() const { return _spans; }
    // The minutes that overlap the range, in order. Past the last two days the history keeps a
    // quarter of an hour per entry, at the quarter's first minute.
    const QList<LatencyMinute>& minutes() const { return _minutes; }

    // The part between two moments inside this one.
    ReachabilityTimeline slice(qint64 fromMs, qint64 toMs) const;

    // HistoryCondition flags that hold for the history this was read from.
    unsigned conditions() const { return _conditions; }
    bool has(HistoryCondition condition) const { return (_conditions & unsigned(condition)) != 0; }
    ReachabilityTimeline withConditions(unsigned conditions) const;

    qint64 watchedMs() const;
    qint64 onlineMs() const;
    // Online time over watched time, from 0 to 1; none when the device was never watched.
    std::optional<double> availability() const;
    // Offline spans; one that began before the range counts too, cut at its start.
    int outageCount() const;
    qint64 longestOutageMs() const;

    // The minutes gathered into intervals of `bucketMs` from fromMs() on: the fewest and most
    // milliseconds a connection took, and the average of all that connected.
    struct Interval {
        qint64 fromMs = 0;
        int tests = 0;
        int failures = 0;
        qint64 minMicros = -1;
        qint64 avgMicros = -1;
        qint64 maxMicros = -1;
    };
    QList<Interval> intervals(qint64 bucketMs) const;

private:
    qint64 _fromMs = 0;
    qint64 _toMs = 0;
    QList<StateSpan> _spans;
    QList<LatencyMinute> _minutes;
    unsigned _conditions = 0;
};
