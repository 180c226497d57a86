#include "data/datasources/history_database.h"

#include "data/datasources/history_schema.h"
#include "data/datasources/sqlite_statement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kQuarterMs = 15 * kMinuteMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;
// Another program holding the file for a moment is waited for, not taken for a failure.
constexpr int kBusyWaitMs = 2000;

const QString kNoticeTitle = u"Erro no Histórico"_s;
const QString kSetAsideMessage =
    u"O histórico de conexões não pôde ser aberto e foi guardado à parte como \"%1\". Um novo histórico foi iniciado."_s;
const QString kChangedMessage =
    u"O arquivo do histórico de conexões foi alterado por outro programa e foi guardado à "
    "parte como \"%1\". Um novo histórico foi iniciado."_s;
const QString kGoneMessage =
    u"O arquivo do histórico de conexões foi apagado ou esvaziado por outro programa. Um novo histórico foi iniciado."_s;
const QString kUnwritableMessage = u"Não foi possível gravar o histórico de conexões%1. Os resultados ficam "
                                   u"na memória e serão gravados quando "
                                   "for possível."_s;
const QString kFullReason = u": o disco está cheio"_s;
const QString kNewerMessage =
    u"O histórico de conexões foi gravado por uma versão mais nova do programa e não será "
    "alterado: nesta sessão o histórico fica só na memória."_s;

qint64 hourOf(qint64 ms) {
    return ms / kHourMs;
}

} // namespace

struct HistoryDatabase::Statements {
    explicit Statements(sqlite3* db)
        : insertDevice(db, "INSERT INTO devices(id) VALUES(?1)")
        , updateDevice(db, "UPDATE devices SET last_test_ms = ?2, last_state = ?3 WHERE key = ?1")
        , insertChange(db, "INSERT OR REPLACE INTO state_changes(device, at_ms, state) VALUES(?1, ?2, ?3)")
        , stateBefore(db, "SELECT at_ms, state FROM state_changes WHERE device = ?1 AND at_ms <= ?2 "
                          "ORDER BY at_ms DESC LIMIT 1")
        , changesBetween(db, "SELECT at_ms, state FROM state_changes WHERE device = ?1 AND at_ms > ?2 "
                             "AND at_ms < ?3 ORDER BY at_ms")
        , minuteBlock(db, "SELECT figures FROM minute_blocks WHERE hour = ?2 AND device = ?1")
        , putMinuteBlock(db, "INSERT OR REPLACE INTO minute_blocks(device, hour, figures) VALUES(?1, ?2, ?3)")
        , quarterBlock(db, "SELECT figures FROM quarter_blocks WHERE day = ?2 AND device = ?1")
        // One pass over the figures for all the devices forgotten at once (their keys as a JSON
        // array): the tables are ordered by time, not by device.
        , forgetMinutes(db, "DELETE FROM minute_blocks WHERE device IN (SELECT value FROM json_each(?1))")
        , forgetQuarters(db, "DELETE FROM quarter_blocks WHERE device IN (SELECT value FROM json_each(?1))")
        , forgetChanges(db, "DELETE FROM state_changes WHERE device = ?1")
        , forgetDevice(db, "DELETE FROM devices WHERE key = ?1") {}
    SqliteStatement insertDevice, updateDevice, insertChange, stateBefore, changesBetween, minuteBlock,
        putMinuteBlock, quarterBlock, forgetMinutes, forgetQuarters, forgetChanges, forgetDevice;
};

HistoryDatabase::HistoryDatabase(QString path, qint64 sizeLimitBytes, Raise raise)
    : _path(std::move(path))
    , _sizeLimitBytes(sizeLimitBytes)
    , _raise(std::move(raise)) {}

HistoryDatabase::~HistoryDatabase() {
    close();
}

void HistoryDatabase::close() {
    _statements.reset();
    if (_db)
        sqlite3_close(_db);
    _db = nullptr;
    _mode = Mode::Closed;
    for (Device& device : _devices)
        device.key = 0;
}

