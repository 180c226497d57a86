/*
 * Keeps recent test results in a fixed ring: record overwrites the oldest slot once it is full,
 * and at() turns an age-ordered index into a slot.
 */
#include "domain/entities/reachability_history.h"

#include <algorithm>

void ReachabilityHistory::record(const ReachabilitySample& sample) {
    _ring[std::size_t(_next)] = sample;
    _next = (_next + 1) % kCapacity;
    _count = std::min(_count + 1, kCapacity);
    if (sample.online)
        _lastSeenMs = sample.atMs; // the latest answer, even if the wall clock was set back since
}

const ReachabilitySample& ReachabilityHistory::at(int index) const {
    Q_ASSERT(index >= 0 && index < _count);
    // Adding kCapacity keeps the remainder from going negative. With _next 3 and a full ring, the
    // oldest is slot 3 and index 9 is slot 2.
    const int oldest = (_next - _count + kCapacity) % kCapacity;
    return _ring[std::size_t((oldest + index) % kCapacity)];
}

const ReachabilitySample* ReachabilityHistory::latest() const {
    return _count == 0 ? nullptr : &at(_count - 1);
}

std::optional<qint64> ReachabilityHistory::lastSeenMs() const {
    if (_lastSeenMs < 0)
        return std::nullopt;
    return _lastSeenMs;
}
