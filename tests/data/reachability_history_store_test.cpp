// The history on disk: what a pass writes is read back by the next run, minutes older than two
// days are kept as quarter hours, old rows go at their limits and past the file's size limit, a
// damaged file is set aside for a new one, and a forgotten device leaves nothing.

#include "data/datasources/reachability_history_store.h"

#include "support/await.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kDay = ReachabilityHistoryStore::kDayMs;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kQuarter = 15 * kMinute;

ReachabilityRecord result(const QString& id, qint64 atMs, bool online, qint64 micros = 4000) {
    return {id, {.atMs = atMs, .online = online, .connectMicros = online ? micros : -1}};
}

// Days of tests `stepMs` apart for each device, handed over an hour at a time; the connect times
// go 1, 2, 3 ms round, so that with five minutes between tests every quarter hour has the fastest
// 1 ms, the slowest 3 ms and 2 ms on average. The time of the last test.
qint64 recordDays(ReachabilityHistoryStore& store, const QStringList& ids, qint64 fromMs, qint64 days,
                  qint64 stepMs) {
    qint64 at = fromMs;
    const qint64 tests = days * kDay / stepMs;
    for (qint64 k = 0; k < tests;) {
        QList<ReachabilityRecord> hour;
        for (; k < tests && hour.size() < kHour / stepMs * ids.size(); ++k, at += stepMs) {
            for (const QString& id : ids)
                hour.append(result(id, at, true, 1000 + (k % 3) * 1000));
        }
        store.record(hour);
    }
    store.waitForWrites();
    return at - stepMs;
}

qint64 usedBytes(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    qint64 used = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT (SELECT page_count FROM pragma_page_count) - (SELECT freelist_count "
                           "FROM pragma_freelist_count), (SELECT page_size FROM pragma_page_size)",
                           -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        used = sqlite3_column_int64(statement, 0) * sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return used;
}

QString describe(const QList<StateSpan>& spans, qint64 originMs) {
    QStringList parts;
    for (const StateSpan& span : spans) {
        const char* name = span.state == WatchState::Online    ? "online"
                           : span.state == WatchState::Offline ? "offline"
                                                               : "unwatched";
        parts.append(u"%1 %2..%3"_s.arg(QString::fromLatin1(name))
                         .arg((span.fromMs - originMs) / kSecond)
                         .arg((span.toMs - originMs) / kSecond));
    }
    return parts.join(u", ");
}

} // namespace

class ReachabilityHistoryStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _folder;
    std::shared_ptr<ManualClock> _clock;
    QString _path;

    std::unique_ptr<ReachabilityHistoryStore> open() {
        return std::make_unique<ReachabilityHistoryStore>(_path);
    }
    static ReachabilityTimeline read(ReachabilityHistoryStore& store, const QString& id, qint64 from,
                                     qint64 to) {
        return awaitValue(store.timeline(id, from, to));
    }

