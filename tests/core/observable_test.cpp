/*
 * Pins down who is told of a change, when, and with what details. Observable values, lists, sets
 * and maps call their observers inside the call that makes the change, so those tests compare
 * results straight away. Streams only queue an event for a later turn of the event loop, so their
 * tests wait with QTRY_COMPARE or qWait. In both cases the returned subscription has to be kept in
 * a variable, since dropping it ends the notifications.
 */
#include "core/observable.h"

#include "core/stream.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using Kind = ListChange::Kind;

bool sameChange(const ListChange& a, const ListChange& b) {
    return a.kind == b.kind && a.index == b.index && a.count == b.count;
}
} // namespace

class ObservableTest : public QObject {
    Q_OBJECT

private slots:
    void value_setToSameValue_notifiesNobody() {
        Observable<int> tab(0);
        QList<int> seen;
        auto subscription = tab.observe([&](const int& value) { seen.append(value); });
        tab.set(1);
        tab.set(1);
        tab.set(0);
        // From 0, the calls set 1, 1 and 0 give two notices: the repeated 1 is silent, and so is
        // the starting value when the observer is added.
        QCOMPARE(seen, (QList<int>{1, 0}));
        subscription.cancel();
        tab.set(1);
        QCOMPARE(seen.size(), 2);
    }

    void subscription_droppedHandle_stopsNotifications() {
        Observable<bool> flag;
        int calls = 0;
        {
            auto subscription = flag.observe([&](const bool&) { ++calls; });
            flag.set(true);
        }
        // A real change, from true to false, so only the dropped handle explains why the count
        // stays at 1.
        flag.set(false);
        QCOMPARE(calls, 1);
    }

