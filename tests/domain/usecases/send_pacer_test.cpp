// The pace of a sweep against a clock the test moves: never more than the rate allows in any
// 100 ms, the rate itself held, and no burst after the caller was held up.

#include "domain/usecases/send_pacer.h"

#include "support/manual_clock.h"

#include <QTest>

#include <deque>

namespace {

struct Run {
    QList<qint64> sendTimes; // microseconds
    qint64 elapsedMicros = 0;
};

// Asks the pacer every `stepMicros` for `durationMicros`, sending all it allows, with the caller
// held up for `stallMicros` once at a third of the run.
Run drive(int rate, qint64 stepMicros, qint64 durationMicros, qint64 stallMicros) {
    auto clock = std::make_shared<ManualClock>();
    SendPacer pacer(rate, clock);
    Run run;
    const qint64 start = clock->steady;
    bool stalled = false;
    while (clock->steady - start < durationMicros) {
        for (int ready = pacer.ready(); ready > 0; --ready) {
            pacer.sent();
            run.sendTimes.append(clock->steady - start);
        }
        if (!stalled && clock->steady - start >= durationMicros / 3 && stallMicros > 0) {
            clock->steady += stallMicros;
            stalled = true;
        }
        // Never later than the pacer says, as the sweep's loop waits.
        const qint64 wait = pacer.microsUntilReady();
        clock->steady += wait > 0 ? std::min(wait, stepMicros) : stepMicros;
    }
    run.elapsedMicros = clock->steady - start;
    return run;
}

// The most sends in any 100 ms window (half-open) of the run.
qsizetype busiestWindow(const QList<qint64>& times) {
    qsizetype most = 0;
    qsizetype first = 0;
    for (qsizetype last = 0; last < times.size(); ++last) {
        while (times.at(last) - times.at(first) >= SendPacer::kWindowMicros)
            ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

} // namespace

class SendPacerTest : public QObject {
    Q_OBJECT

private slots:
    void heldAtTheRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("stepMicros");
        QTest::addColumn<qint64>("stallMicros");
        // The event loop's timers come every millisecond or so, now and then much later.
        QTest::newRow("slowest, 1 ms turns") << 50 << qint64(1000) << qint64(0);
        QTest::newRow("default, 1 ms turns") << 1000 << qint64(1000) << qint64(0);
        QTest::newRow("default, 7 ms turns") << 1000 << qint64(7000) << qint64(0);
        QTest::newRow("default, 0.1 ms turns") << 1000 << qint64(100) << qint64(0);
        QTest::newRow("fastest, 1 ms turns") << 10000 << qint64(1000) << qint64(0);
        QTest::newRow("fastest, 16 ms turns") << 10000 << qint64(16000) << qint64(0);
        QTest::newRow("default, held up 500 ms") << 1000 << qint64(1000) << qint64(500'000);
        QTest::newRow("fastest, held up 250 ms") << 10000 << qint64(1000) << qint64(250'000);
        QTest::newRow("slowest, held up 2 s") << 50 << qint64(1000) << qint64(2'000'000);
    }

    void heldAtTheRate() {
        QFETCH(int, rate);
        QFETCH(qint64, stepMicros);
        QFETCH(qint64, stallMicros);
        constexpr qint64 kDuration = 3'000'000;
        const Run run = drive(rate, stepMicros, kDuration, stallMicros);
        // Never more than a tenth of the rate in any 100 ms, after a stall too.
        QCOMPARE_LE(busiestWindow(run.sendTimes), qsizetype(rate / 10));
        // And the rate itself is kept: the time lost to a stall aside, at least 95 % of it.
        const double expected = double(rate) * double(run.elapsedMicros - stallMicros) / 1e6;
        QVERIFY2(double(run.sendTimes.size()) >= 0.95 * expected,
                 qPrintable(QStringLiteral("%1 sent, %2 expected").arg(run.sendTimes.size()).arg(expected)));
    }

    void rateHeldWithinItsBounds_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("held");
        QTest::newRow("below") << 1 << SendPacer::kMinRate;
        QTest::newRow("zero") << 0 << SendPacer::kMinRate;
        QTest::newRow("above") << 1'000'000 << SendPacer::kMaxRate;
        QTest::newRow("within") << 2500 << 2500;
    }

    void rateHeldWithinItsBounds() {
        QFETCH(int, asked);
        QFETCH(int, held);
        const SendPacer pacer(asked, std::make_shared<ManualClock>());
        QCOMPARE(pacer.rate(), held);
    }

    // The first request goes at once; the next waits its turn, and the pacer says how long.
    void firstAtOnce_thenItsTurn() {
        auto clock = std::make_shared<ManualClock>();
        SendPacer pacer(1000, clock);
        QCOMPARE(pacer.ready(), 1);
        pacer.sent();
        QCOMPARE(pacer.ready(), 0);
        QCOMPARE(pacer.microsUntilReady(), qint64(1000));
        clock->steady += 1000;
        QCOMPARE(pacer.ready(), 1);
    }
};

QTEST_MAIN(SendPacerTest)
#include "send_pacer_test.moc"
