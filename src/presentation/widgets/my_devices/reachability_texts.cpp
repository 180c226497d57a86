/*
 * Turns times, connect durations and a device's reachability history into the short Portuguese
 * phrases of the device list. Elapsed times are cut down to whole units by integer division, while
 * connect times are rounded.
 */
#include "presentation/widgets/my_devices/reachability_texts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ReachabilityTexts {

QString lastSeenAgo(qint64 lastSeenMs, qint64 nowMs) {
    const qint64 seconds = (nowMs - lastSeenMs) / 1000;
    if (seconds < 60)
        return u"há menos de 1 min"_s;
    if (seconds < 3600)
        return u"há %1 min"_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"há %1 h"_s.arg(seconds / 3600);
    // At least 86400 s are left here, so `days` is 1 or more; 172799 s is one second short of two
    // days and still reads "há 1 dia".
    const qint64 days = seconds / 86400;
    return days == 1 ? u"há 1 dia"_s : u"há %1 dias"_s.arg(days);
}

QString connectTime(qint64 connectMicros) {
    // Adding 500 rounds to the nearest millisecond: 499 µs gives 0 and reads "<1 ms", 500 µs gives
    // 1.
    const qint64 ms = (connectMicros + 500) / 1000;
    return ms == 0 ? u"<1 ms"_s : u"%1 ms"_s.arg(ms);
}

QString lastSeenLine(qint64 lastSeenMs) {
    return u"Visto pela última vez: "_s +
           QDateTime::fromMSecsSinceEpoch(lastSeenMs).toLocalTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

QString rowStatus(const ReachabilityHistory* history, bool isOnline, qint64 nowMs) {
    if (!history)
        return {};
    if (isOnline) {
        const ReachabilitySample* latest = history->latest();
        // The row stays blank when the latest sample failed or carries a negative time, even
        // though the device counts as online.
        return latest && latest->online && latest->connectMicros >= 0 ? connectTime(latest->connectMicros)
                                                                      : QString();
    }
    const auto lastSeen = history->lastSeenMs();
    return lastSeen ? lastSeenAgo(*lastSeen, nowMs) : QString();
}

QString availabilityPercent(double fraction) {
    // 0.9996 becomes 999 tenths and reads "99,9 %"; the clamp keeps the result within 0 to 1000
    // tenths.
    const qint64 tenths = qint64(std::floor(std::clamp(fraction, 0.0, 1.0) * 1000.0));
    return u"%1,%2 %"_s.arg(tenths / 10).arg(tenths % 10);
}

QString duration(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    if (seconds < 60)
        return u"%1 s"_s.arg(seconds);
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return u"%1 min"_s.arg(minutes);
    const qint64 hours = minutes / 60;
    // 185 min gives 3 h and a remainder of 5, padded to "05".
    if (hours < 24)
        return u"%1 h %2 min"_s.arg(hours).arg(minutes % 60, 2, 10, QChar(u'0'));
    return u"%1 d %2 h"_s.arg(hours / 24).arg(hours % 24);
}

QString availabilityLine(std::optional<double> fraction) {
    return fraction ? u"Disponibilidade em 24 h: "_s + availabilityPercent(*fraction)
                    : u"Não monitorado nas últimas 24 h"_s;
}

} // namespace ReachabilityTexts
