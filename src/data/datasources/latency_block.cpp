/*
 * Packs the figures of one block into bytes and back. encode walks the sorted entries and writes
 * each through put; decode reads the same fields in the same order through take, so the two must
 * change together. add and dropBefore keep _entries sorted by slot start, which the unsigned slot
 * distances in encode and the binary search in add rely on.
 */
#include "data/datasources/latency_block.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kBitsPerByte = 7;
constexpr quint8 kLowBits = 0x7F;
constexpr quint8 kMoreBit = 0x80;
// Enough for any 64-bit value.
constexpr int kMostBytes = 10;

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
void put(QByteArray& out, quint64 value) {
    while (value > kLowBits) {
        out.append(char(quint8(value & kLowBits) | kMoreBit));
        value >>= kBitsPerByte;
    }
    out.append(char(value));
}

// Moves `at` past what it reads; gives nothing when the input ends inside a value or ten bytes
// pass without a last one.
std::optional<quint64> take(const QByteArray& in, qsizetype& at) {
    quint64 value = 0;
    for (int i = 0; i < kMostBytes && at < in.size(); ++i) {
        const auto byte = quint8(in.at(at++));
        value |= quint64(byte & kLowBits) << (kBitsPerByte * i);
        if ((byte & kMoreBit) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

LatencyBlock::LatencyBlock(qint64 startMs, qint64 slotMs)
    : _startMs(startMs)
    , _slotMs(slotMs) {}

LatencyBlock LatencyBlock::decode(qint64 startMs, qint64 slotMs, const QByteArray& bytes) {
    LatencyBlock block(startMs, slotMs);
    qsizetype at = 0;
    qint64 slot = -1;
    while (at < bytes.size()) {
        const auto step = take(bytes, at);
        const auto tests = take(bytes, at);
        const auto failures = take(bytes, at);
        if (!step || !tests || !failures || *failures > *tests)
            break;
        // Slot starts at -1 and each step counts the slots skipped, so slots 0 and 3 are stored as
        // 0 and 2.
        slot += qint64(*step) + 1;
        LatencyMinute entry{
            .minuteMs = startMs + slot * slotMs, .tests = int(*tests), .failures = int(*failures)};
        if (entry.connected() > 0) {
            const auto fastest = take(bytes, at);
            const auto spread = take(bytes, at);
            const auto excess = take(bytes, at);
            if (!fastest || !spread || !excess)
                break;
            entry.minMicros = qint64(*fastest);
            entry.maxMicros = entry.minMicros + qint64(*spread);
            entry.sumMicros = entry.minMicros * entry.connected() + qint64(*excess);
        }
        block._entries.append(entry);
    }
    return block;
}

QByteArray LatencyBlock::encode() const {
    QByteArray out;
    qint64 previous = -1;
    for (const LatencyMinute& entry : _entries) {
        const qint64 slot = (entry.minuteMs - _startMs) / _slotMs;
        put(out, quint64(slot - previous - 1));
        previous = slot;
        put(out, quint64(entry.tests));
        put(out, quint64(entry.failures));
        if (entry.connected() > 0) {
            // Negative figures are raised to 0, as a cast to unsigned would turn them into huge
            // values.
            const qint64 fastest = std::max<qint64>(0, entry.minMicros);
            put(out, quint64(fastest));
            put(out, quint64(std::max<qint64>(0, entry.maxMicros - fastest)));
            // With 3 connections, fastest 1000 and sum 3600, the excess is 600; decode restores
            // 1000 * 3 + 600.
            put(out, quint64(std::max<qint64>(0, entry.sumMicros - fastest * entry.connected())));
        }
    }
    return out;
}

void LatencyBlock::add(const LatencyMinute& minute) {
    if (minute.minuteMs < _startMs || minute.tests <= 0)
        return;
    // Integer division rounds down to the slot's start: in 900000 ms slots from 0, 1000000 becomes
    // 900000.
    const qint64 slotStart = _startMs + (minute.minuteMs - _startMs) / _slotMs * _slotMs;
    const auto at =
        std::lower_bound(_entries.begin(), _entries.end(), slotStart,
                         [](const LatencyMinute& entry, qint64 ms) { return entry.minuteMs < ms; });
    if (at != _entries.end() && at->minuteMs == slotStart) {
        at->absorb(minute);
        return;
    }
    LatencyMinute entry = minute;
    entry.minuteMs = slotStart;
    _entries.insert(at, entry);
}

void LatencyBlock::dropBefore(qint64 ms) {
    _entries.removeIf([ms](const LatencyMinute& entry) { return entry.minuteMs < ms; });
}
