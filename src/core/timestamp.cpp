/*
 * Turns the single microsecond count of a Timestamp into instants, calendar dates and ISO 8601
 * text, and reads the clock to make new ones. A UTC value needs a zone only to give a local date,
 * and a local value needs one only to give an instant; the other two cases are plain arithmetic.
 * The overloads with and without a named zone run through the same helpers, with LocalZone hiding
 * which of the two it is.
 */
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
    // Year 0 becomes -1 and year -1 becomes -2, while years from 1 on pass unchanged.
    return QDate(int(date.year <= 0 ? date.year - 1 : date.year), date.month, date.day);
}

struct WallClock {
    CivilDate date;
    qint64 microsOfDay;
};

WallClock splitMicros(qint64 micros) {
    // From the remainder, never from days * kMicrosPerDay: at the ends of the range that product
    // lies outside 64 bits though the value itself does not.
    qint64 days = micros / kMicrosPerDay;
    qint64 microsOfDay = micros % kMicrosPerDay;
    // Division truncates toward zero, so -1 gives day 0 with remainder -1. Borrowing a day turns
    // that into day -1 and its last microsecond, which keeps microsOfDay within 0 to kMicrosPerDay
    // - 1.
    if (microsOfDay < 0) {
        microsOfDay += kMicrosPerDay;
        --days;
    }
    return {civilFromDays(days), microsOfDay};
}

// A value wider than `width` is written whole. A minus sign would land behind the zeros, so
// callers pass non-negative values and write the sign themselves.
void appendPadded(QString& out, qint64 value, int width) {
    out += QString::number(value).rightJustified(width, u'0');
}

} // namespace

namespace {

// The zone a local reading belongs to: the machine's own (Qt::LocalTime) when none is named.
class LocalZone {
public:
    LocalZone() = default;
    explicit LocalZone(const QTimeZone& zone)
        : _zone(&zone) {}

    QDateTime at(QDate date, QTime time) const {
        return _zone ? QDateTime(date, time, *_zone) : QDateTime(date, time, Qt::LocalTime);
    }
    QDateTime fromMSecsSinceEpoch(qint64 millis) const {
        return _zone ? QDateTime::fromMSecsSinceEpoch(millis, *_zone)
                     : QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    }

private:
    // Borrowed, not owned: the zone must outlive this object, which holds because each LocalZone
    // is a temporary used within one call.
    const QTimeZone* _zone = nullptr;
};

qint64 utcMicrosNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Timestamp wallClockNow(const LocalZone& zone, qint64 utcMicros) {
    // The offset is taken at this very instant, so daylight saving is counted. With an offset of
    // 3600 seconds, 12:00 UTC is stored as the reading 13:00.
    const int offsetSeconds = zone.fromMSecsSinceEpoch(floorDiv(utcMicros, kMicrosPerMilli)).offsetFromUtc();
    return Timestamp::fromMicros(utcMicros + offsetSeconds * kMicrosPerSecond, false);
}

qint64 localReadingToMillis(qint64 micros, const LocalZone& zone) {
    const WallClock wall = splitMicros(micros);
    // QTime counts whole milliseconds, so the microseconds below that are dropped here.
    const QDateTime local =
        zone.at(toQDate(wall.date), QTime::fromMSecsSinceStartOfDay(int(wall.microsOfDay / kMicrosPerMilli)));
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // Should the zone refuse a reading it skipped (the hour lost to daylight saving), an offset
    // from near that reading is still good enough for an identifier.
    const qint64 wallMillis = floorDiv(micros, kMicrosPerMilli);
    // The reading is looked up as though it were a UTC instant, so the offset found may be the one
    // in force some hours to either side of it.
    const int offsetSeconds = zone.fromMSecsSinceEpoch(wallMillis).offsetFromUtc();
    return wallMillis - qint64(offsetSeconds) * 1000;
}

QDate utcInstantToLocalDate(qint64 micros, const LocalZone& zone) {
    return zone.fromMSecsSinceEpoch(floorDiv(micros, kMicrosPerMilli)).date();
}

} // namespace

Timestamp Timestamp::now() {
    return wallClockNow(LocalZone(), utcMicrosNow());
}

Timestamp Timestamp::now(const QTimeZone& zone) {
    return wallClockNow(LocalZone(zone), utcMicrosNow());
}

Timestamp Timestamp::fromMicros(qint64 microsSinceEpoch, bool utc) {
    return Timestamp(microsSinceEpoch, utc);
}

qint64 Timestamp::millisecondsSinceEpoch() const {
    return _utc ? floorDiv(_micros, kMicrosPerMilli) : localReadingToMillis(_micros, LocalZone());
}

qint64 Timestamp::millisecondsSinceEpoch(const QTimeZone& zone) const {
    return _utc ? floorDiv(_micros, kMicrosPerMilli) : localReadingToMillis(_micros, LocalZone(zone));
}

QDate Timestamp::localDate() const {
    // A UTC value can fall on a neighbouring day: 23:30 UTC is already the next date at +01:00. A
    // local value carries its own date.
    return _utc ? utcInstantToLocalDate(_micros, LocalZone()) : toQDate(splitMicros(_micros).date);
}

// `zone` matters only for a UTC value; a local one gives the same date whatever zone is passed.
QDate Timestamp::localDate(const QTimeZone& zone) const {
    return _utc ? utcInstantToLocalDate(_micros, LocalZone(zone)) : toQDate(splitMicros(_micros).date);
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
    // Year 12000 is written +012000 and year -5 is written -000005, while year 0 stays a plain
    // 0000.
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
    // By now `rest` is the microseconds within the second: 1500 gives .001500, but 1000 gives just
    // .001.
    if (rest % kMicrosPerMilli != 0)
        appendPadded(out, rest % kMicrosPerMilli, 3);
    if (_utc)
        out += u'Z';
    return out;
}
