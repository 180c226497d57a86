/*
 * Gives wall-clock and steady time through one shared instance.
 */
#include "core/clock.h"

#include <QDateTime>

#include <chrono>

namespace {

class SystemClock : public Clock {
public:
    qint64 currentMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 steadyMicros() const override {
        using namespace std::chrono;
        // The starting point is arbitrary, so only the difference between two readings has a
        // meaning.
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

std::shared_ptr<const Clock> systemClock() {
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}
