/*
 * Answers both clock questions from one stateless object, built on the first request and shared by
 * every caller: wall time comes from QDateTime, elapsed time from steady_clock.
 */
#include "core/time_source.h"

#include <QDateTime>

#include <chrono>

namespace {

class SystemClock : public TimeSource {
public:
    qint64 currentMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 steadyMicros() const override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

std::shared_ptr<const TimeSource> systemTimeSource() {
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}
