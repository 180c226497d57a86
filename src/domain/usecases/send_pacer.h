#pragma once

#include "core/time_source.h"

#include <QList>

#include <memory>

// Spreads datagrams evenly at a rate, so that a sweep of thousands of addresses never leaves as
// one burst that a switch, a VPN or the system's own buffer would drop. Never more than a tenth
// of the rate goes in any 100 ms, and after a stall of the caller the sends resume at the rate
// rather than catching up at once.
class SendPacer {
public:
    static constexpr int kMinRate = 50;
    static constexpr int kMaxRate = 10000;
    static constexpr int kDefaultRate = 1000;
    // The span over which the rate is held exactly.
    static constexpr qint64 kWindowMicros = 100'000;

    // `ratePerSecond` is held between kMinRate and kMaxRate.
    SendPacer(int ratePerSecond, std::shared_ptr<const TimeSource> clock);

    int rate() const { return _rate; }
    // How many datagrams may go now.
    int ready();
    // One datagram went now.
    void sent();
    // How long until the next one may go; 0 when one may go now.
    qint64 microsUntilReady() const;

private:
    qint64 _slotMicros(qint64 slot) const;

    int _rate;
    std::shared_ptr<const TimeSource> _clock;
    qint64 _origin;    // when slot 0 was due
    qint64 _slots = 0; // slots used since the origin
    // The times of the last sends, at most one window's quota of them, oldest first.
    QList<qint64> _recent;
    qsizetype _oldest = 0; // where the oldest is in _recent once it is full
};
