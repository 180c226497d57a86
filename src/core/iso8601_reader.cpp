// Reading ISO 8601 dates and times into a Timestamp: every form of a calendar, ordinal or week
// date, alone or with a time of day, in the basic or the extended form.

#include "core/civil_calendar.h"
#include "core/timestamp.h"

#include <QtNumeric>

#include <limits>

using namespace CivilCalendar;

namespace {

// More year digits than this cannot be a year a Timestamp holds (it reaches about 292,277), and
// refusing them early keeps every sum below far from overflowing.
constexpr int kMaxYearDigits = 9;
// Expanded years in the basic form have six digits: without separators nothing else tells where
// the year ends.
constexpr int kBasicExpandedYearDigits = 6;

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Walks the text one field at a time; every read either consumes what it expects or nothing.
class Reader {
public:
    explicit Reader(QStringView text)
        : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    QChar peek(qsizetype ahead = 0) const {
        return _pos + ahead < _text.size() ? _text[_pos + ahead] : QChar();
    }

    bool take(QChar c) {
        if (atEnd() || peek() != c)
            return false;
        ++_pos;
        return true;
    }
    bool takeEither(QChar a, QChar b) { return take(a) || take(b); }

    // How many ASCII digits follow (QChar::isDigit would also let other scripts' digits in).
    qsizetype digitRun() const {
        qsizetype count = 0;
        while (isAsciiDigit(peek(count)))
            ++count;
        return count;
    }

    // Exactly `count` digits, at most 18 of them.
    bool number(qsizetype count, qint64& value) {
        if (count < 1 || count > 18 || digitRun() < count)
            return false;
        qint64 result = 0;
        for (qsizetype i = 0; i < count; ++i)
            result = result * 10 + (_text[_pos + i].unicode() - u'0');
        _pos += count;
        value = result;
        return true;
    }
    bool number(qsizetype count, int& value) {
        qint64 wide = 0;
        if (count > 9 || !number(count, wide))
            return false;
        value = int(wide);
        return true;
    }

