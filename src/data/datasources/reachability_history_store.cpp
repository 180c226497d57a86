#include "data/datasources/reachability_history_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinuteMs = 60'000;
// Marks the file as ours, and the layout of its tables: a file with another mark is not read.
constexpr int kApplicationId = 0x5A495241; // "ZIRA"
constexpr int kSchemaVersion = 1;

const QString kNoticeTitle = u"Erro no Histórico"_s;
const QString kSetAsideMessage =
    u"O histórico de conexões não pôde ser aberto e foi guardado à parte como \"%1\". Um novo histórico foi iniciado."_s;
const QString kInMemoryMessage =
    u"O histórico de conexões não pôde ser aberto nem guardado à parte: nesta sessão ele fica só na memória."_s;

// An SQLite call that failed, with its result code: a damaged file is told apart by it.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const char* message)
        : std::runtime_error(message ? message : "sqlite")
        , code(code) {}
    int code;
};

bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_FORMAT;
}

// One prepared statement, reset after every use, with its values bound by position.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : _db(db) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement, nullptr);
        if (rc != SQLITE_OK)
            throw SqliteError(rc, sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, qint64 value) {
        check(sqlite3_bind_int64(_statement, index, value));
        return *this;
    }
    Statement& bindNullable(int index, qint64 value) {
        check(value < 0 ? sqlite3_bind_null(_statement, index)
                        : sqlite3_bind_int64(_statement, index, value));
        return *this;
    }
    Statement& bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        check(sqlite3_bind_text(_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(_statement);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(_statement);
        if (rc != SQLITE_DONE)
            throw SqliteError(rc, sqlite3_errmsg(_db));
        return false;
    }
    void run() {
        while (step()) {
        }
    }
    // Ends a read before its last row.
    void reset() { sqlite3_reset(_statement); }
    qint64 integer(int column) const { return sqlite3_column_int64(_statement, column); }
    qint64 nullable(int column) const {
        return sqlite3_column_type(_statement, column) == SQLITE_NULL
                   ? -1
                   : sqlite3_column_int64(_statement, column);
    }
    QString text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(_statement, column));
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            throw SqliteError(rc, sqlite3_errmsg(_db));
    }
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const SqliteError error(rc, message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw error;
    }
}

qint64 pragmaInteger(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    const qint64 value = statement.step() ? statement.integer(0) : 0;
    statement.reset();
    return value;
}

} // namespace

