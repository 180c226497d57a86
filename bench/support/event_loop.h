#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

#if defined(Q_OS_UNIX)
#include <ctime>
#endif

namespace bench {

// Turns the event loop until `done` holds; false when it did not within `timeoutMs`. Everything
// measured runs in posted events, so nothing here waits on a socket or a timer.
inline bool runUntil(const std::function<bool()>& done, qint64 timeoutMs = 120'000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// CPU time of this thread, in nanoseconds: what the work itself took, without the time the machine
// gave to other programs meanwhile. -1 where there is no such clock.
inline qint64 threadCpuNs() {
#if defined(Q_OS_UNIX)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    return -1;
#endif
}

// The longest gap between two ticks of a 1 ms timer while it runs: how long the event loop was
// busy with one thing (a turn of replies, a layout, a paint) without looking at anything else; on
// the wall clock and in the CPU time this thread spent in it. On a busy machine the wall-clock gap
// also holds the time other programs had the processor; the CPU figure is what the program itself
// kept the loop busy. It also notes when the longest gap ended and counts the ticks, so that a
// caller can tell a turn that ran only the watch's own tick from one that did work.
class StallWatch {
public:
    StallWatch() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _tick(); });
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void start() {
        _clock.start();
        _lastNs = 0;
        _lastCpuNs = threadCpuNs();
        _longestNs = _longestCpuNs = _longestEndNs = 0;
        _ticks = 0;
        _timer.start();
    }
    // Returns the longest wall-clock gap, in milliseconds.
    double stop() {
        _tick();
        _timer.stop();
        return wallMs();
    }
    double wallMs() const { return double(_longestNs) / 1e6; }
    double cpuMs() const { return double(_longestCpuNs) / 1e6; }
    // When the longest gap ended, in milliseconds after start().
    double longestEndMs() const { return double(_longestEndNs) / 1e6; }
    long long ticks() const { return _ticks; }

private:
    void _tick() {
        const qint64 now = _clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - _lastNs > _longestNs) {
            _longestNs = now - _lastNs;
            _longestEndNs = now;
        }
        _longestCpuNs = std::max(_longestCpuNs, cpu - _lastCpuNs);
        _lastNs = now;
        _lastCpuNs = cpu;
        ++_ticks;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _lastNs = 0;
    qint64 _lastCpuNs = 0;
    qint64 _longestNs = 0;
    qint64 _longestCpuNs = 0;
    qint64 _longestEndNs = 0;
    long long _ticks = 0;
};

} // namespace bench
