#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// One reachability test of a saved device: when it ran (wall clock, milliseconds since the
// epoch), whether it connected, and how long the connection took when it did.
struct ReachabilitySample {
    qint64 atMs = 0;
    bool online = false;
    qint64 connectMicros = -1; // -1 when it did not connect

    friend bool operator==(const ReachabilitySample&, const ReachabilitySample&) = default;
};

// The latest tests of one saved device, in memory only. It keeps a fixed number of samples in a
// ring, so a device tested every ten seconds for a week costs what it cost after a minute, and
// it remembers the last time the device answered even when that has left the ring.
class ReachabilityHistory {
public:
    static constexpr int kCapacity = 10;

    void record(const ReachabilitySample& sample);

    int size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    // The kept samples from the oldest (0) to the latest (size() - 1).
    const ReachabilitySample& at(int index) const;
    // The latest sample, or none before the first test.
    const ReachabilitySample* latest() const;
    // When the device last connected, or none if it never did since the program started.
    std::optional<qint64> lastSeenMs() const;

private:
    std::array<ReachabilitySample, kCapacity> _ring{};
    int _next = 0;
    int _count = 0;
    qint64 _lastSeenMs = -1;
};