// Everything the worker thread touches, and only it: the connection, its statements and what it
// knows of each device. Built and used on the worker alone.
struct ReachabilityHistoryStore::Database {
    struct Device {
        qint64 key = 0;
        qint64 lastTestMs = -1;
        int lastState = -1; // a WatchState, or -1 before the first test
    };
    struct Statements {
        explicit Statements(sqlite3* db)
            : insertDevice(db, "INSERT INTO devices(id) VALUES(?1)")
            , updateDevice(db, "UPDATE devices SET last_test_ms = ?2, last_state = ?3 WHERE key = ?1")
            , insertChange(db,
                           "INSERT OR REPLACE INTO state_changes(device, at_ms, state) VALUES(?1, ?2, ?3)")
            , addMinute(db, "INSERT INTO minutes(device, minute, tests, failures, min_us, sum_us, max_us) "
                            "VALUES(?1, ?2, 1, ?3, ?4, ?5, ?4) ON CONFLICT(device, minute) DO UPDATE SET "
                            "tests = tests + 1, failures = failures + excluded.failures, "
                            "min_us = CASE WHEN excluded.min_us IS NULL THEN min_us WHEN min_us IS NULL "
                            "THEN excluded.min_us ELSE min(min_us, excluded.min_us) END, "
                            "sum_us = sum_us + excluded.sum_us, "
                            "max_us = CASE WHEN excluded.max_us IS NULL THEN max_us WHEN max_us IS NULL "
                            "THEN excluded.max_us ELSE max(max_us, excluded.max_us) END")
            , stateBefore(db, "SELECT state FROM state_changes WHERE device = ?1 AND at_ms <= ?2 "
                              "ORDER BY at_ms DESC LIMIT 1")
            , changesBetween(db, "SELECT at_ms, state FROM state_changes WHERE device = ?1 AND at_ms > ?2 "
                                 "AND at_ms < ?3 ORDER BY at_ms")
            , minutesBetween(db, "SELECT minute, tests, failures, min_us, sum_us, max_us FROM minutes "
                                 "WHERE device = ?1 AND minute >= ?2 AND minute < ?3 ORDER BY minute")
            , pruneMinutes(db, "DELETE FROM minutes WHERE device = ?1 AND minute < ?2")
            // The latest change stays however old it is: it is the state the device is still in.
            , pruneChanges(db, "DELETE FROM state_changes WHERE device = ?1 AND at_ms < ?2 AND at_ms < "
                               "(SELECT max(at_ms) FROM state_changes WHERE device = ?1)")
            , forgetMinutes(db, "DELETE FROM minutes WHERE device = ?1")
            , forgetChanges(db, "DELETE FROM state_changes WHERE device = ?1")
            , forgetDevice(db, "DELETE FROM devices WHERE key = ?1") {}
        Statement insertDevice, updateDevice, insertChange, addMinute, stateBefore, changesBetween,
            minutesBetween, pruneMinutes, pruneChanges, forgetMinutes, forgetChanges, forgetDevice;
    };

    Database(QString path, std::shared_ptr<const TimeSource> clock,
             std::function<void(const QString&, const QString&)> raise)
        : path(std::move(path))
        , clock(std::move(clock))
        , raise(std::move(raise)) {}
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void close() {
        statements.reset();
        if (db)
            sqlite3_close(db);
        db = nullptr;
        devices.clear();
    }

    // Opens the file on the first job. A file that is not ours or cannot be read is set aside
    // and a new one started; failing that, the run keeps its history in memory.
    void ensureOpen() {
        if (db)
            return;
        try {
            open(path);
            return;
        } catch (const SqliteError&) {
            close();
        }
        startAgain();
    }

    void startAgain() {
        close();
        const QString aside = setAside();
        if (!aside.isEmpty()) {
            try {
                open(path);
                raise(kNoticeTitle, kSetAsideMessage.arg(QFileInfo(aside).fileName()));
                return;
            } catch (const SqliteError&) {
                close();
            }
        }
        open(u":memory:"_s);
        raise(kNoticeTitle, kInMemoryMessage);
    }

    void open(const QString& file) {
        const bool inMemory = file == u":memory:"_s;
        if (!inMemory)
            QDir().mkpath(QFileInfo(file).absolutePath());
        const QByteArray name = inMemory ? QByteArray(":memory:") : QFile::encodeName(file);
        const int rc =
            sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            throw SqliteError(rc, db ? sqlite3_errmsg(db) : "open");
        sqlite3_extended_result_codes(db, 1);
        // Another program holding the file for a moment is waited for, not taken for damage.
        sqlite3_busy_timeout(db, 2000);
        const qint64 tables = pragmaInteger(db, "SELECT count(*) FROM sqlite_master");
        const qint64 application = pragmaInteger(db, "PRAGMA application_id");
        const qint64 version = pragmaInteger(db, "PRAGMA user_version");
        if (tables > 0 && (application != kApplicationId || version != kSchemaVersion))
            throw SqliteError(SQLITE_NOTADB, "not a history of this program");
        // The write-ahead log keeps a pass's transaction to appends, and a reader never waits.
        exec(db, "PRAGMA journal_mode = WAL");
        exec(db, "PRAGMA synchronous = NORMAL");
        if (tables == 0) {
            exec(db, "BEGIN");
            exec(db, "CREATE TABLE devices(key INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
                     "last_test_ms INTEGER, last_state INTEGER)");
            exec(db, "CREATE TABLE state_changes(device INTEGER NOT NULL, at_ms INTEGER NOT NULL, "
                     "state INTEGER NOT NULL, PRIMARY KEY(device, at_ms)) WITHOUT ROWID");
            exec(db, "CREATE TABLE minutes(device INTEGER NOT NULL, minute INTEGER NOT NULL, "
                     "tests INTEGER NOT NULL, failures INTEGER NOT NULL, min_us INTEGER, "
                     "sum_us INTEGER NOT NULL, max_us INTEGER, PRIMARY KEY(device, minute)) WITHOUT ROWID");
            exec(db, "PRAGMA application_id = 1514754625"); // kApplicationId
            exec(db, "PRAGMA user_version = 1");            // kSchemaVersion
            exec(db, "COMMIT");
        }
        statements = std::make_unique<Statements>(db);
        loadDevices();
        lastPruneMs = -1;
    }