// Opens the file when it is not open. A file that is not ours or not whole is set aside and a
// new one started; one that cannot be written to is left as it is, and the results wait.
bool HistoryDatabase::ensureOpen() {
    if (_mode != Mode::Closed)
        return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            open();
            return true;
        } catch (const SqliteError& error) {
            close();
            if (!error.isDamage() || attempt > 0) {
                writeFailed(error);
                openReader();
                return false;
            }
            startAgain(kNoticeTitle, kSetAsideMessage, {});
            if (_mode != Mode::Closed)
                return true;
        }
    }
    return false;
}

void HistoryDatabase::open() {
    const HistorySchema::Header header = HistorySchema::readHeader(_path);
    if (header.isOurs() && header.version > HistorySchema::kVersion) {
        openNewer();
        return;
    }
    QDir().mkpath(QFileInfo(_path).absolutePath());
    const QByteArray name = QFile::encodeName(_path);
    const int rc =
        sqlite3_open_v2(name.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, _db ? sqlite3_errmsg(_db) : "open");
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyWaitMs);
    // SQLite opens a file it may not write for reading instead; no write would pass.
    if (sqlite3_db_readonly(_db, "main") == 1)
        throw SqliteError(SQLITE_READONLY, "read-only file");
    const qint64 tables = sqliteInteger(_db, "SELECT count(*) FROM sqlite_master");
    const qint64 application = sqliteInteger(_db, "PRAGMA application_id");
    const qint64 version = sqliteInteger(_db, "PRAGMA user_version");
    if (tables > 0 && (application != HistorySchema::kApplicationId || version < 1))
        throw SqliteError(SQLITE_NOTADB, "not a history of this program");
    if (tables > 0 && version > HistorySchema::kVersion) {
        // Its header was not written yet when read above: a newer program has it open.
        close();
        openNewer();
        return;
    }
    // The write-ahead log keeps a pass's transaction to appends, and a reader never waits.
    sqliteExec(_db, "PRAGMA journal_mode = WAL");
    sqliteExec(_db, "PRAGMA synchronous = NORMAL");
    if (tables == 0)
        HistorySchema::create(_db);
    else if (version < HistorySchema::kVersion)
        HistorySchema::migrate(_db, int(version));
    // The file's header reaches the disk now, so that a file cut short later is told apart.
    sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    _statements = std::make_unique<Statements>(_db);
    _mode = Mode::Open;
    loadDevices();
    // A new file (the old one gone or set aside) learns the state each device is in.
    for (auto it = _devices.cbegin(); it != _devices.cend(); ++it) {
        if (it->key == 0 && it->lastState >= 0 && it->stateSinceMs >= 0)
            _pendingChanges.try_emplace({it->stateSinceMs, it.key()}, WatchState(it->lastState));
    }
    _knownSize = QFileInfo(_path).size();
    _lastPruneMs = -1;
}

