#include "core/timestamp.h"

#include "core/civil_calendar.h"

#include <QDateTime>
#include <QTime>

#include <chrono>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

using namespace CivilCalendar;


// QDate has no year 0: its year -1 is the one before year 1.
QDate toQDate(CivilDate date) {
    return QDate(int(date.year <= 0 ? date.year - 1 : date.year), date.month, date.day);
}

struct WallClock {
    CivilDate date;
    qint64 microsOfDay;
};

WallClock splitMicros(qint64 micros) {
    const qint64 days = floorDiv(micros, kMicrosPerDay);
    return {civilFromDays(days), micros - days * kMicrosPerDay};
}

void appendPadded(QString& out, qint64 value, int width) {
    out += QString::number(value).rightJustified(width, u'0');
}

} // namespace

Timestamp Timestamp::now() {
    using namespace std::chrono;
    const qint64 utcMicros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const int offsetSeconds =
        QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, kMicrosPerMilli), Qt::LocalTime).offsetFromUtc();
    return Timestamp(utcMicros + offsetSeconds * kMicrosPerSecond, false);
}

Timestamp Timestamp::fromMicros(qint64 microsSinceEpoch, bool utc) {
    return Timestamp(microsSinceEpoch, utc);
}

qint64 Timestamp::millisecondsSinceEpoch() const {
    if (_utc)
        return floorDiv(_micros, kMicrosPerMilli);
    const WallClock wall = splitMicros(_micros);
    const QDateTime local(toQDate(wall.date),
                          QTime::fromMSecsSinceStartOfDay(int(wall.microsOfDay / kMicrosPerMilli)),
                          Qt::LocalTime);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // Should the zone refuse a reading it skipped (the hour lost to daylight saving), an offset
    // from near that reading is still good enough for an identifier.
    const qint64 wallMillis = floorDiv(_micros, kMicrosPerMilli);
    const int offsetSeconds = QDateTime::fromMSecsSinceEpoch(wallMillis, Qt::LocalTime).offsetFromUtc();
    return wallMillis - qint64(offsetSeconds) * 1000;
}

QDate Timestamp::localDate() const {
    if (_utc)
        return QDateTime::fromMSecsSinceEpoch(floorDiv(_micros, kMicrosPerMilli), Qt::UTC)
            .toLocalTime()
            .date();
    return toQDate(splitMicros(_micros).date);
}

QString Timestamp::toIso8601() const {
    const WallClock wall = splitMicros(_micros);
    const qint64 year = wall.date.year;
    qint64 rest = wall.microsOfDay;
    const qint64 hour = rest / kMicrosPerHour;
    rest %= kMicrosPerHour;
    const qint64 minute = rest / kMicrosPerMinute;
    rest %= kMicrosPerMinute;
    const qint64 second = rest / kMicrosPerSecond;
    rest %= kMicrosPerSecond;

    QString out;
    out.reserve(28);
    if (year >= 0 && year <= 9999) {
        appendPadded(out, year, 4);
    } else {
        out += year < 0 ? u'-' : u'+';
        appendPadded(out, std::llabs(year), 6);
    }
    out += u'-';
    appendPadded(out, wall.date.month, 2);
    out += u'-';
    appendPadded(out, wall.date.day, 2);
    out += u'T';
    appendPadded(out, hour, 2);
    out += u':';
    appendPadded(out, minute, 2);
    out += u':';
    appendPadded(out, second, 2);
    out += u'.';
    appendPadded(out, rest / kMicrosPerMilli, 3);
    if (rest % kMicrosPerMilli != 0)
        appendPadded(out, rest % kMicrosPerMilli, 3);
    if (_utc)
        out += u'Z';
    return out;
}

