#include "core/coalesced_call.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

class CoalescedCallTest : public QObject {
    Q_OBJECT

private slots:
    // Requests made in one turn of the event loop run the function once, on the next turn.
    void request_manyInOneTurn_runsOnceOnTheNextTurn() {
        int runs = 0;
        CoalescedCall call([&runs] { ++runs; });
        for (int i = 0; i < 1000; ++i)
            call.request();
        QCOMPARE(runs, 0);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        call.request();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 2);
    }

    // Requested at every turn for a while, a call with a minimum interval runs at most once per
    // interval, the first time at once; it keeps running while the requests go on, and the last
    // request is never lost.
    void request_atEveryTurnWithAMinimumInterval_runsNoOftenerThanTheInterval() {
        constexpr auto kInterval = 100ms;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> runs;
        CoalescedCall call([&] { runs.append(clock.elapsed()); }, kInterval);
        call.request();
        QCoreApplication::processEvents();
        QCOMPARE(runs.size(), 1); // the first run does not wait

        int requests = 0;
        qint64 lastRequest = 0;
        while (clock.elapsed() < 8 * kInterval.count()) {
            lastRequest = clock.elapsed();
            call.request();
            ++requests;
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(runs.last() >= lastRequest);
        QVERIFY2(requests > 10 * runs.size(), qPrintable(QString::number(requests)));
        QVERIFY2(runs.size() >= 3, qPrintable(QString::number(runs.size())));
        for (qsizetype i = 1; i < runs.size(); ++i)
            QVERIFY2(runs[i] - runs[i - 1] >= kInterval.count() - 1,
                     qPrintable(QString::number(runs[i] - runs[i - 1])));
    }

    // A pending run dies with the call.
    void destroyed_withARunPending_neverRuns() {
        int runs = 0;
        auto call = std::make_unique<CoalescedCall>([&runs] { ++runs; }, 50ms);
        call->request();
        QCoreApplication::processEvents();
        call->request(); // waits for the interval
        call.reset();
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(CoalescedCallTest)
#include "coalesced_call_test.moc"
