#include "data/datasources/history_schema.h"

#include "data/datasources/latency_block.h"
#include "data/datasources/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <optional>
#include <sqlite3.h>

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
// Where SQLite keeps the two numbers in its 100-byte header.
constexpr int kHeaderSize = 100;
constexpr int kUserVersionOffset = 60;
constexpr int kApplicationIdOffset = 68;
constexpr char kMagic[] = "SQLite format 3";

void createTables(sqlite3* db) {
    sqliteExec(db, "CREATE TABLE IF NOT EXISTS devices(key INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
                   "last_test_ms INTEGER, last_state INTEGER)");
    sqliteExec(db,
               "CREATE TABLE IF NOT EXISTS state_changes(device INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
               "state INTEGER NOT NULL, PRIMARY KEY(device, at_ms)) WITHOUT ROWID");
    // Ordered by time first: a pass's rows all go at the end of the table, on a few pages, and
    // the oldest hour or day leaves whole pages free when it goes.
    sqliteExec(db, "CREATE TABLE minute_blocks(hour INTEGER NOT NULL, device INTEGER NOT NULL, "
                   "figures BLOB NOT NULL, PRIMARY KEY(hour, device)) WITHOUT ROWID");
    sqliteExec(db, "CREATE TABLE quarter_blocks(day INTEGER NOT NULL, device INTEGER NOT NULL, "
                   "figures BLOB NOT NULL, PRIMARY KEY(day, device)) WITHOUT ROWID");
}

void stampVersion(sqlite3* db) {
    sqliteExec(db, "PRAGMA application_id = 1514754625"); // kApplicationId
    sqliteExec(db, "PRAGMA user_version = 2");            // kVersion
    static_assert(HistorySchema::kApplicationId == 1514754625 && HistorySchema::kVersion == 2);
}

// Version 1 kept a row per device and minute: each device's minutes are packed into its hours.
// The next prune moves those older than two days into quarter hours.
void packMinuteRows(sqlite3* db) {
    SqliteStatement rows(db, "SELECT device, minute, tests, failures, min_us, sum_us, max_us FROM minutes "
                             "ORDER BY device, minute");
    SqliteStatement put(db, "INSERT OR REPLACE INTO minute_blocks(device, hour, figures) VALUES(?1, ?2, ?3)");
    qint64 device = -1;
    // A plain block and a flag rather than std::optional: GCC's -O3 takes the optional's list for
    // one that may be read uninitialised.
    LatencyBlock block(0, kMinuteMs);
    bool started = false;
    const auto flush = [&] {
        if (started && !block.isEmpty())
            put.bind(1, device).bind(2, block.startMs() / kHourMs).bindBlob(3, block.encode()).run();
        started = false;
    };
    while (rows.step()) {
        const qint64 rowDevice = rows.integer(0);
        const qint64 minuteMs = rows.integer(1) * kMinuteMs;
        const qint64 hourStart = minuteMs / kHourMs * kHourMs;
        if (rowDevice != device || !started || block.startMs() != hourStart) {
            flush();
            device = rowDevice;
            block = LatencyBlock(hourStart, kMinuteMs);
            started = true;
        }
        block.add({.minuteMs = minuteMs,
                   .tests = int(rows.integer(2)),
                   .failures = int(rows.integer(3)),
                   .minMicros = rows.nullable(4),
                   .sumMicros = rows.integer(5),
                   .maxMicros = rows.nullable(6)});
    }
    flush();
    sqliteExec(db, "DROP TABLE minutes");
}

} // namespace

namespace HistorySchema {

Header readHeader(const QString& path) {
    Header header;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return header;
    header.exists = true;
    header.size = info.size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = file.read(kHeaderSize);
    if (bytes.size() < kHeaderSize || !bytes.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return header;
    header.isDatabase = true;
    header.version = qFromBigEndian<qint32>(bytes.constData() + kUserVersionOffset);
    header.applicationId = qFromBigEndian<qint32>(bytes.constData() + kApplicationIdOffset);
    return header;
}

void create(sqlite3* db) {
    sqliteExec(db, "BEGIN IMMEDIATE");
    try {
        createTables(db);
        stampVersion(db);
        sqliteExec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void migrate(sqlite3* db, int fromVersion) {
    sqliteExec(db, "BEGIN IMMEDIATE");
    try {
        if (fromVersion < 2) {
            createTables(db);
            packMinuteRows(db);
        }
        stampVersion(db);
        sqliteExec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace HistorySchema
