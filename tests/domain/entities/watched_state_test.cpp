// The state changes a device's results leave in its history: one when the state turns, none
// while it holds, and a stretch "not watched" after a silence longer than a watch.

#include "domain/entities/watched_state.h"

#include <QTest>

namespace {

constexpr qint64 kGap = ReachabilityTimeline::kWatchGapMs;
constexpr qint64 kPass = 10'000;

struct Result {
    qint64 atMs;
    bool online;
};

} // namespace

Q_DECLARE_METATYPE(QList<Result>)
Q_DECLARE_METATYPE(QList<StateChange>)

class WatchedStateTest : public QObject {
    Q_OBJECT

private slots:
    void follow_data() {
        QTest::addColumn<QList<Result>>("results");
        QTest::addColumn<QList<StateChange>>("changes");
        QTest::addColumn<qint64>("since");

        QTest::newRow("first result")
            << QList<Result>{{1000, true}} << QList<StateChange>{{1000, WatchState::Online}} << qint64(1000);
        QTest::newRow("state held across passes")
            << QList<Result>{{0, true}, {kPass, true}, {2 * kPass, true}}
            << QList<StateChange>{{0, WatchState::Online}} << qint64(0);
        QTest::newRow("turns offline")
            << QList<Result>{{0, true}, {kPass, false}}
            << QList<StateChange>{{0, WatchState::Online}, {kPass, WatchState::Offline}} << qint64(kPass);
        // Exactly a watch of silence still counts as watched.
        QTest::newRow("silence of one watch") << QList<Result>{{0, false}, {kGap, false}}
                                              << QList<StateChange>{{0, WatchState::Offline}} << qint64(0);
        QTest::newRow("longer silence, same state") << QList<Result>{{0, true}, {kGap + 1, true}}
                                                    << QList<StateChange>{{0, WatchState::Online},
                                                                          {kGap, WatchState::Unwatched},
                                                                          {kGap + 1, WatchState::Online}}
                                                    << qint64(kGap + 1);
        QTest::newRow("longer silence, then offline")
            << QList<Result>{{0, true}, {kPass, true}, {kPass + 5 * kGap, false}}
            << QList<StateChange>{{0, WatchState::Online},
                                  {kPass + kGap, WatchState::Unwatched},
                                  {kPass + 5 * kGap, WatchState::Offline}}
            << qint64(kPass + 5 * kGap);
        // A late result of an earlier moment moves the last test no further back.
        QTest::newRow("late result") << QList<Result>{{kPass, true}, {kPass / 2, true}, {kPass + kGap, true}}
                                     << QList<StateChange>{{kPass, WatchState::Online}} << qint64(kPass);
    }
    void follow() {
        QFETCH(QList<Result>, results);
        QFETCH(QList<StateChange>, changes);
        QFETCH(qint64, since);
        WatchedState watched;
        QList<StateChange> seen;
        for (const Result& result : results)
            seen.append(watched.follow(result.atMs, result.online));
        QCOMPARE(seen, changes);
        QCOMPARE(watched.stateSinceMs, since);
        QCOMPARE(watched.lastState, int(changes.last().state));
    }

    // A state the file told, with no moment of this run, gets one once it turns.
    void stateFromTheFile_turnsWithItsMoment() {
        WatchedState watched{.lastTestMs = 0, .lastState = int(WatchState::Online), .stateSinceMs = -1};
        QCOMPARE(watched.follow(kPass, true), QList<StateChange>{});
        QCOMPARE(watched.stateSinceMs, qint64(-1));
        QCOMPARE(watched.follow(2 * kPass, false), (QList<StateChange>{{2 * kPass, WatchState::Offline}}));
        QCOMPARE(watched.stateSinceMs, 2 * kPass);
    }
};

QTEST_APPLESS_MAIN(WatchedStateTest)
#include "watched_state_test.moc"
