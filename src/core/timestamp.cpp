#include "core/timestamp.h"

#include <QDateTime>
#include <QTime>

#include <chrono>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMicrosPerMilli = 1000;
constexpr qint64 kMicrosPerSecond = 1000 * kMicrosPerMilli;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;
// Digits of a fraction of a second that carry microseconds; the rest are dropped, not rounded,
// so that a value never moves into the next second.
constexpr int kFractionDigits = 6;

constexpr qint64 floorDiv(qint64 value, qint64 divisor) {
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

struct CivilDate {
    qint64 year; // astronomical: the year before 1 is 0
    int month;
    int day;
};

constexpr bool isLeapYear(qint64 year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int daysInMonth(qint64 year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar, counted in whole 400-year eras so
// that dates before the epoch need no special case.
constexpr qint64 daysFromCivil(CivilDate date) {
    const qint64 year = date.month <= 2 ? date.year - 1 : date.year;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate civilFromDays(qint64 days) {
    days += 719468;
    const qint64 era = floorDiv(days, 146097);
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(daysFromCivil({1970, 1, 1}) == 0);
static_assert(daysFromCivil({2000, 3, 1}) == 11017);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).day == 31);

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

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Walks the text one field at a time; every read either consumes what it expects or nothing.
class Reader {
public:
    explicit Reader(QStringView text)
        : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    QChar peek() const { return atEnd() ? QChar() : _text[_pos]; }

    bool take(QChar c) {
        if (atEnd() || peek() != c)
            return false;
        ++_pos;
        return true;
    }

    // Exactly `count` ASCII digits (QChar::isDigit would also let other scripts' digits in).
    bool number(int count, int& value) {
        if (_pos + count > _text.size())
            return false;
        int result = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = _text[_pos + i];
            if (!isAsciiDigit(c))
                return false;
            result = result * 10 + (c.unicode() - u'0');
        }
        _pos += count;
        value = result;
        return true;
    }

    // One or more digits of a fraction of a second, as microseconds.
    bool fraction(qint64& micros) {
        qint64 result = 0;
        int count = 0;
        while (isAsciiDigit(peek())) {
            if (count < kFractionDigits)
                result = result * 10 + (peek().unicode() - u'0');
            ++count;
            ++_pos;
        }
        if (count == 0)
            return false;
        for (int i = count; i < kFractionDigits; ++i)
            result *= 10;
        micros = result;
        return true;
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

// "Z", or +HH:MM, +HHMM or +HH with either sign: the offset east of UTC in microseconds. Nothing
// at all left to read is no zone (an empty inner value); anything else is no zone we know (empty).
std::optional<std::optional<qint64>> readZone(Reader& reader) {
    if (reader.atEnd())
        return std::optional<qint64>();
    if (reader.take(u'Z') || reader.take(u'z'))
        return std::optional<qint64>(0);
    const bool negative = reader.peek() == u'-';
    if (!reader.take(u'+') && !reader.take(u'-'))
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (!reader.number(2, hours))
        return std::nullopt;
    if (reader.take(u':') || !reader.atEnd()) {
        if (!reader.number(2, minutes))
            return std::nullopt;
    }
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const qint64 offset = hours * kMicrosPerHour + minutes * kMicrosPerMinute;
    return std::optional<qint64>(negative ? -offset : offset);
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
    const QTimeZone* _zone = nullptr;
};

qint64 utcMicrosNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Timestamp wallClockNow(const LocalZone& zone, qint64 utcMicros) {
    const int offsetSeconds = zone.fromMSecsSinceEpoch(floorDiv(utcMicros, kMicrosPerMilli)).offsetFromUtc();
    return Timestamp::fromMicros(utcMicros + offsetSeconds * kMicrosPerSecond, false);
}

qint64 localReadingToMillis(qint64 micros, const LocalZone& zone) {
    const WallClock wall = splitMicros(micros);
    const QDateTime local =
        zone.at(toQDate(wall.date), QTime::fromMSecsSinceStartOfDay(int(wall.microsOfDay / kMicrosPerMilli)));
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // Should the zone refuse a reading it skipped (the hour lost to daylight saving), an offset
    // from near that reading is still good enough for an identifier.
    const qint64 wallMillis = floorDiv(micros, kMicrosPerMilli);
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
    return _utc ? utcInstantToLocalDate(_micros, LocalZone()) : toQDate(splitMicros(_micros).date);
}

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

std::optional<Timestamp> Timestamp::parseIso8601(QStringView text) {
    Reader reader(text);
    int year = 0;
    int month = 0;
    int day = 0;
    if (!reader.number(4, year) || !reader.take(u'-') || !reader.number(2, month) || !reader.take(u'-') ||
        !reader.number(2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fraction = 0;
    std::optional<qint64> offset;
    if (!reader.atEnd()) {
        if (!reader.take(u'T') && !reader.take(u't') && !reader.take(u' '))
            return std::nullopt;
        if (!reader.number(2, hour) || !reader.take(u':') || !reader.number(2, minute))
            return std::nullopt;
        if (reader.take(u':')) {
            if (!reader.number(2, second))
                return std::nullopt;
            if ((reader.take(u'.') || reader.take(u',')) && !reader.fraction(fraction))
                return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        const auto zone = readZone(reader);
        if (!zone || !reader.atEnd())
            return std::nullopt;
        offset = *zone;
    }

    const qint64 wall = daysFromCivil({year, month, day}) * kMicrosPerDay + hour * kMicrosPerHour +
                        minute * kMicrosPerMinute + second * kMicrosPerSecond + fraction;
    if (offset)
        return Timestamp(wall - *offset, true);
    return Timestamp(wall, false);
}
