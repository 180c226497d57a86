#pragma once

#include <QtGlobal>

#include <memory>

// Where the program reads the time, so that what depends on it (a device's history, "seen two
// minutes ago") can be tested with a clock that the test moves.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // The wall clock, in milliseconds since the epoch: when something happened, for people.
    virtual qint64 currentMSecsSinceEpoch() const = 0;
    // A steady count of microseconds from any origin: how long something took, whatever the wall
    // clock does meanwhile.
    virtual qint64 steadyMicros() const = 0;
};

// The machine's clocks.
std::shared_ptr<const TimeSource> systemTimeSource();
