// The history file across versions of the program: a file of an older version is migrated and
// used, one of a newer version is read and left byte for byte as it was.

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

// Opens the file through SQLite itself, past the store, so a test can plant or inspect rows the
// store did not write. On success the caller owns the handle and must close it. Like any plain
// sqlite3_open, it creates a missing file.
sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // sqlite3_open can hand back a handle even when it fails, and that one has to be closed
        // too.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Gives the first column of the first row, or -1 when the statement does not compile or yields no
// row. A failed query therefore cannot pass for the count of 0 a test expects.
qint64 integer(const QString& path, const char* sql) {
    sqlite3* db = openRaw(path);
    sqlite3_stmt* statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The first layout, as the first version wrote it: device "a" online from minute 0 with two
// minutes of figures, device "b" offline.
bool writeVersionOne(const QString& path, qint64 minute0) {
    sqlite3* db = openRaw(path);
    // Each arg() fills the lowest marker left, in all its places, so the order of the calls
    // matters. %1 is the last test, 119 s after minute 0; %2 is the start of minute 0 in
    // milliseconds; %3 and %4 are minute numbers, not milliseconds.
    const QByteArray rows =
        u"CREATE TABLE devices(key INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, last_test_ms INTEGER, "
        "last_state INTEGER);"
        "CREATE TABLE state_changes(device INTEGER NOT NULL, at_ms INTEGER NOT NULL, state INTEGER NOT NULL, "
        "PRIMARY KEY(device, at_ms)) WITHOUT ROWID;"
        "CREATE TABLE minutes(device INTEGER NOT NULL, minute INTEGER NOT NULL, tests INTEGER NOT NULL, "
        "failures INTEGER NOT NULL, min_us INTEGER, sum_us INTEGER NOT NULL, max_us INTEGER, "
        "PRIMARY KEY(device, minute)) WITHOUT ROWID;"
        "INSERT INTO devices VALUES(1, 'a', %1, 1), (2, 'b', %1, 0);"
        "INSERT INTO state_changes VALUES(1, %2, 1), (2, %2, 0);"
        "INSERT INTO minutes VALUES(1, %3, 6, 1, 3000, 20000, 5000), (1, %4, 6, 0, 4000, 30000, 6000), "
        "(2, %3, 6, 6, NULL, 0, NULL);"
        "PRAGMA application_id = 1514754625; PRAGMA user_version = 1;"_s
            .arg(minute0 * kMinute + 2 * kMinute - kSecond)
            .arg(minute0 * kMinute)
            .arg(minute0)
            .arg(minute0 + 1)
            .toUtf8();
    // sqlite3_exec runs the statements in turn and stops at the first error, so true means the
    // whole layout and its version number were written.
    const bool written = db && run(db, rows.constData());
    sqlite3_close(db);
    return written;
}

// An unopenable file also gives an empty array, so a caller comparing two readings must first
// check that one is not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class HistorySchemaTest : public QObject {
    Q_OBJECT

private slots:
    // The old file has to exist before the store opens it. Figures are checked through the store
    // first, then the tables directly once the store is closed.
    void versionOne_migratedInPlace_readAndWrittenOn() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite3"_s);
        const auto clock = std::make_shared<ManualClock>();
        // Whole division drops the seconds, so t0 falls exactly on a minute and matches the minute
        // numbers planted in the file.
        const qint64 minute0 = clock->wallMs / kMinute;
        const qint64 t0 = minute0 * kMinute;
        QVERIFY(writeVersionOne(path, minute0));
        {
            ReachabilityHistoryStore store(path);
            QSignalSpy notices(&store, &ReachabilityHistoryRepository::noticeRaised);
            const ReachabilityTimeline a = awaitValue(store.timeline(u"a"_s, t0, t0 + 2 * kMinute));
            QCOMPARE(a.minutes().size(), 2);
            QCOMPARE(a.minutes().at(0), (LatencyMinute{.minuteMs = t0,
                                                       .tests = 6,
                                                       .failures = 1,
                                                       .minMicros = 3000,
                                                       .sumMicros = 20000,
                                                       .maxMicros = 5000}));
            // 30000 microseconds over 6 tests, none failed, is 5000.
            QCOMPARE(a.minutes().at(1).avgMicros(), 5000);
            // One change at minute 0 and a last test at 119 s cover the whole two-minute range, so
            // no unwatched span may appear at its end.
            QCOMPARE(a.spans().size(), 1);
            QCOMPARE(a.spans().at(0).state, WatchState::Online);
            const ReachabilityTimeline b = awaitValue(store.timeline(u"b"_s, t0, t0 + kMinute));
            QCOMPARE(b.minutes().at(0).failures, 6);
            // All six tests failed, so the stored minimum is NULL; it must read as -1, not as a
            // latency of 0.
            QCOMPARE(b.minutes().at(0).minMicros, -1);
            QCOMPARE(b.spans().at(0).state, WatchState::Offline);
            // Used as a file of today's: the next pass goes on from it.
            store.record({{u"a"_s, {.atMs = t0 + 2 * kMinute, .online = true, .connectMicros = 7000}}});
            // The new result falls at 120 s, the start of a third minute, so the two migrated
            // minutes and the new one make 3.
            QCOMPARE(awaitValue(store.timeline(u"a"_s, t0, t0 + 3 * kMinute)).minutes().size(), 3);
            // Delivers whatever is queued for this thread; without it a waiting notice would be
            // missed and the count of 0 would prove nothing.
            QCoreApplication::processEvents();
            QCOMPARE(notices.size(), 0);
        }
        // Read after the store's scope has ended, so the file is seen as the store leaves it:
        // renumbered, and without the old minutes table.
        QCOMPARE(integer(path, "PRAGMA user_version"), 2);
        QCOMPARE(integer(path, "SELECT count(*) FROM sqlite_master WHERE name = 'minutes'"), 0);
        QVERIFY(QDir(folder.path()).entryList({u"*.unreadable-*"_s}).isEmpty());
    }

    void newerVersion_readNeverWritten_runKeptInMemory() {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"history.sqlite3"_s);
        const auto clock = std::make_shared<ManualClock>();
        const qint64 t0 = clock->wallMs / kMinute * kMinute;
        // Today's layout with something a newer version added, and its number.
        {
            // The inner scope matters: closing the store must leave this result in the file, since
            // a later check counts it.
            ReachabilityHistoryStore store(path);
            store.record({{u"a"_s, {.atMs = t0, .online = true, .connectMicros = 4000}}});
        }
        sqlite3* db = openRaw(path);
        // Leaving write-ahead logging puts everything into the main file, so comparing its bytes
        // covers all the data and no side file remains. Version 3 is one above the 2 that a
        // migrated file gets.
        QVERIFY(run(db, "PRAGMA journal_mode = DELETE; CREATE TABLE later_things(x INTEGER); "
                        "PRAGMA user_version = 3;"));
        sqlite3_close(db);
        const QByteArray before = contents(path);
        QVERIFY(!before.isEmpty());

        {
            ReachabilityHistoryStore store(path);
            QSignalSpy notices(&store, &ReachabilityHistoryRepository::noticeRaised);
            store.record({{u"a"_s, {.atMs = t0 + 10 * kSecond, .online = true, .connectMicros = 5000}}});
            store.record({{u"b"_s, {.atMs = t0 + 10 * kSecond, .online = false}}});
            store.waitForWrites();
            // Waits in the event loop for the notice. Two passes were recorded, yet it may be
            // raised just once.
            QTRY_COMPARE(notices.size(), 1);
            QVERIFY(notices.at(0).at(1).toString().contains(u"versão mais nova"_s));
            // What it holds is read, and the run's results with it.
            const ReachabilityTimeline a = awaitValue(store.timeline(u"a"_s, t0, t0 + kMinute));
            // One test comes from the file at t0 and one from memory at 10 s; they share a minute
            // and must be added together.
            QCOMPARE(a.minutes().at(0).tests, 2);
            QVERIFY(a.has(HistoryCondition::NewerVersion));
            QCOMPARE(awaitValue(store.timeline(u"b"_s, t0, t0 + kMinute)).minutes().at(0).failures, 1);
        }
        // Compared after the store is gone, so a write made while closing would be caught as well.
        QCOMPARE(contents(path), before);
        // No log, journal or renamed copy may be left beside the file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"history.sqlite3"_s});
    }
};

QTEST_GUILESS_MAIN(HistorySchemaTest)
#include "history_schema_test.moc"
