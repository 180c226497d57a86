#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// A date and time to the microsecond, either a local wall-clock reading or a UTC instant.
//
// A local value holds the wall-clock reading itself, counted as if it were UTC. Writing and
// reading it back is then plain arithmetic: it comes back to the microsecond, whatever the
// zone rules say, and a daylight-saving change never moves a stored reading.
class Timestamp {
public:
    // The local reading of 1970-01-01 00:00:00.
    Timestamp() = default;

    // The local wall clock now.
    static Timestamp now();
    static Timestamp fromMicros(qint64 microsSinceEpoch, bool utc);

    // For a local value the wall-clock reading counted as if it were UTC; for UTC the instant.
    qint64 microsSinceEpoch() const { return _micros; }
    bool isUtc() const { return _utc; }

    // The instant in milliseconds since the epoch; a local reading goes through the local zone.
    qint64 millisecondsSinceEpoch() const;
    // The calendar date on the local wall clock.
    QDate localDate() const;

    // YYYY-MM-DDTHH:MM:SS.mmm, three more digits when there are microseconds, "Z" when UTC.
    // Years outside 0-9999 get a sign and six digits, which the parser reads back: every value
    // a Timestamp can hold is written in a form that reads back to the same value.
    QString toIso8601() const;
    // Reads ISO 8601: a calendar, ordinal or week date in the extended or the basic form, with
    // an optional sign for years beyond 0-9999, reduced to a month or a year if need be; then
    // optionally "T" (or a space) and a time of day, hh, hh:mm or hh:mm:ss (or hhmm, hhmmss),
    // the last of them with an optional fraction after a point or a comma, 24:00 being the next
    // day's start; then optionally "Z" or an offset. A value with a zone becomes UTC; one
    // without is local. Anything else, or a date beyond the range a Timestamp holds, is refused.
    static std::optional<Timestamp> parseIso8601(QStringView text);

    friend bool operator==(const Timestamp&, const Timestamp&) = default;

private:
    Timestamp(qint64 micros, bool utc)
        : _micros(micros)
        , _utc(utc) {}

    qint64 _micros = 0;
    bool _utc = false;
};