    void loadDevices() {
        devices.clear();
        Statement all(db, "SELECT key, id, last_test_ms, last_state FROM devices");
        while (all.step()) {
            devices.insert(all.text(1), Device{.key = all.integer(0),
                                               .lastTestMs = all.nullable(2),
                                               .lastState = int(all.nullable(3))});
        }
    }

    // Renames the file (and its log) aside, named with the UTC time; the new name, or an empty
    // text when nothing could be renamed. A missing file needs no renaming.
    QString setAside() const {
        // Nothing to rename, or something that is no file of ours (a folder by that name).
        if (!QFileInfo(path).isFile())
            return {};
        const QString base =
            path + u".unreadable-"_s + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);
        QString target = base;
        for (int counter = 2; QFile::exists(target); ++counter)
            target = base + u'-' + QString::number(counter);
        if (!QFile::rename(path, target))
            return {};
        for (const QString& companion : {u"-wal"_s, u"-shm"_s}) {
            if (QFile::exists(path + companion))
                QFile::rename(path + companion, target + companion);
        }
        return target;
    }

    // Runs a job in one transaction; a file found damaged meanwhile is set aside, a new one
    // started, and the job run again there.
    void inTransaction(const std::function<void()>& job) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ensureOpen();
            try {
                exec(db, "BEGIN IMMEDIATE");
                try {
                    job();
                    exec(db, "COMMIT");
                } catch (...) {
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                    // What the job changed in memory goes back with the rows it wrote.
                    try {
                        loadDevices();
                    } catch (const SqliteError&) {
                    }
                    throw;
                }
                return;
            } catch (const SqliteError& error) {
                if (!isDamage(error.code) || attempt > 0)
                    return; // the file is whole: this job is lost, the next one may pass
                startAgain();
            }
        }
    }

    Device& device(const QString& id) {
        auto found = devices.find(id);
        if (found != devices.end())
            return *found;
        statements->insertDevice.bind(1, id).run();
        return *devices.insert(id, Device{.key = sqlite3_last_insert_rowid(db)});
    }

    void addChange(const Device& device, qint64 atMs, WatchState state) {
        statements->insertChange.bind(1, device.key).bind(2, atMs).bind(3, qint64(state)).run();
    }

    void record(const QList<ReachabilityRecord>& results) {
        inTransaction([&] {
            qint64 newestMs = 0;
            for (const ReachabilityRecord& result : results) {
                Device& dev = device(result.equipmentId);
                const ReachabilitySample& sample = result.sample;
                const auto state = sample.online ? WatchState::Online : WatchState::Offline;
                // A silence longer than a watch leaves a stretch nobody looked at.
                if (dev.lastTestMs >= 0 && sample.atMs - dev.lastTestMs > ReachabilityTimeline::kWatchGapMs &&
                    dev.lastState != int(WatchState::Unwatched)) {
                    addChange(dev, dev.lastTestMs + ReachabilityTimeline::kWatchGapMs, WatchState::Unwatched);
                    dev.lastState = int(WatchState::Unwatched);
                }
                if (dev.lastState != int(state))
                    addChange(dev, sample.atMs, state);
                dev.lastState = int(state);
                dev.lastTestMs = std::max(dev.lastTestMs, sample.atMs);
                const qint64 micros = sample.online ? std::max<qint64>(0, sample.connectMicros) : -1;
                statements->addMinute.bind(1, dev.key)
                    .bind(2, sample.atMs / kMinuteMs)
                    .bind(3, sample.online ? 0 : 1)
                    .bindNullable(4, micros)
                    .bind(5, std::max<qint64>(0, micros))
                    .run();
                newestMs = std::max(newestMs, sample.atMs);
                statements->updateDevice.bind(1, dev.key)
                    .bind(2, dev.lastTestMs)
                    .bind(3, dev.lastState)
                    .run();
            }
            pruneIfDue(newestMs);
        });
    }

    // The limits are counted back from the newest result written, on the clock the results were
    // taken with: the writer's thread never reads a clock that the program's thread moves.
    void pruneIfDue(qint64 now) {
        if (lastPruneMs >= 0 && now - lastPruneMs < kPruneEveryMs)
            return;
        lastPruneMs = now;
        // Device by device, along the keys: a whole-table scan of millions of rows every hour
        // would cost far more than the rows it finds.
        for (const Device& dev : std::as_const(devices)) {
            statements->pruneMinutes.bind(1, dev.key).bind(2, (now - kMinutesKeptMs) / kMinuteMs).run();
            statements->pruneChanges.bind(1, dev.key).bind(2, now - kStateChangesKeptMs).run();
        }
    }

    void forget(const QStringList& ids) {
        inTransaction([&] {
            for (const QString& id : ids) {
                const auto found = devices.constFind(id);
                if (found == devices.cend())
                    continue;
                const qint64 key = found->key;
                statements->forgetMinutes.bind(1, key).run();
                statements->forgetChanges.bind(1, key).run();
                statements->forgetDevice.bind(1, key).run();
                devices.erase(found);
            }
        });
    }

    ReachabilityTimeline timeline(const QString& id, qint64 fromMs, qint64 toMs) {
        QList<StateSpan> spans;
        QList<LatencyMinute> minutes;
        for (int attempt = 0; attempt < 2; ++attempt) {
            spans.clear();
            minutes.clear();
            ensureOpen();
            const auto found = devices.constFind(id);
            if (found == devices.cend())
                return {fromMs, toMs, {{fromMs, toMs, WatchState::Unwatched}}, {}};
            const Device dev = *found;
            try {
                auto current = WatchState::Unwatched;
                Statement& before = statements->stateBefore;
                before.bind(1, dev.key).bind(2, fromMs);
                if (before.step())
                    current = WatchState(before.integer(0));
                before.reset();
                qint64 start = fromMs;
                Statement& changes = statements->changesBetween;
                changes.bind(1, dev.key).bind(2, fromMs).bind(3, toMs);
                while (changes.step()) {
                    const qint64 at = changes.integer(0);
                    spans.append({start, at, current});
                    current = WatchState(changes.integer(1));
                    start = at;
                }
                // The state holds while the tests go on, and a little after the last one.
                const qint64 watchedUntil =
                    dev.lastTestMs < 0 ? start : dev.lastTestMs + ReachabilityTimeline::kWatchGapMs;
                if (current != WatchState::Unwatched && watchedUntil < toMs) {
                    spans.append({start, std::max(start, watchedUntil), current});
                    spans.append({std::max(start, watchedUntil), toMs, WatchState::Unwatched});
                } else {
                    spans.append({start, toMs, current});
                }
                Statement& rows = statements->minutesBetween;
                rows.bind(1, dev.key).bind(2, fromMs / kMinuteMs).bind(3, (toMs + kMinuteMs - 1) / kMinuteMs);
                while (rows.step()) {
                    minutes.append({.minuteMs = rows.integer(0) * kMinuteMs,
                                    .tests = int(rows.integer(1)),
                                    .failures = int(rows.integer(2)),
                                    .minMicros = rows.nullable(3),
                                    .sumMicros = rows.integer(4),
                                    .maxMicros = rows.nullable(5)});
                }
                return {fromMs, toMs, spans, std::move(minutes)};
            } catch (const SqliteError& error) {
                if (!isDamage(error.code) || attempt > 0)
                    break;
                startAgain();
            }
        }
        return {fromMs, toMs, {{fromMs, toMs, WatchState::Unwatched}}, {}};
    }

    QString path;
    std::shared_ptr<const TimeSource> clock;
    std::function<void(const QString&, const QString&)> raise;
    sqlite3* db = nullptr;
    std::unique_ptr<Statements> statements;
    QHash<QString, Device> devices;
    qint64 lastPruneMs = -1;
};