// A newer version's file is read through a connection that cannot write anything, not even its
// log, and is left byte for byte as it was; this run's results stay in memory.
void HistoryDatabase::openNewer() {
    _mode = Mode::Newer;
    _raise(kNoticeTitle, kNewerMessage);
    QUrl url = QUrl::fromLocalFile(QFileInfo(_path).absoluteFilePath());
    url.setQuery(u"immutable=1"_s);
    const QByteArray uri = url.toEncoded();
    if (sqlite3_open_v2(uri.constData(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return;
    try {
        _statements = std::make_unique<Statements>(_db);
        loadDevices();
    } catch (const SqliteError&) {
        // A layout we cannot read: the run's own results are all there is to show.
        _statements.reset();
    }
}

// A file we may not write is still read, so that what it holds is shown while the results wait.
void HistoryDatabase::openReader() {
    QUrl url = QUrl::fromLocalFile(QFileInfo(_path).absoluteFilePath());
    url.setQuery(u"mode=ro"_s);
    const QByteArray uri = url.toEncoded();
    if (!HistorySchema::readHeader(_path).isOurs() ||
        sqlite3_open_v2(uri.constData(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK) {
        close();
        return;
    }
    try {
        _statements = std::make_unique<Statements>(_db);
        _mode = Mode::Reading;
        loadDevices();
    } catch (const SqliteError&) {
        close();
    }
}

void HistoryDatabase::loadDevices() {
    SqliteStatement all(_db, "SELECT key, id, last_test_ms, last_state FROM devices");
    while (all.step()) {
        Device& device = _devices[all.text(1)];
        device.key = all.integer(0);
        // What this run saw since is newer than what the file says.
        if (device.lastTestMs < all.nullable(2)) {
            device.lastTestMs = all.nullable(2);
            device.lastState = int(all.nullable(3));
        }
    }
}

// Something else deleted the file, put a folder in its place, cut it short or wrote over its
// header: the connection would go on writing into what is no longer the history.
bool HistoryDatabase::fileChangedUnderUs() const {
    const HistorySchema::Header header = HistorySchema::readHeader(_path);
    if (!header.exists || header.size < _knownSize)
        return true;
    return header.size > 0 && !header.isOurs();
}

// Renames the file (and its log) aside, named with the UTC time; the new name, or an empty text
// when nothing was renamed. Nothing is renamed when there is nothing to keep: no file, a folder
// by that name, or an empty file without a log.
QString HistoryDatabase::setAside() const {
    const QFileInfo file(_path);
    const QFileInfo log(_path + u"-wal"_s);
    if (!file.isFile() || (file.size() == 0 && (!log.isFile() || log.size() == 0)))
        return {};
    const QString base =
        _path + u".unreadable-"_s + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = base;
    for (int counter = 2; QFile::exists(target); ++counter)
        target = base + u'-' + QString::number(counter);
    if (!QFile::rename(_path, target))
        return {};
    for (const QString& companion : {u"-wal"_s, u"-shm"_s}) {
        if (QFile::exists(_path + companion))
            QFile::rename(_path + companion, target + companion);
    }
    return target;
}

// Sets the file aside when there is something to keep and starts a new one, saying which.
void HistoryDatabase::startAgain(const QString& title, const QString& setAsideMessage,
                                 const QString& startedMessage) {
    // Renamed while still open where the system allows it, so that closing cannot fold the log
    // into a file cut short: the file and its log are kept as they were found.
    QString aside = _db ? setAside() : QString();
    close();
    if (aside.isEmpty())
        aside = setAside();
    if (aside.isEmpty() && QFileInfo(_path).isFile() && QFileInfo(_path).size() > 0) {
        // Neither readable nor movable: the results wait in memory.
        writeFailed(SqliteError(SQLITE_CANTOPEN, "cannot set aside"));
        return;
    }
    try {
        open();
    } catch (const SqliteError& error) {
        close();
        writeFailed(error);
        return;
    }
    if (!aside.isEmpty())
        _raise(title, setAsideMessage.arg(QFileInfo(aside).fileName()));
    else if (!startedMessage.isEmpty())
        _raise(title, startedMessage);
}

// Said once for as long as writing fails; the results keep waiting in memory.
void HistoryDatabase::writeFailed(const SqliteError& error) {
    if (_failing)
        return;
    _failing = true;
    _raise(kNoticeTitle, kUnwritableMessage.arg(error.isFull() ? kFullReason : QString()));
}

void HistoryDatabase::record(const QList<ReachabilityRecord>& results) {
    ensureOpen();
    for (const ReachabilityRecord& result : results) {
        Device& device = _devices[result.equipmentId];
        const ReachabilitySample& sample = result.sample;
        for (const StateChange& change : device.follow(sample.atMs, sample.online))
            _pendingChanges[{change.atMs, result.equipmentId}] = change.state;
        device.dirty = true;
        const qint64 micros = sample.online ? std::max<qint64>(0, sample.connectMicros) : -1;
        const qint64 minuteMs = sample.atMs / kMinuteMs * kMinuteMs;
        auto [entry, added] = _pendingMinutes.try_emplace({minuteMs, result.equipmentId});
        if (added)
            entry->second.minuteMs = minuteMs;
        entry->second.absorb({.minuteMs = minuteMs,
                              .tests = 1,
                              .failures = sample.online ? 0 : 1,
                              .minMicros = micros,
                              .sumMicros = std::max<qint64>(0, micros),
                              .maxMicros = micros});
        _newestMs = std::max(_newestMs, sample.atMs);
    }
    while (_pendingMinutes.size() > kPendingMinutesKept)
        _pendingMinutes.erase(_pendingMinutes.begin());
    while (_pendingChanges.size() > kPendingChangesKept)
        _pendingChanges.erase(_pendingChanges.begin());
    flush();
}

void HistoryDatabase::forget(const QStringList& ids) {
    for (const QString& id : ids) {
        std::erase_if(_pendingMinutes, [&](const auto& entry) { return entry.first.second == id; });
        std::erase_if(_pendingChanges, [&](const auto& entry) { return entry.first.second == id; });
        _devices.remove(id);
        _pendingForgets.append(id);
    }
    ensureOpen();
    flush();
}

// Writes everything waiting in one transaction. A file found damaged or changed is set aside
// and everything written to a new one; a file that refuses the write keeps it all waiting.
void HistoryDatabase::flush() {
    if (_mode == Mode::Newer)
        return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Opened to be read while writing failed: tried for writing again.
        if (_mode == Mode::Reading)
            close();
        if (!ensureOpen())
            return;
        if (fileChangedUnderUs()) {
            startAgain(kNoticeTitle, kChangedMessage, kGoneMessage);
            if (_mode != Mode::Open)
                return;
        }
        try {
            sqliteExec(_db, "BEGIN IMMEDIATE");
            try {
                writePending();
                pruneIfDue(_newestMs);
                enforceSizeLimit();
                sqliteExec(_db, "COMMIT");
            } catch (...) {
                sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (const SqliteError& error) {
            // Rows made in the transaction went with it: their keys are read again.
            close();
            if (!error.isDamage() || attempt > 0) {
                writeFailed(error);
                return;
            }
            startAgain(kNoticeTitle, kSetAsideMessage, {});
            continue;
        }
        _pendingMinutes.clear();
        _pendingChanges.clear();
        _pendingForgets.clear();
        for (Device& device : _devices)
            device.dirty = false;
        _knownSize = QFileInfo(_path).size();
        _failing = false;
        return;
    }
}

qint64 HistoryDatabase::ensureRow(const QString& id) {
    Device& device = _devices[id];
    if (device.key == 0) {
        _statements->insertDevice.bind(1, id).run();
        device.key = sqlite3_last_insert_rowid(_db);
    }
    return device.key;
}

LatencyBlock& HistoryDatabase::block(Blocks& blocks, qint64 key, qint64 hour) {
    const auto found = blocks.find({key, hour});
    if (found != blocks.end())
        return found->second;
    SqliteStatement& read = _statements->minuteBlock;
    read.bind(1, key).bind(2, hour);
    QByteArray figures;
    if (read.step()) {
        figures = read.blob(0);
        read.reset();
    }
    return blocks.try_emplace({key, hour}, LatencyBlock::decode(hour * kHourMs, kMinuteMs, figures))
        .first->second;
}

void HistoryDatabase::writePending() {
    QStringList forgotten;
    for (const QString& id : std::as_const(_pendingForgets)) {
        SqliteStatement find(_db, "SELECT key FROM devices WHERE id = ?1");
        find.bind(1, id);
        if (!find.step())
            continue;
        const qint64 key = find.integer(0);
        find.reset();
        forgotten.append(QString::number(key));
        _statements->forgetChanges.bind(1, key).run();
        _statements->forgetDevice.bind(1, key).run();
    }
    if (!forgotten.isEmpty()) {
        const QString keys = u'[' + forgotten.join(u',') + u']';
        _statements->forgetMinutes.bind(1, keys).run();
        _statements->forgetQuarters.bind(1, keys).run();
    }
    for (const auto& [at, state] : _pendingChanges)
        _statements->insertChange.bind(1, ensureRow(at.second))
            .bind(2, at.first)
            .bind(3, qint64(state))
            .run();
    Blocks blocks;
    for (const auto& [at, minute] : _pendingMinutes)
        block(blocks, ensureRow(at.second), hourOf(at.first)).add(minute);
    for (const auto& [at, figures] : blocks)
        _statements->putMinuteBlock.bind(1, at.first).bind(2, at.second).bindBlob(3, figures.encode()).run();
    for (auto it = _devices.cbegin(); it != _devices.cend(); ++it) {
        if (!it->dirty)
            continue;
        _statements->updateDevice.bind(1, ensureRow(it.key()))
            .bind(2, it->lastTestMs)
            .bind(3, it->lastState)
            .run();
    }
}

unsigned HistoryDatabase::conditions() const {
    unsigned conditions = 0;
    if (_failing)
        conditions |= unsigned(HistoryCondition::WritesFailing);
    if (_sizeLimitReached)
        conditions |= unsigned(HistoryCondition::SizeLimitReached);
    if (_mode == Mode::Newer)
        conditions |= unsigned(HistoryCondition::NewerVersion);
    return conditions;
}

// The file's rows with what still waits for it on top.
ReachabilityTimeline HistoryDatabase::timeline(const QString& id, qint64 fromMs, qint64 toMs) {
    ensureOpen();
    const Device device = _devices.value(id);
    QList<StateChange> changes;
    QMap<qint64, LatencyMinute> minutes;
    if (_statements && device.key != 0) {
        try {
            SqliteStatement& before = _statements->stateBefore;
            before.bind(1, device.key).bind(2, fromMs);
            if (before.step()) {
                changes.append({before.integer(0), WatchState(before.integer(1))});
                before.reset();
            }
            SqliteStatement& between = _statements->changesBetween;
            between.bind(1, device.key).bind(2, fromMs).bind(3, toMs);
            while (between.step())
                changes.append({between.integer(0), WatchState(between.integer(1))});
            // A look-up per hour and per day: the rows are ordered by time, then device.
            const auto readBlocks = [&](SqliteStatement& row, qint64 spanMs, qint64 slotMs) {
                // Nothing older than the week (and the day it began in) is kept.
                const qint64 firstMs = std::max(fromMs, toMs - kFiguresKeptMs - kDayMs);
                for (qint64 span = firstMs / spanMs; span <= (toMs - 1) / spanMs; ++span) {
                    row.bind(1, device.key).bind(2, span);
                    if (!row.step())
                        continue;
                    const LatencyBlock figures = LatencyBlock::decode(span * spanMs, slotMs, row.blob(0));
                    row.reset();
                    for (const LatencyMinute& entry : figures.entries()) {
                        if (entry.minuteMs > fromMs - slotMs && entry.minuteMs < toMs)
                            minutes[entry.minuteMs].absorb(entry);
                    }
                }
            };
            readBlocks(_statements->quarterBlock, kDayMs, kQuarterMs);
            readBlocks(_statements->minuteBlock, kHourMs, kMinuteMs);
        } catch (const SqliteError& error) {
            changes.clear();
            minutes.clear();
            if (error.isDamage() && _mode == Mode::Open)
                startAgain(kNoticeTitle, kSetAsideMessage, {});
        }
    }
    for (const auto& [at, state] : _pendingChanges) {
        if (at.second == id && at.first < toMs)
            changes.append({at.first, state});
    }
    // The state this run saw the device enter, whatever the file still holds of it.
    if (device.lastState >= 0 && device.stateSinceMs >= 0 && device.stateSinceMs < toMs)
        changes.append({device.stateSinceMs, WatchState(device.lastState)});
    std::stable_sort(changes.begin(), changes.end(),
                     [](const StateChange& a, const StateChange& b) { return a.atMs < b.atMs; });
    for (const auto& [at, minute] : _pendingMinutes) {
        if (at.second == id && at.first > fromMs - kMinuteMs && at.first < toMs)
            minutes[at.first].absorb(minute);
    }
    QList<LatencyMinute> ordered;
    ordered.reserve(minutes.size());
    for (auto it = minutes.cbegin(); it != minutes.cend(); ++it) {
        LatencyMinute entry = it.value();
        entry.minuteMs = it.key();
        ordered.append(entry);
    }
    return ReachabilityTimeline::assemble(fromMs, toMs, changes, device.lastTestMs, std::move(ordered))
        .withConditions(conditions());
}