    void signal_observerCancelsAnotherWhileNotified_cancelledOneIsSkipped() {
        Observable<int> value;
        // Declared before the first observer so that its lambda can capture it, and filled in only
        // afterwards. The test relies on observers being called in the order they were added.
        Subscription second;
        int firstCalls = 0;
        int secondCalls = 0;
        auto first = value.observe([&](const int&) {
            ++firstCalls;
            second.cancel();
        });
        second = value.observe([&](const int&) { ++secondCalls; });
        value.set(5);
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 0);
    }

    void list_everyChange_isReportedWithItsPlace() {
        ObservableList<QString> list;
        QList<ListChange> changes;
        auto subscription = list.observe([&](const ListChange& change) { changes.append(change); });

        list.append(u"a"_s);
        list.append(QList<QString>{u"b"_s, u"c"_s});
        list.replace(1, u"B"_s);
        list.removeAt(0);
        list.clear();

        // The list goes through a; a, b, c; a, B, c; B, c; and empty. Appending two items is one
        // change with count 2, placed at index 1 where the first of them landed. A clear is a
        // Reset with no place or count.
        const QList<ListChange> expected = {
            {Kind::Append, 0, 1}, {Kind::Append, 1, 2}, {Kind::Replace, 1, 1},
            {Kind::Remove, 0, 1}, {Kind::Reset, 0, 0},
        };
        // Compared first, so the loop below cannot index past the end of changes.
        QCOMPARE(changes.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(sameChange(changes[i], expected[i]), qPrintable(u"change %1"_s.arg(i)));
        QVERIFY(list.isEmpty());
    }

    void list_observerReadsList_seesChangeAlreadyMade() {
        ObservableList<int> list;
        QList<int> sizes;
        auto subscription = list.observe([&](const ListChange&) { sizes.append(list.size()); });
        list.append(1);
        list.append(2);
        list.reset({7, 8, 9});
        // Sizes read inside the observer: the new item is already counted, and a reset to three
        // items is one notice, not three.
        QCOMPARE(sizes, (QList<int>{1, 2, 3}));
        QCOMPARE(list.items(), (QList<int>{7, 8, 9}));
    }

    void set_keepsInsertionOrder_andReportsOnlyRealChanges() {
        ObservableSet<QString> set;
        int notices = 0;
        auto subscription = set.observe([&](const QList<QString>&) { ++notices; });
        QVERIFY(set.add(u"PDUs"_s));
        QVERIFY(set.add(u"Inversores"_s));
        QVERIFY(!set.add(u"PDUs"_s));
        QVERIFY(!set.remove(u"Sensores"_s));
        QCOMPARE(set.items(), (QList<QString>{u"PDUs"_s, u"Inversores"_s}));
        // Only the two accepted additions count; the duplicate and the removal of an absent item
        // return false and stay silent.
        QCOMPARE(notices, 2);
        set.clear();
        set.clear(); // a clear is always announced, so a filter view redraws on request
        QCOMPARE(notices, 4);
    }

    void map_sameValue_notifiesNobody() {
        ObservableMap<QString, bool> online;
        QList<QList<QString>> notices;
        auto subscription = online.observe([&](const QList<QString>& keys) { notices.append(keys); });
        online.insert(u"1"_s, true);
        online.insert(u"1"_s, true);
        online.insert(u"1"_s, false);
        QVERIFY(online.remove(u"1"_s));
        QVERIFY(!online.remove(u"1"_s));
        online.clear();
        // The notices come from the first insert, the change to false and the first remove.
        // Clearing the map when it is already empty is silent, unlike clearing a set.
        QCOMPARE(notices.size(), 3);
        QCOMPARE(notices.front(), QList<QString>{u"1"_s});
    }

    void stream_add_deliversLaterInOrderToEveryListener() {
        StreamController<int> source;
        QList<int> first;
        QList<int> second;
        auto a = source.stream().listen([&](const int& v) { first.append(v); });
        auto b = source.stream().listen([&](const int& v) { second.append(v); });
        for (int i = 0; i < 5; ++i)
            source.add(i);
        QVERIFY(first.isEmpty()); // never inside the code that added the event
        QTRY_COMPARE(first, (QList<int>{0, 1, 2, 3, 4}));
        // Compared without waiting: once the first listener has every event, the second must have
        // them too.
        QCOMPARE(second, first);
    }

    void stream_lateListenerOrNoListener_missesEarlierEvents() {
        StreamController<int> source;
        source.add(1); // nobody listens: dropped
        QList<int> early;
        auto a = source.stream().listen([&](const int& v) { early.append(v); });
        source.add(2);
        QList<int> late;
        auto b = source.stream().listen([&](const int& v) { late.append(v); });
        source.add(3);
        QTRY_COMPARE(early, (QList<int>{2, 3}));
        // The second listener subscribed before event 2 was delivered, yet does not get it: what
        // counts is who was listening when the event was added.
        QCOMPARE(late, QList<int>{3});
    }

    void stream_cancelledBeforeDelivery_receivesNothing() {
        StreamController<int> source;
        int received = 0;
        auto subscription = source.stream().listen([&](const int&) { ++received; });
        source.add(1);
        subscription.cancel();
        // There is no result to wait for, so the event loop simply gets time to deliver the event
        // if it wrongly would.
        QTest::qWait(20);
        QCOMPARE(received, 0);
    }

    void stream_eventAddedWhileDelivering_comesOnALaterTurn() {
        StreamController<int> source;
        QList<int> seen;
        // The listener adds to the stream that is calling it. Event 2 must be neither lost nor
        // delivered ahead of event 1.
        auto subscription = source.stream().listen([&](const int& v) {
            seen.append(v);
            if (v == 1)
                source.add(2);
        });
        source.add(1);
        QTRY_COMPARE(seen, (QList<int>{1, 2}));
    }

    // A long burst is handed over a few hundred at a time, so other work runs in between.
    void stream_longBurst_deliveredInOrderOverSeveralTurns() {
        StreamController<int> source;
        QList<int> seen;
        auto subscription = source.stream().listen([&](const int& v) { seen.append(v); });
        // Two full turns and 100 events more, so delivery needs at least three turns.
        const int burst = int(StreamController<int>::kEventsPerTurn) * 2 + 100;
        for (int i = 0; i < burst; ++i)
            source.add(i);
        // No list has this size, so it shows whether the other work ran at all.
        qsizetype seenByOtherWork = -1;
        // Queued after the burst, so it runs behind the first batch but ahead of the second. It
        // must therefore see exactly kEventsPerTurn events; more would mean that a long burst
        // holds up other work.
        QMetaObject::invokeMethod(
            this, [&] { seenByOtherWork = seen.size(); }, Qt::QueuedConnection);
        QTRY_COMPARE(seen.size(), burst);
        QCOMPARE(seenByOtherWork, qsizetype(StreamController<int>::kEventsPerTurn));
        for (int i = 0; i < burst; ++i)
            QCOMPARE(seen[i], i);
    }

    void stream_destroyedWithEventsPending_deliversNothing() {
        // Declared outside the block because it must outlive the stream: a late delivery would
        // still write to it.
        int received = 0;
        {
            StreamController<int> source;
            auto subscription = source.stream().listen([&](const int&) { ++received; });
            source.add(1);
        }
        QTest::qWait(20);
        QCOMPARE(received, 0);
    }
};

QTEST_GUILESS_MAIN(ObservableTest)
#include "observable_test.moc"