QString ReachabilityHistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + kFileName;
}

ReachabilityHistoryStore::ReachabilityHistoryStore(QString path, std::shared_ptr<const TimeSource> clock)
    : _path(std::move(path))
    , _worker(std::make_unique<QThreadPool>()) {
    _database = std::make_shared<Database>(
        _path, std::move(clock),
        [this](const QString& title, const QString& message) { _raise(title, message); });
    _worker->setMaxThreadCount(1);
    _worker->setExpiryTimeout(-1);
}

ReachabilityHistoryStore::~ReachabilityHistoryStore() {
    _worker->waitForDone();
    _post([](Database& database) { database.close(); });
    _worker->waitForDone();
}

void ReachabilityHistoryStore::_post(std::function<void(Database&)> job) {
    _worker->start([database = _database, job = std::move(job)] { job(*database); });
}

void ReachabilityHistoryStore::record(QList<ReachabilityRecord> results) {
    if (results.isEmpty())
        return;
    _post([results = std::move(results)](Database& database) { database.record(results); });
}

void ReachabilityHistoryStore::forget(QStringList equipmentIds) {
    if (equipmentIds.isEmpty())
        return;
    _post([ids = std::move(equipmentIds)](Database& database) { database.forget(ids); });
}

QCoro::Task<ReachabilityTimeline> ReachabilityHistoryStore::timeline(QString equipmentId, qint64 fromMs,
                                                                     qint64 toMs) {
    auto promise = std::make_shared<QPromise<ReachabilityTimeline>>();
    QFuture<ReachabilityTimeline> read = promise->future();
    promise->start();
    _post([promise, id = std::move(equipmentId), fromMs, toMs](Database& database) {
        promise->addResult(database.timeline(id, fromMs, toMs));
        promise->finish();
    });
    co_return co_await read;
}

void ReachabilityHistoryStore::waitForWrites() {
    _worker->waitForDone();
}

void ReachabilityHistoryStore::_raise(const QString& title, const QString& message) {
    // Said on the program's thread, whoever listens; held when nobody does yet.
    QMetaObject::invokeMethod(
        this,
        [this, title, message] {
            if (isSignalConnected(QMetaMethod::fromSignal(&ReachabilityHistoryRepository::noticeRaised))) {
                emit noticeRaised(title, message);
                return;
            }
            const QMutexLocker lock(&_heldLock);
            _heldNotices.append({title, message});
        },
        Qt::QueuedConnection);
}

void ReachabilityHistoryStore::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&ReachabilityHistoryRepository::noticeRaised))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QList<std::pair<QString, QString>> held;
            {
                const QMutexLocker lock(&_heldLock);
                held.swap(_heldNotices);
            }
            for (const auto& [title, message] : held)
                emit noticeRaised(title, message);
        },
        Qt::QueuedConnection);
}
