#include "domain/usecases/send_pacer.h"

#include <algorithm>

namespace {
constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kWindowsPerSecond = kMicrosPerSecond / SendPacer::kWindowMicros;
// Slots that may be due at once after the caller was late: about 20 ms' worth, so that the
// event loop's timer granularity (and a frame's worth of other work) costs no rate, while a long
// stall is not made up in a burst.
constexpr qint64 kCatchUpPerSecond = 50;
} // namespace

SendPacer::SendPacer(int ratePerSecond, std::shared_ptr<const TimeSource> clock)
    : _rate(std::clamp(ratePerSecond, kMinRate, kMaxRate))
    , _clock(std::move(clock))
    , _origin(_clock->steadyMicros()) {
    _recent.reserve(_rate / kWindowsPerSecond);
}

qint64 SendPacer::_slotMicros(qint64 slot) const {
    return _origin + slot * kMicrosPerSecond / _rate;
}

int SendPacer::ready() {
    const qint64 now = _clock->steadyMicros();
    qint64 due = (now - _origin) * _rate / kMicrosPerSecond + 1 - _slots;
    const qint64 catchUp = std::max<qint64>(1, _rate / kCatchUpPerSecond);
    if (due > catchUp) {
        // The caller was held up: the schedule starts again from now, with no more backlog than
        // the catch-up allows.
        _origin = now - ((catchUp - 1) * kMicrosPerSecond + _rate - 1) / _rate;
        _slots = 0;
        due = (now - _origin) * _rate / kMicrosPerSecond + 1;
    }
    // Whatever the schedule says, the last window never holds more than its quota.
    const qsizetype quota = _rate / kWindowsPerSecond;
    qint64 free = quota - _recent.size();
    if (_recent.size() == quota) {
        for (qsizetype i = 0; i < quota; ++i) {
            if (_recent.at((_oldest + i) % quota) > now - kWindowMicros)
                break;
            ++free;
        }
    }
    return int(std::max<qint64>(0, std::min(due, free)));
}

void SendPacer::sent() {
    const qint64 now = _clock->steadyMicros();
    const qsizetype quota = _rate / kWindowsPerSecond;
    if (_recent.size() < quota) {
        _recent.append(now);
    } else {
        _recent[_oldest] = now;
        _oldest = (_oldest + 1) % quota;
    }
    ++_slots;
}

qint64 SendPacer::microsUntilReady() const {
    const qint64 now = _clock->steadyMicros();
    qint64 wait = _slotMicros(_slots) - now;
    const qsizetype quota = _rate / kWindowsPerSecond;
    if (_recent.size() == quota)
        wait = std::max(wait, _recent.at(_oldest) + kWindowMicros - now);
    return std::max<qint64>(0, wait);
}
