#pragma once

#include "domain/entities/reachability_timeline.h"

#include <QByteArray>
#include <QList>

// The connection figures of one device over one stretch (an hour of minutes, or a day of
// quarter hours), packed into one value: a row per minute would cost about 24 bytes of keys and
// headers for a few bytes of figures. Each entry is its slot's distance from the one before and
// its figures as variable-length integers, the connect times as the fastest, the spread to the
// slowest and the sum's excess over the fastest: for a steady device, a byte or two each.
class LatencyBlock {
public:
    LatencyBlock(qint64 startMs, qint64 slotMs);

    // Reads a packed block; what cannot be read (a block cut short) ends it.
    static LatencyBlock decode(qint64 startMs, qint64 slotMs, const QByteArray& bytes);
    QByteArray encode() const;

    // Adds figures to the slot that holds `minute.minuteMs`; nothing outside the block.
    void add(const LatencyMinute& minute);
    // Drops the slots that begin before this moment.
    void dropBefore(qint64 ms);

    qint64 startMs() const { return _startMs; }
    // The slots that had tests, in order, each at its slot's first millisecond.
    const QList<LatencyMinute>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.isEmpty(); }

private:
    qint64 _startMs;
    qint64 _slotMs;
    QList<LatencyMinute> _entries;
};
