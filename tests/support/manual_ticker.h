#pragma once

#include "core/ticker.h"
#include "support/manual_clock.h"

#include <QtGlobal>

// A ticker that calls back only when the test moves time on, together with a ManualClock when it
// is given one, so that what a tick does sees the time it would see in the program.
class ManualTicker : public Ticker {
public:
    explicit ManualTicker(ManualClock* clock = nullptr)
        : _clock(clock) {}

    void start(std::chrono::milliseconds period, std::function<void()> onTick) override {
        _period = period.count();
        _onTick = std::move(onTick);
        _nextDueMs = _nowMs + _period;
    }
    void stop() override { _onTick = nullptr; }
    bool isActive() const override { return static_cast<bool>(_onTick); }
    qint64 periodMs() const { return _period; }

    // Moves time on by `ms`, calling back at every period that falls in it.
    void advanceMs(qint64 ms) {
        const qint64 end = _nowMs + ms;
        while (_onTick && _nextDueMs <= end) {
            _moveTo(_nextDueMs);
            _nextDueMs += _period;
            const auto tick = _onTick; // a tick may stop the ticker
            tick();
        }
        _moveTo(end);
    }

private:
    void _moveTo(qint64 ms) {
        if (_clock)
            _clock->advanceMs(ms - _nowMs);
        _nowMs = ms;
    }

    ManualClock* _clock;
    qint64 _nowMs = 0;
    qint64 _nextDueMs = 0;
    qint64 _period = 0;
    std::function<void()> _onTick;
};