    // After "." or ",": one or more digits, as how much of `unit` they make, rounded down.
    // `allZero` tells whether the fraction is nothing at all (24:00 may carry one like that).
    bool fraction(qint64 unit, qint64& amount, bool& allZero) {
        if (!takeEither(u'.', u','))
            return false;
        const qsizetype count = digitRun();
        if (count == 0)
            return false;
        // unit * 0.d1d2...dk, rounded down, exactly for any number of digits: long multiplication
        // from the last digit, where each step's carry is the floor of a tenth. No step holds
        // more than ten units.
        qint64 carry = 0;
        allZero = true;
        for (qsizetype i = count - 1; i >= 0; --i) {
            const int digit = _text[_pos + i].unicode() - u'0';
            allZero = allZero && digit == 0;
            carry = (digit * unit + carry) / 10;
        }
        _pos += count;
        amount = carry;
        return true;
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

// The day a date names, and whether it is a complete date that a time of day may follow.
struct DatePart {
    qint64 days = 0;
    bool complete = false;
};

std::optional<qint64> calendarDay(qint64 year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return daysFromCivil({year, month, day});
}

std::optional<qint64> ordinalDay(qint64 year, int dayOfYear) {
    if (dayOfYear < 1 || dayOfYear > (isLeapYear(year) ? 366 : 365))
        return std::nullopt;
    return daysFromCivil({year, 1, 1}) + dayOfYear - 1;
}

std::optional<qint64> weekDay(qint64 year, int week, int weekday) {
    const qint64 monday = firstIsoWeekMonday(year);
    const qint64 weeks = (firstIsoWeekMonday(year + 1) - monday) / 7;
    if (week < 1 || week > weeks || weekday < 1 || weekday > 7)
        return std::nullopt;
    return monday + (qint64(week) - 1) * 7 + weekday - 1;
}

// The week part after "W": ww, ww-d or wwd. Reduced to a week, it names that week's Monday.
std::optional<DatePart> readWeek(Reader& reader, qint64 year, bool extended) {
    int week = 0;
    int weekday = 1;
    if (!reader.number(2, week))
        return std::nullopt;
    bool complete = false;
    if (extended ? reader.take(u'-') : reader.digitRun() > 0) {
        if (!reader.number(1, weekday))
            return std::nullopt;
        complete = true;
    }
    const auto days = weekDay(year, week, weekday);
    if (!days)
        return std::nullopt;
    return DatePart{*days, complete};
}

std::optional<DatePart> readDate(Reader& reader) {
    const bool negative = reader.peek() == u'-';
    const bool expanded = reader.takeEither(u'+', u'-');
    const qsizetype yearDigits = reader.digitRun();
    if (yearDigits < 4)
        return std::nullopt;

    // A separator or a week designator right after the digits says where the year ends;
    // otherwise the count of digits says which basic form this is.
    const QChar after = reader.peek(yearDigits);
    const bool extended = after == u'-';
    qsizetype yearLength = yearDigits;
    if (!extended && after != u'W') {
        const qsizetype basicYear = expanded ? kBasicExpandedYearDigits : 4;
        if (yearDigits == basicYear + 4 || yearDigits == basicYear + 3)
            yearLength = basicYear; // YYYYMMDD or YYYYDDD
        else if (!expanded && yearDigits != 4)
            return std::nullopt;
    } else if ((!expanded && yearDigits != 4) ||
               (expanded && !extended && yearDigits != kBasicExpandedYearDigits)) {
        return std::nullopt;
    }
    if (yearLength > kMaxYearDigits)
        return std::nullopt;
    qint64 year = 0;
    reader.number(yearLength, year);
    if (negative)
        year = -year;

    if (extended) {
        reader.take(u'-');
        if (reader.take(u'W'))
            return readWeek(reader, year, true);
        const qsizetype run = reader.digitRun();
        if (run == 3) {
            int dayOfYear = 0;
            reader.number(3, dayOfYear);
            const auto days = ordinalDay(year, dayOfYear);
            return days ? std::optional<DatePart>({*days, true}) : std::nullopt;
        }
        int month = 0;
        if (run != 2 || !reader.number(2, month))
            return std::nullopt;
        int day = 1;
        bool complete = false;
        if (reader.take(u'-')) {
            if (reader.digitRun() != 2 || !reader.number(2, day))
                return std::nullopt;
            complete = true;
        }
        const auto days = calendarDay(year, month, day);
        return days ? std::optional<DatePart>({*days, complete}) : std::nullopt;
    }
    if (reader.take(u'W'))
        return readWeek(reader, year, false);
    const qsizetype rest = yearDigits - yearLength;
    if (rest == 0) {
        const auto days = calendarDay(year, 1, 1); // a year alone
        return DatePart{*days, false};
    }
    if (rest == 3) {
        int dayOfYear = 0;
        reader.number(3, dayOfYear);
        const auto days = ordinalDay(year, dayOfYear);
        return days ? std::optional<DatePart>({*days, true}) : std::nullopt;
    }
    int month = 0;
    int day = 0;
    reader.number(2, month);
    reader.number(2, day);
    const auto days = calendarDay(year, month, day);
    return days ? std::optional<DatePart>({*days, true}) : std::nullopt;
}

// hh, hh:mm, hh:mm:ss or hhmm, hhmmss, with a fraction on the last of them, as microseconds
// since the start of the day. 24:00 is the end of the day, the next day's start.
std::optional<qint64> readTimeOfDay(Reader& reader) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (reader.digitRun() < 2 || !reader.number(2, hour))
        return std::nullopt;
    qint64 unit = kMicrosPerHour;
    const bool extended = reader.peek() == u':';
    const auto nextField = [&](int& value) {
        if (extended ? !reader.take(u':') : reader.digitRun() == 0)
            return std::optional<bool>(false);
        if (reader.digitRun() < 2 || !reader.number(2, value))
            return std::optional<bool>();
        return std::optional<bool>(true);
    };
    const auto hasMinute = nextField(minute);
    if (!hasMinute)
        return std::nullopt;
    if (*hasMinute) {
        unit = kMicrosPerMinute;
        const auto hasSecond = nextField(second);
        if (!hasSecond)
            return std::nullopt;
        if (*hasSecond)
            unit = kMicrosPerSecond;
    }
    if (reader.digitRun() > 0)
        return std::nullopt;
    qint64 fraction = 0;
    bool zeroFraction = true;
    if ((reader.peek() == u'.' || reader.peek() == u',') && !reader.fraction(unit, fraction, zeroFraction))
        return std::nullopt;
    if (minute > 59 || second > 59)
        return std::nullopt;
    if (hour == 24) {
        if (minute != 0 || second != 0 || !zeroFraction)
            return std::nullopt;
        return kMicrosPerDay;
    }
    if (hour > 23)
        return std::nullopt;
    return hour * kMicrosPerHour + minute * kMicrosPerMinute + second * kMicrosPerSecond + fraction;
}

// "Z", or +hh:mm, +hhmm or +hh with either sign: the offset east of UTC in microseconds. Nothing
// left to read is no zone (an empty inner value); anything else is no zone we know (empty).
std::optional<std::optional<qint64>> readZone(Reader& reader) {
    if (reader.atEnd())
        return std::optional<qint64>();
    if (reader.takeEither(u'Z', u'z'))
        return std::optional<qint64>(0);
    const bool negative = reader.peek() == u'-';
    if (!reader.takeEither(u'+', u'-'))
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (reader.digitRun() < 2 || !reader.number(2, hours))
        return std::nullopt;
    if (reader.take(u':') || !reader.atEnd()) {
        if (reader.digitRun() != 2 || !reader.number(2, minutes))
            return std::nullopt;
    }
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const qint64 offset = hours * kMicrosPerHour + minutes * kMicrosPerMinute;
    return std::optional<qint64>(negative ? -offset : offset);
}

} // namespace

std::optional<Timestamp> Timestamp::parseIso8601(QStringView text) {
    Reader reader(text);
    const auto date = readDate(reader);
    if (!date)
        return std::nullopt;

    qint64 timeOfDay = 0;
    std::optional<qint64> offset;
    if (!reader.atEnd()) {
        // A time of day needs a whole date before it; a space stands in for the "T" as well.
        if (!date->complete || !(reader.takeEither(u'T', u't') || reader.take(u' ')))
            return std::nullopt;
        const auto time = readTimeOfDay(reader);
        if (!time)
            return std::nullopt;
        timeOfDay = *time;
        const auto zone = readZone(reader);
        if (!zone || !reader.atEnd())
            return std::nullopt;
        offset = *zone;
    }

    // Dates beyond what 64 bits of microseconds hold are refused, never wrapped around. Before
    // the epoch the day is counted from its end, so that the first day that can be held, whose
    // start cannot, still reads.
    qint64 micros = 0;
    const bool fromEnd = date->days < 0;
    if (qMulOverflow(date->days + (fromEnd ? 1 : 0), kMicrosPerDay, &micros) ||
        qAddOverflow(micros, timeOfDay - (fromEnd ? kMicrosPerDay : 0), &micros))
        return std::nullopt;
    if (offset) {
        if (qSubOverflow(micros, *offset, &micros))
            return std::nullopt;
        return Timestamp(micros, true);
    }
    return Timestamp(micros, false);
}