private slots:
    void init() {
        _clock = std::make_shared<ManualClock>();
        // A file of its own for every test and every row of a table.
        _path = _folder.filePath(u"history-%1-%2.sqlite3"_s.arg(
            QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag())
                                                                   .replace(u' ', u'_')
                                                                   .replace(u'\'', u'_')
                                                                   .replace(u',', u'_')));
    }

    void record_passesReadBackAfterRestart_statesAndMinutes() {
        const qint64 t0 = _clock->wallMs; // 9 s into its minute
        {
            auto store = open();
            store->record({result(u"a"_s, t0, true, 5000), result(u"b"_s, t0, false)});
            store->record({result(u"a"_s, t0 + 10 * kSecond, true, 7000)});
            store->record({result(u"a"_s, t0 + 20 * kSecond, false)});
            store->record({result(u"a"_s, t0 + 30 * kSecond, false)});
            store->record({result(u"a"_s, t0 + 40 * kSecond, true, 3000)});
            // A silence of ten minutes is time nobody watched.
            store->record({result(u"a"_s, t0 + 10 * kMinute, true, 6000)});
        }
        auto store = open();
        const ReachabilityTimeline a = read(*store, u"a"_s, t0 - kMinute, t0 + 12 * kMinute);
        QCOMPARE(describe(a.spans(), t0), u"unwatched -60..0, online 0..20, offline 20..40, online 40..75, "
                                          "unwatched 75..600, online 600..635, unwatched 635..720"_s);
        QCOMPARE(a.outageCount(), 1);
        QCOMPARE(a.longestOutageMs(), 20 * kSecond);
        QCOMPARE(a.watchedMs(), 20 * kSecond + 20 * kSecond + 35 * kSecond + 35 * kSecond);
        QCOMPARE(a.minutes().size(), 2);
        const LatencyMinute first = a.minutes().at(0);
        QCOMPARE(first.minuteMs, t0 - 9 * kSecond);
        QCOMPARE(first.tests, 5);
        QCOMPARE(first.failures, 2);
        QCOMPARE(first.minMicros, 3000);
        QCOMPARE(first.maxMicros, 7000);
        QCOMPARE(first.avgMicros(), 5000);
        QCOMPARE(a.minutes().at(1).tests, 1);

        const ReachabilityTimeline b = read(*store, u"b"_s, t0, t0 + kMinute);
        QCOMPARE(describe(b.spans(), t0), u"offline 0..35, unwatched 35..60"_s);
        QCOMPARE(b.minutes().at(0).minMicros, -1);
        QCOMPARE(b.availability().value_or(-1.0), 0.0);

        // The next run goes on from where the last one stopped.
        store->record({result(u"b"_s, t0 + 30 * kSecond, true)});
        QCOMPARE(describe(read(*store, u"b"_s, t0, t0 + kMinute).spans(), t0),
                 u"offline 0..30, online 30..60"_s);
        QVERIFY(!read(*store, u"nobody"_s, t0, t0 + kMinute).availability());
    }

    void record_oldRows_prunedAtTheirLimits() {
        const qint64 t0 = _clock->wallMs;
        auto store = open();
        store->record({result(u"a"_s, t0, true), result(u"quiet"_s, t0, true)});
        store->record({result(u"a"_s, t0 + 20 * kSecond, false)});
        // A week and a bit later: the minutes of the first day are gone, the changes stay.
        _clock->advanceMs(7 * kDay + qint64(2) * 3600 * kSecond);
        store->record({result(u"a"_s, _clock->wallMs, true)});
        ReachabilityTimeline old = read(*store, u"a"_s, t0, t0 + kMinute);
        QVERIFY(old.minutes().isEmpty());
        QCOMPARE(describe(old.spans(), t0), u"online 0..20, offline 20..55, unwatched 55..60"_s);
        QCOMPARE(read(*store, u"a"_s, _clock->wallMs - kMinute, _clock->wallMs + kMinute).minutes().size(),
                 1);

        // Past ninety days the changes go too, except the last one of each device: the state a
        // device that never changed since is still in.
        _clock->advanceMs(90 * kDay);
        store->record({result(u"a"_s, _clock->wallMs, true)});
        old = read(*store, u"a"_s, t0, t0 + kMinute);
        QCOMPARE(describe(old.spans(), t0), u"unwatched 0..60"_s);
        const ReachabilityTimeline quiet = read(*store, u"quiet"_s, t0, t0 + kMinute);
        QCOMPARE(describe(quiet.spans(), t0), u"online 0..35, unwatched 35..60"_s);
        QVERIFY(quiet.minutes().isEmpty());
    }

    void record_minutesOlderThanTwoDays_readBackAsQuarterHours() {
        const qint64 q0 = _clock->wallMs / kQuarter * kQuarter;
        qint64 last = 0;
        {
            auto store = open();
            last = recordDays(*store, {u"a"_s}, q0, 3, 5 * kMinute);
        }
        auto store = open();
        const ReachabilityTimeline week = read(*store, u"a"_s, last - 7 * kDay, last + kMinute);
        int tests = 0;
        int quarters = 0;
        int minutes = 0;
        for (const LatencyMinute& entry : week.minutes()) {
            tests += entry.tests;
            if (entry.minuteMs < last - 2 * kDay - 2 * kHour) {
                // Three tests in each quarter hour, their figures kept whole.
                QCOMPARE(entry.minuteMs % kQuarter, 0);
                QCOMPARE(entry.tests, 3);
                QCOMPARE(entry.minMicros, 1000);
                QCOMPARE(entry.maxMicros, 3000);
                QCOMPARE(entry.avgMicros(), 2000);
                ++quarters;
            } else if (entry.minuteMs > last - 2 * kDay) {
                QCOMPARE(entry.tests, 1);
                ++minutes;
            }
        }
        QCOMPARE(tests, 3 * 24 * 12);
        QVERIFY(quarters >= 20 * 4);
        QCOMPARE(minutes, 2 * 24 * 12);
        // The charts read both alike: two-hour intervals over the old part hold 24 tests each.
        const ReachabilityTimeline old = week.slice(q0, q0 + 6 * kHour);
        for (const ReachabilityTimeline::Interval& interval : old.intervals(2 * kHour)) {
            QCOMPARE(interval.tests, 24);
            QCOMPARE(interval.avgMicros, 2000);
        }
        QCOMPARE(week.slice(q0, last).availability().value_or(0.0), 1.0);
    }

    void record_pastTheSizeLimit_oldestFiguresGoFirst() {
        constexpr qint64 kLimit = qint64(64) * 1024;
        const qint64 q0 = _clock->wallMs / kQuarter * kQuarter;
        QStringList ids;
        for (int i = 0; i < 20; ++i)
            ids.append(u"device-%1"_s.arg(i));
        qint64 last = 0;
        {
            ReachabilityHistoryStore store(_path, kLimit);
            last = recordDays(store, ids, q0, 4, 30 * kSecond);
            const ReachabilityTimeline week = read(store, ids.first(), last - 7 * kDay, last + kMinute);
            QVERIFY(week.has(HistoryCondition::SizeLimitReached));
            // The first day's figures are gone, the last hour's are there; the states stay.
            QVERIFY(week.slice(q0, q0 + kDay).minutes().isEmpty());
            QCOMPARE(week.slice(last - kHour + kMinute, last + kMinute).minutes().size(), 60);
            QCOMPARE(week.slice(q0, last).availability().value_or(0.0), 1.0);
        }
        QVERIFY2(usedBytes(_path) <= kLimit, qPrintable(QString::number(usedBytes(_path))));
    }

    void open_unreadableFile_setAsideAndNewOneStarted_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << u"garbage"_s;
        QTest::newRow("another program's database") << u"foreign"_s;
        QTest::newRow("a folder in the way") << u"folder"_s;
    }
    void open_unreadableFile_setAsideAndNewOneStarted() {
        QFETCH(QString, kind);
        QByteArray original;
        if (kind == u"garbage"_s) {
            original = QByteArray("SQLite format 3") + QByteArray(4096, '\x5a');
            QFile file(_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        } else if (kind == u"foreign"_s) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(_path).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
            QFile file(_path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            original = file.readAll();
        } else {
            QVERIFY(QDir().mkpath(_path));
        }

        auto store = open();
        QSignalSpy notices(store.get(), &ReachabilityHistoryRepository::noticeRaised);
        const qint64 t0 = _clock->wallMs;
        store->record({result(u"a"_s, t0, true)});
        store->waitForWrites();
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY(notices.at(0).at(1).toString().contains(u"histórico"_s));

        // The watch goes on either way.
        const ReachabilityTimeline a = read(*store, u"a"_s, t0, t0 + kMinute);
        QCOMPARE(describe(a.spans(), t0), u"online 0..35, unwatched 35..60"_s);

        const QStringList aside =
            QDir(_folder.path()).entryList({QFileInfo(_path).fileName() + u".unreadable-*"_s}, QDir::Files);
        if (kind == u"folder"_s) {
            // Nothing of ours to rename: the run keeps its history in memory and says so.
            QVERIFY(aside.isEmpty());
            QVERIFY(notices.at(0).at(1).toString().contains(u"memória"_s));
            return;
        }
        QCOMPARE(aside.size(), 1);
        QVERIFY(notices.at(0).at(1).toString().contains(aside.at(0)));
        QFile kept(_folder.filePath(aside.at(0)));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);
        store.reset();
        // The new file is a history of ours, read back by the next run without a word.
        auto again = open();
        QSignalSpy quiet(again.get(), &ReachabilityHistoryRepository::noticeRaised);
        QCOMPARE(describe(read(*again, u"a"_s, t0, t0 + kMinute).spans(), t0),
                 u"online 0..35, unwatched 35..60"_s);
        QCoreApplication::processEvents();
        QCOMPARE(quiet.size(), 0);
    }

    void forget_removesEverythingOfThatDeviceOnly() {
        const qint64 t0 = _clock->wallMs;
        {
            auto store = open();
            store->record({result(u"gone"_s, t0, true), result(u"kept"_s, t0, true)});
            store->record(
                {result(u"gone"_s, t0 + 10 * kSecond, false), result(u"kept"_s, t0 + 10 * kSecond, true)});
            store->forget({u"gone"_s, u"never saved"_s});
        }
        auto store = open();
        const ReachabilityTimeline gone = read(*store, u"gone"_s, t0, t0 + kMinute);
        QCOMPARE(describe(gone.spans(), t0), u"unwatched 0..60"_s);
        QVERIFY(gone.minutes().isEmpty());
        QCOMPARE(read(*store, u"kept"_s, t0, t0 + kMinute).minutes().at(0).tests, 2);
        // A device saved again later starts afresh.
        store->record({result(u"gone"_s, t0 + 20 * kSecond, true)});
        QCOMPARE(read(*store, u"gone"_s, t0, t0 + kMinute).minutes().at(0).tests, 1);
    }

    void ids_withQuotesAndSql_keptAsText() {
        // Ids reach SQL as bound values only: one that looks like SQL is just a name.
        const QString hostile = u"x'); DROP TABLE minutes; --"_s;
        const qint64 t0 = _clock->wallMs;
        auto store = open();
        store->record({result(hostile, t0, true), result(u"other"_s, t0, true)});
        QCOMPARE(read(*store, hostile, t0, t0 + kMinute).minutes().size(), 1);
        QCOMPARE(read(*store, u"other"_s, t0, t0 + kMinute).minutes().size(), 1);
    }
};

QTEST_GUILESS_MAIN(ReachabilityHistoryStoreTest)
#include "reachability_history_store_test.moc"
