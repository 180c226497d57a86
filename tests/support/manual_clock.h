#pragma once

#include "core/time_source.h"

// A clock that moves only when the test moves it.
class ManualClock : public TimeSource {
public:
    qint64 currentMSecsSinceEpoch() const override { return wallMs; }
    qint64 steadyMicros() const override { return steady; }

    // Both clocks move on together, as real time does.
    void advanceMs(qint64 ms) {
        wallMs += ms;
        steady += ms * 1000;
    }

    qint64 wallMs = 1741356309000; // 2025-03-07, early afternoon in Brazil
    qint64 steady = 5'000'000;
};
