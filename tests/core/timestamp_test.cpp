/*
 * Checks how a Timestamp is written as ISO 8601, read back, and converted between wall-clock
 * readings and real time. A value is a count of microseconds plus a flag: with the flag set it
 * counts from the epoch in UTC, without it the same count stands for a local reading that belongs
 * to no zone until a conversion is given one. Most tests are driven by tables, where a function
 * ending in _data fills the rows and its partner runs once for each. Expected counts come from the
 * micros helper, and conversions use a fixed zone, except in the test of the machine's own zone.
 */
#include "core/timestamp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator64>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The zone the local conversions are checked in: Central European rules, one hour east of UTC
// in winter and two in summer, so that they are checked against offsets we know, on any
// machine. Named by its IANA id, which Qt resolves on Linux and on Windows alike.
QTimeZone testZone() {
    return QTimeZone("Europe/Berlin");
}

// Micros since the epoch of a reading, worked out by Qt rather than by the code under test.
qint64 micros(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int milli = 0,
              int micro = 0) {
    // The reading is taken as UTC even for rows about local values, because a local Timestamp
    // holds its wall-clock digits counted as if they were UTC. QTime stops at milliseconds, so the
    // microseconds are added after the scaling: 120 ms and 457 become 120457 within the second.
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute, second, milli), Qt::UTC);
    return utc.toMSecsSinceEpoch() * 1000 + micro;
}

} // namespace

class TimestampTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests, and a failure here keeps them from running at
    // all.
    void initTestCase() {
        // Every local row depends on it; say so plainly if this machine lacks it.
        QVERIFY2(testZone().isValid(), "Europe/Berlin is unknown here (Debian: install tzdata)");
    }

    void toIso8601_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("expected");

        QTest::newRow("milliseconds only")
            << micros(2025, 3, 7, 14, 5, 9, 120) << false << u"2025-03-07T14:05:09.120"_s;
        QTest::newRow("microseconds")
            << micros(2025, 3, 7, 14, 5, 9, 120, 457) << false << u"2025-03-07T14:05:09.120457"_s;
        // A fraction of zero is still written, with three digits.
        QTest::newRow("whole second")
            << micros(2025, 3, 7, 14, 5, 9) << false << u"2025-03-07T14:05:09.000"_s;
        // Anything below a millisecond switches the fraction to six digits, so 7 microseconds
        // become .000007 with the leading zeros kept.
        QTest::newRow("microseconds below one millisecond")
            << micros(2025, 3, 7, 14, 5, 9, 0, 7) << false << u"2025-03-07T14:05:09.000007"_s;
        QTest::newRow("UTC") << micros(2025, 3, 7, 14, 5, 9, 120) << true << u"2025-03-07T14:05:09.120Z"_s;
        QTest::newRow("UTC with microseconds")
            << micros(2025, 3, 7, 14, 5, 9, 120, 457) << true << u"2025-03-07T14:05:09.120457Z"_s;
        QTest::newRow("leap day") << micros(2024, 2, 29, 23, 59, 59, 999) << false
                                  << u"2024-02-29T23:59:59.999"_s;
        QTest::newRow("year padded") << micros(987, 6, 5, 1, 2, 3, 4) << false
                                     << u"0987-06-05T01:02:03.004"_s;
        // Qt counts no year 0: its year -1 is the one before year 1.
        QTest::newRow("year zero") << micros(-1, 1, 1) << false << u"0000-01-01T00:00:00.000"_s;
        // The division into days and seconds must round down: one microsecond before 1970 belongs
        // to the last second of 1969. Rounding towards zero would put it in 1970.
        QTest::newRow("just before the epoch") << qint64(-1) << false << u"1969-12-31T23:59:59.999999"_s;
        QTest::newRow("last microsecond of 9999")
            << micros(9999, 12, 31, 23, 59, 59, 999, 999) << true << u"9999-12-31T23:59:59.999999Z"_s;
        // Past four digits the year takes a sign and is padded to six, as in +010000, so that a
        // reader can tell where it ends.
        QTest::newRow("beyond 9999") << micros(10000, 1, 1) << false << u"+010000-01-01T00:00:00.000"_s;
    }

    void toIso8601() {
        // QFETCH declares a local variable named after the column, so in this body micros is the
        // fetched count and hides the helper function.
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        QFETCH(QString, expected);
        QCOMPARE(Timestamp::fromMicros(micros, utc).toIso8601(), expected);
    }

    void parseIso8601_accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");

        QTest::newRow("as written, milliseconds")
            << u"2025-03-07T14:05:09.120"_s << micros(2025, 3, 7, 14, 5, 9, 120) << false;
        QTest::newRow("as written, microseconds")
            << u"2025-03-07T14:05:09.120457"_s << micros(2025, 3, 7, 14, 5, 9, 120, 457) << false;
        QTest::newRow("date alone") << u"2025-03-07"_s << micros(2025, 3, 7) << false;
        QTest::newRow("space, minutes only") << u"2025-03-07 14:05"_s << micros(2025, 3, 7, 14, 5) << false;
        QTest::newRow("lower-case t") << u"2025-03-07t14:05"_s << micros(2025, 3, 7, 14, 5) << false;
        QTest::newRow("seconds") << u"2025-03-07T14:05:09"_s << micros(2025, 3, 7, 14, 5, 9) << false;
        QTest::newRow("one fraction digit")
            << u"2025-03-07T14:05:09.1"_s << micros(2025, 3, 7, 14, 5, 9, 100) << false;
        QTest::newRow("comma before the fraction")
            << u"2025-03-07T14:05:09,25"_s << micros(2025, 3, 7, 14, 5, 9, 250) << false;
        // Seven nines are cut to six. Rounding would carry through seconds, minutes and hours into
        // 8 March.
        QTest::newRow("extra fraction digits dropped, not rounded")
            << u"2025-03-07T23:59:59.9999999"_s << micros(2025, 3, 7, 23, 59, 59, 999, 999) << false;
        QTest::newRow("Z") << u"2025-03-07T14:05:09Z"_s << micros(2025, 3, 7, 14, 5, 9) << true;
        QTest::newRow("as written, UTC")
            << u"2025-03-07T14:05:09.120457Z"_s << micros(2025, 3, 7, 14, 5, 9, 120, 457) << true;
        // An offset is subtracted and the result kept as UTC, so 14:05:09 at +02:00 becomes
        // 12:05:09 with the flag set. The offset itself is not kept.
        QTest::newRow("offset +HH:MM")
            << u"2025-03-07T14:05:09+02:00"_s << micros(2025, 3, 7, 12, 5, 9) << true;
        // Subtracting a negative offset moves the time forward: 14:05:09 plus 3 h 30 min is
        // 17:35:09.
        QTest::newRow("offset -HHMM")
            << u"2025-03-07T14:05:09-0330"_s << micros(2025, 3, 7, 17, 35, 9) << true;
        QTest::newRow("offset +HH across midnight")
            << u"2025-03-07T01:00+05"_s << micros(2025, 3, 6, 20, 0) << true;
        QTest::newRow("fraction then offset")
            << u"2025-03-07T14:05:09.5-00:30"_s << micros(2025, 3, 7, 14, 35, 9, 500) << true;
        QTest::newRow("leap year") << u"2024-02-29"_s << micros(2024, 2, 29) << false;
        QTest::newRow("leap century") << u"2000-02-29"_s << micros(2000, 2, 29) << false;
        QTest::newRow("year zero") << u"0000-01-01"_s << micros(-1, 1, 1) << false;
        QTest::newRow("before the epoch") << u"1969-12-31T23:59:59.999999"_s << qint64(-1) << false;
        QTest::newRow("last day of 9999") << u"9999-12-31T23:59"_s << micros(9999, 12, 31, 23, 59) << false;
        // The other forms of ISO 8601.
        QTest::newRow("hour only") << u"2025-03-07T14"_s << micros(2025, 3, 7, 14) << false;
        QTest::newRow("hour only, Z") << u"2025-03-07T14Z"_s << micros(2025, 3, 7, 14) << true;
        QTest::newRow("basic date") << u"20250307"_s << micros(2025, 3, 7) << false;
        QTest::newRow("basic date and time") << u"20250307T140509"_s << micros(2025, 3, 7, 14, 5, 9) << false;
        QTest::newRow("basic, minutes") << u"20250307T1405"_s << micros(2025, 3, 7, 14, 5) << false;
        QTest::newRow("basic, fraction and offset")
            << u"20250307T140509,5+0130"_s << micros(2025, 3, 7, 12, 35, 9, 500) << true;
        // The fraction belongs to the last unit written: 0.25 of an hour is 15 minutes, and in the
        // next row 0.5 of a minute is 30 seconds.
        QTest::newRow("fraction of an hour") << u"2025-03-07T14.25"_s << micros(2025, 3, 7, 14, 15) << false;
        QTest::newRow("fraction of a minute, comma")
            << u"2025-03-07T14:05,5"_s << micros(2025, 3, 7, 14, 5, 30) << false;
        // 0.0000000003 of an hour is 1.08 microseconds, of which 1 is kept. The digits must
        // therefore be scaled to the hour before they are cut; cutting the text to six digits
        // first would give 0.
        QTest::newRow("fraction of an hour finer than a microsecond, dropped")
            << u"2025-03-07T00.0000000003"_s << micros(2025, 3, 7, 0, 0, 0, 0, 1) << false;
        QTest::newRow("24:00 is the next day's start")
            << u"2025-03-07T24:00"_s << micros(2025, 3, 8) << false;
        QTest::newRow("24:00:00.000 at the end of a year")
            << u"2025-12-31T24:00:00.000Z"_s << micros(2026, 1, 1) << true;
        // 2025 is no leap year, so the end of 28 February is the start of 1 March.
        QTest::newRow("24 alone") << u"2025-02-28T24"_s << micros(2025, 3, 1) << false;
        QTest::newRow("year and month") << u"2025-03"_s << micros(2025, 3, 1) << false;
        QTest::newRow("year alone") << u"2025"_s << micros(2025, 1, 1) << false;
        // January and February 2025 have 31 + 28 = 59 days, so day 66 is 7 March.
        QTest::newRow("ordinal date") << u"2025-066"_s << micros(2025, 3, 7) << false;
        QTest::newRow("ordinal date, basic, with time")
            << u"2024366T12Z"_s << micros(2024, 12, 31, 12) << true;
        // Week 1 of 2025 starts on Monday 30 December 2024. Nine weeks later week 10 starts on 3
        // March, and its fifth day is Friday 7 March.
        QTest::newRow("week date") << u"2025-W10-5"_s << micros(2025, 3, 7) << false;
        QTest::newRow("week date, basic, with time")
            << u"2025W105T140509"_s << micros(2025, 3, 7, 14, 5, 9) << false;
        QTest::newRow("week 1 starts in the year before") << u"2025-W01-1"_s << micros(2024, 12, 30) << false;
        // 2020 has 53 ISO weeks, and the last one ends on a Sunday in the next calendar year.
        QTest::newRow("week 53") << u"2020-W53-7"_s << micros(2021, 1, 3) << false;
        QTest::newRow("week alone is its Monday") << u"2025-W10"_s << micros(2025, 3, 3) << false;
        QTest::newRow("expanded year, written form")
            << u"+010000-01-01T00:30:00.000Z"_s << micros(10000, 1, 1, 0, 30) << true;
        QTest::newRow("expanded year, four digits") << u"+2025-03-07"_s << micros(2025, 3, 7) << false;
        // ISO year -1 is the year before year 0, and Qt, which has no year 0, calls it -2.
        QTest::newRow("negative year") << u"-000001-12-31T23:00:00.000Z"_s << micros(-2, 12, 31, 23) << true;
        // After a sign the basic form gives the year six digits: 010000, then month 01 and day 01.
        QTest::newRow("expanded basic form") << u"+0100000101"_s << micros(10000, 1, 1) << false;
        // The 0 only fills the column: the test recognises this row by its name and compares text
        // instead, so the name must match there.
        QTest::newRow("expanded year alone") << u"+12345"_s << qint64(0) << false;
        // The zone moves a value across a year boundary, both ways.
        QTest::newRow("offset into year 10000")
            << u"9999-12-31T23:30:00-01:00"_s << micros(10000, 1, 1, 0, 30) << true;
        // Taking an hour off midnight on 1 January of year 0 gives 23:00 on 31 December of ISO
        // year -1, which is Qt's -2.
        QTest::newRow("offset into year -1")
            << u"0000-01-01T00:00:00+01:00"_s << micros(-2, 12, 31, 23) << true;
    }

    void parseIso8601_accepted() {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        QFETCH(bool, utc);

        const auto parsed = Timestamp::parseIso8601(text);
        // On failure this returns from the test, so the lines below may dereference the result.
        QVERIFY(parsed);
        if (QByteArray(QTest::currentDataTag()) == "expanded year alone") {
            // Beyond what QDateTime counts from here: checked against the written form.
            QCOMPARE(parsed->toIso8601(), u"+012345-01-01T00:00:00.000"_s);
            return;
        }
        QCOMPARE(parsed->microsSinceEpoch(), micros);
        QCOMPARE(parsed->isUtc(), utc);
    }

    void parseIso8601_rejected_data() {
        QTest::addColumn<QString>("text");

        // Each text breaks some rule of form or range. 1900 is no leap year, as a century needs to
        // divide by 400; 2025 has only 52 ISO weeks; a time needs a full date before it. The
        // largest count, 9223372036854775807, is 294247-01-10T04:00:54.775807Z, so a last digit of
        // 8 is one too many, and an offset of -00:01 pushes even the 7 a minute past the end.
        const QStringList rejected = {
            u""_s,
            u"not a date"_s,
            u"2025-02-30"_s,
            u"2023-02-29"_s,
            u"1900-02-29"_s,
            u"2025-04-31"_s,
            u"2025-13-01"_s,
            u"2025-00-10"_s,
            u"2025-03-00"_s,
            u"2025-3-7"_s,
            u"2025-03-7"_s,
            u"25-03-07"_s,
            u"202503"_s,
            u"202503071"_s,
            u"12345-03-07"_s,
            u"+1234-5"_s,
            u"+0000012025-03-07"_s,
            u"2025-000"_s,
            u"2025-366"_s,
            u"2025-W00-1"_s,
            u"2025-W53-1"_s,
            u"2025-W10-8"_s,
            u"2025-W10-0"_s,
            u"2025-W1"_s,
            u"2025-03T14:00"_s,
            u"2025T14"_s,
            u"2025-W10T14"_s,
            u" 2025-03-07"_s,
            u"2025-03-07 "_s,
            u"2025-03-07T"_s,
            u"2025-03-07Z"_s,
            u"2025-03-07X14:05"_s,
            u"2025-03-07T1"_s,
            u"2025-03-07T140"_s,
            u"2025-03-07T14:0509"_s,
            u"2025-03-07T24:01"_s,
            u"2025-03-07T24:00:00.1"_s,
            u"2025-03-07T24.5"_s,
            u"2025-03-07T25"_s,
            u"2025-03-07T14:60"_s,
            u"2025-03-07T14:05:60"_s,
            u"2025-03-07T14:05:9"_s,
            u"2025-03-07T14:05:09."_s,
            u"2025-03-07T14:05:09.,5"_s,
            u"2025-03-07T14:05:09.12a"_s,
            u"2025-03-07T14:05:09Zjunk"_s,
            u"2025-03-07T14:05:09ZZ"_s,
            u"2025-03-07T14:05:09+2"_s,
            u"2025-03-07T14:05:09+02:0"_s,
            u"2025-03-07T14:05:09+020"_s,
            u"2025-03-07T14:05:09+24:00"_s,
            u"2025-03-07T14:05:09+02:60"_s,
            u"2025-03-07T14:05:09 +02:00"_s,
            u"T14:05"_s,
            u"14:05:09"_s,
            u"\uff12\uff10\uff12\uff15-03-07"_s, // full-width digits
            // Beyond what 64 bits of microseconds hold, however it is written.
            u"+294248-01-01"_s,
            u"-290309-01-01"_s,
            u"+294247-01-10T04:00:54.775808Z"_s,
            u"+294247-01-10T04:00:54.775807-00:01"_s,
            u"+999999999-12-31"_s,
        };
        // The text doubles as the row's name, so a failure shows which input was accepted. The
        // empty one gets a visible name.
        for (const QString& text : rejected)
            QTest::newRow(qPrintable(text.isEmpty() ? u"(empty)"_s : text)) << text;
    }

    void parseIso8601_rejected() {
        QFETCH(QString, text);
        const auto parsed = Timestamp::parseIso8601(text);
        // A failure shows what the text was read as. The condition keeps the message from
        // dereferencing an empty result.
        QVERIFY2(!parsed, qPrintable(parsed ? parsed->toIso8601() : QString()));
    }

    void toIso8601_thenParse_givesTheSameValue_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");

        QTest::newRow("local, microseconds") << micros(2025, 3, 7, 14, 5, 9, 120, 457) << false;
        QTest::newRow("UTC, microseconds") << micros(2025, 3, 7, 14, 5, 9, 120, 457) << true;
        // In Central Europe this reading occurs twice, as the clocks go back that night. A local
        // value is only digits here, so it must survive unchanged without a zone to settle which
        // one is meant.
        QTest::newRow("local, whole milliseconds") << micros(2025, 10, 26, 2, 30, 0, 1) << false;
        QTest::newRow("before the epoch") << micros(1901, 12, 13, 20, 45, 52, 0, 1) << false;
        QTest::newRow("year zero, UTC") << micros(-1, 3, 1, 0, 0, 0, 0, 999) << true;
        QTest::newRow("9999") << micros(9999, 12, 31, 23, 59, 59, 999, 999) << false;
        QTest::newRow("10000, UTC") << micros(10000, 1, 1, 0, 30) << true;
        QTest::newRow("year -1, UTC") << micros(-2, 12, 31, 23) << true;
        // Splitting the lowest 64-bit count must not negate it, since its positive counterpart
        // does not fit. This row and the next pin both ends of the range.
        QTest::newRow("first microsecond a Timestamp holds") << std::numeric_limits<qint64>::min() << false;
        QTest::newRow("last microsecond a Timestamp holds, UTC")
            << std::numeric_limits<qint64>::max() << true;
    }

    void toIso8601_thenParse_givesTheSameValue() {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);

        const Timestamp original = Timestamp::fromMicros(micros, utc);
        const QString text = original.toIso8601();
        const auto parsed = Timestamp::parseIso8601(text);
        QVERIFY2(parsed, qPrintable(text));
        QCOMPARE(*parsed, original);
        // Equal values alone would not show that the form is stable, so the text is written a
        // second time and compared too.
        QCOMPARE(parsed->toIso8601(), text);
    }

    // Whatever a Timestamp holds, from its first microsecond to its last, is written in a form
    // that reads back to the same value and the same text.
    void toIso8601_thenParse_acrossTheWholeRange() {
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QRandomGenerator64 random(20250307);
        int checked = 0;
        for (int i = 0; i < 200000; ++i) {
            // Half spread over the whole range, half near year boundaries where the form changes.
            qint64 value = qint64(random.generate());
            if (i % 2 == 1) {
                static const qint64 kBoundaries[] = {micros(-1, 1, 1), micros(1, 1, 1), micros(1970, 1, 1),
                                                     micros(9999, 12, 31, 23), micros(10000, 1, 1)};
                // Picks a whole second from a span of four days, shifts it back by two and adds a
                // random microsecond part, so the value lies within two days either side of the
                // boundary. The casts to qint64 matter: the products do not fit in 32 bits.
                value = kBoundaries[random.bounded(5)] + qint64(random.bounded(4 * 86400)) * 1000000 -
                        qint64(2) * 86400 * 1000000 + qint64(random.bounded(1000000));
            }
            for (const bool utc : {false, true}) {
                const Timestamp original = Timestamp::fromMicros(value, utc);
                const QString text = original.toIso8601();
                const auto parsed = Timestamp::parseIso8601(text);
                if (!parsed || *parsed != original)
                    QFAIL(qPrintable(u"%1 (%2) did not read back"_s.arg(text).arg(value)));
                ++checked;
            }
        }
        // 200000 values, each as local and as UTC, make 400000 checks, which proves that the loops
        // ran in full.
        QCOMPARE(checked, 400000);
    }

    void millisecondsSinceEpoch_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<qint64>("expectedMillis");

        // Noon at one hour east is 11:00 UTC. The 999 microseconds beyond 250 ms are dropped, not
        // rounded up to 251.
        QTest::newRow("local winter: one hour east")
            << micros(2025, 1, 15, 12, 0, 0, 250, 999) << false << micros(2025, 1, 15, 11, 0, 0, 250) / 1000;
        QTest::newRow("local summer: two hours east")
            << micros(2025, 7, 1, 12, 0) << false << micros(2025, 7, 1, 10, 0) / 1000;
        // 01:30 on 2 July, two hours east of UTC, is 23:30 on 1 July in UTC.
        QTest::newRow("local, late evening crosses back a day")
            << micros(2025, 7, 2, 1, 30) << false << micros(2025, 7, 1, 23, 30) / 1000;
        QTest::newRow("UTC") << micros(2025, 7, 1, 12, 0, 0, 5, 600) << true
                             << micros(2025, 7, 1, 12, 0, 0, 5) / 1000;
        // -1 microsecond is -0.001 ms and goes down to -1. Plain integer division would give 0, a
        // moment after the value.
        QTest::newRow("UTC before the epoch rounds down") << qint64(-1) << true << qint64(-1);
    }

    void millisecondsSinceEpoch() {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        QFETCH(qint64, expectedMillis);
        QCOMPARE(Timestamp::fromMicros(micros, utc).millisecondsSinceEpoch(testZone()), expectedMillis);
    }

    void millisecondsSinceEpoch_skippedLocalHour_staysWithinTheGap() {
        // 02:30 on the morning the clocks go forward never shows on a local clock. Whatever the
        // zone makes of it, an identifier from it must land within an hour of the jump.
        const qint64 jump = micros(2025, 3, 30, 1, 0) / 1000;
        // The clocks jump from 02:00 to 03:00 at 01:00 UTC. Read with the winter offset, 02:30 is
        // 01:30 UTC; with the summer offset it is 00:30 UTC. Both lie half an hour from the jump,
        // so the check allows either.
        const qint64 millis =
            Timestamp::fromMicros(micros(2025, 3, 30, 2, 30), false).millisecondsSinceEpoch(testZone());
        QVERIFY2(std::llabs(millis - jump) <= qint64(3600) * 1000,
                 qPrintable(QString::number(millis - jump)));
    }

    void localDate_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QDate>("expected");

        QTest::newRow("local late evening") << micros(2025, 3, 7, 23, 30) << false << QDate(2025, 3, 7);
        // In winter the zone adds one hour: 23:30 UTC is 00:30 local time on 8 March.
        QTest::newRow("UTC late evening is next day in winter")
            << micros(2025, 3, 7, 23, 30) << true << QDate(2025, 3, 8);
        // In summer two hours are added, so 21:59 UTC is 23:59 on the same day, while 22:00 in the
        // next row is exactly midnight and already 2 July.
        QTest::newRow("UTC before midnight in summer")
            << micros(2025, 7, 1, 21, 59) << true << QDate(2025, 7, 1);
        QTest::newRow("UTC at local midnight in summer")
            << micros(2025, 7, 1, 22, 0) << true << QDate(2025, 7, 2);
        // A local value already carries its own date, so the zone must not shift it.
        QTest::newRow("local year padded") << micros(987, 6, 5, 1, 2) << false << QDate(987, 6, 5);
    }

    void localDate() {
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        QFETCH(QDate, expected);
        QCOMPARE(Timestamp::fromMicros(micros, utc).localDate(testZone()), expected);
    }

    void now_isTheLocalWallClockToTheMicrosecond() {
        // The two clock readings enclose the call to now, so its result must fall between them,
        // ends included.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const Timestamp now = Timestamp::now(testZone());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QVERIFY(!now.isUtc());
        const qint64 millis = now.millisecondsSinceEpoch(testZone());
        QVERIFY(millis >= before && millis <= after);
        const int offsetSeconds = testZone().offsetFromUtc(QDateTime::fromMSecsSinceEpoch(before, Qt::UTC));
        QVERIFY(offsetSeconds == 3600 || offsetSeconds == 7200);
        // For a local value the count is the wall-clock reading, which runs ahead of the real
        // epoch time by the zone's offset: 3600 s in winter, 7200 s in summer. The bounds below
        // are shifted by the same amount.
        const qint64 wallMillis = now.microsSinceEpoch() / 1000;
        QVERIFY(wallMillis >= before + qint64(offsetSeconds) * 1000 &&
                wallMillis <= after + qint64(offsetSeconds) * 1000);

        // A clock that ticks in milliseconds would leave the last three digits at zero every time.
        bool sawMicroseconds = false;
        // A single reading may end in 000 by chance, so up to 20 are tried and the first that does
        // not ends the loop.
        for (int i = 0; i < 20 && !sawMicroseconds; ++i)
            sawMicroseconds = Timestamp::now(testZone()).microsSinceEpoch() % 1000 != 0;
        QVERIFY(sawMicroseconds);
    }

    void machineZone_isWhatQtCallsLocalTime() {
        // The forms without a zone are the program's: the same conversions in this machine's
        // zone, whatever it is.
        const qint64 wallMicros = micros(2025, 7, 1, 12, 0);
        // Qt reads the same noon in the machine's own zone, which gives an expected value without
        // knowing that zone.
        const QDateTime local(QDate(2025, 7, 1), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(Timestamp::fromMicros(wallMicros, false).millisecondsSinceEpoch(),
                 local.toMSecsSinceEpoch());
        const qint64 utcMicros = micros(2025, 3, 7, 23, 30);
        // The UTC direction: Qt moves the same instant to local time, and the two dates must
        // agree.
        QCOMPARE(Timestamp::fromMicros(utcMicros, true).localDate(),
                 QDateTime::fromMSecsSinceEpoch(utcMicros / 1000, Qt::UTC).toLocalTime().date());
        const Timestamp now = Timestamp::now();
        const qint64 nowMillis = QDateTime::currentMSecsSinceEpoch();
        // The Timestamp is taken before the clock is read, so the two differ a little. Five
        // seconds leave room for a slow machine, yet a wrong zone offset would still show.
        QVERIFY(std::llabs(now.millisecondsSinceEpoch() - nowMillis) < 5000);
    }
};

// Builds a QCoreApplication, as no test needs a window, and returns the result of qExec, which is
// nonzero when a test fails, so the caller sees failures in the exit code.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TimestampTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "timestamp_test.moc"
