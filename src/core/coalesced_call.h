#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs a function once on the next turn of the event loop however often it was requested in
// this one: a burst of changes costs one redraw. With a minimum interval, a run also waits until
// that long after the last one, so that a change that never stops (a flood) is followed at a
// steady pace instead of at every turn.
class CoalescedCall {
public:
    explicit CoalescedCall(std::function<void()> function,
                           std::chrono::milliseconds minInterval = std::chrono::milliseconds::zero())
        : _function(std::move(function))
        , _minInterval(minInterval) {}
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void request() {
        if (_pending)
            return;
        _pending = true;
        const auto run = [this] {
            _pending = false;
            if (_minInterval.count() > 0)
                _sinceLastRun.start();
            _function();
        };
        const qint64 wait =
            _sinceLastRun.isValid() ? _minInterval.count() - _sinceLastRun.elapsed() : qint64(0);
        if (wait > 0)
            QTimer::singleShot(std::chrono::milliseconds(wait), &_context, run);
        else
            QMetaObject::invokeMethod(&_context, run, Qt::QueuedConnection);
    }

private:
    std::function<void()> _function;
    std::chrono::milliseconds _minInterval;
    QElapsedTimer _sinceLastRun; // valid once a run with a minimum interval has happened
    bool _pending = false;
    QObject _context; // a pending call dies with this object
};
