#pragma once

#include <QtGlobal>

// The proleptic Gregorian calendar as plain arithmetic on days since 1970-01-01, for any year a
// 64-bit count of microseconds can reach (and far beyond: nothing here overflows for years of
// up to nine digits).
namespace CivilCalendar {

constexpr qint64 kMicrosPerMilli = 1000;
constexpr qint64 kMicrosPerSecond = 1000 * kMicrosPerMilli;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;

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

// ISO weekday of a day: 1 for Monday to 7 for Sunday. 1970-01-01 was a Thursday.
constexpr int isoWeekday(qint64 days) {
    return int(days - floorDiv(days + 3, 7) * 7 + 3) + 1;
}

// The Monday that starts ISO week 1 of `year`: the week that holds 4 January.
constexpr qint64 firstIsoWeekMonday(qint64 year) {
    const qint64 january4 = daysFromCivil({year, 1, 4});
    return january4 - (isoWeekday(january4) - 1);
}

static_assert(isoWeekday(0) == 4);
static_assert(isoWeekday(-1) == 3);
static_assert(firstIsoWeekMonday(2025) == daysFromCivil({2024, 12, 30}));

} // namespace CivilCalendar
