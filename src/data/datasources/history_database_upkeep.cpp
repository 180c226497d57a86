// The history's upkeep: old minutes folded into quarter hours, rows past their time dropped, and
// the file kept under its size limit.

#include "data/datasources/history_database.h"
#include "data/datasources/sqlite_statement.h"

#include <sqlite3.h>

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kQuarterMs = 15 * kMinuteMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

qint64 hourOf(qint64 ms) {
    return ms / kHourMs;
}

qint64 dayOf(qint64 ms) {
    return ms / kDayMs;
}

} // namespace

// The limits are counted back from the newest result written, on the clock the results were
// taken with: the writer's thread never reads a clock that the program's thread moves.
void HistoryDatabase::pruneIfDue(qint64 nowMs) {
    if (_lastPruneMs >= 0 && nowMs - _lastPruneMs < kPruneEveryMs)
        return;
    _lastPruneMs = nowMs;
    prune(nowMs);
}

// Minutes older than two days become quarter hours; figures older than the week go, and state
// changes older than ninety days (device by device, along their keys: a whole-table scan of
// millions of rows every hour would cost far more than the rows it finds).
void HistoryDatabase::prune(qint64 nowMs) {
    const qint64 firstMinuteHour = hourOf(nowMs - kMinutesKeptMs);
    const qint64 keptFromMs = nowMs - kFiguresKeptMs;
    const qint64 firstDay = dayOf(keptFromMs);
    SqliteStatement readQuarters(_db, "SELECT figures FROM quarter_blocks WHERE day = ?2 AND device = ?1");
    SqliteStatement putQuarters(
        _db, "INSERT OR REPLACE INTO quarter_blocks(device, day, figures) VALUES(?1, ?2, ?3)");
    SqliteStatement deleteQuarters(_db, "DELETE FROM quarter_blocks WHERE day = ?2 AND device = ?1");
    // The latest change stays however old it is: it is the state the device is still in.
    SqliteStatement pruneChanges(_db,
                                 "DELETE FROM state_changes WHERE device = ?1 AND at_ms < ?2 AND at_ms < "
                                 "(SELECT max(at_ms) FROM state_changes WHERE device = ?1)");
    std::map<std::pair<qint64, qint64>, LatencyBlock> quarters; // by day and device
    const auto quarterBlock = [&](qint64 day, qint64 device) -> LatencyBlock& {
        const auto found = quarters.find({day, device});
        if (found != quarters.end())
            return found->second;
        SqliteStatement& read = readQuarters;
        read.bind(1, device).bind(2, day);
        QByteArray figures;
        if (read.step()) {
            figures = read.blob(0);
            read.reset();
        }
        return quarters.try_emplace({day, device}, LatencyBlock::decode(day * kDayMs, kQuarterMs, figures))
            .first->second;
    };
    {
        SqliteStatement old(_db, "SELECT hour, device, figures FROM minute_blocks WHERE hour < ?1");
        old.bind(1, firstMinuteHour);
        while (old.step()) {
            const qint64 device = old.integer(1);
            const LatencyBlock minutes =
                LatencyBlock::decode(old.integer(0) * kHourMs, kMinuteMs, old.blob(2));
            for (const LatencyMinute& minute : minutes.entries())
                quarterBlock(dayOf(minute.minuteMs), device).add(minute);
        }
        SqliteStatement drop(_db, "DELETE FROM minute_blocks WHERE hour < ?1");
        drop.bind(1, firstMinuteHour).run();
    }
    {
        // The day the week begins in keeps only what is inside the week.
        SqliteStatement first(_db, "SELECT device FROM quarter_blocks WHERE day = ?1");
        first.bind(1, firstDay);
        QList<qint64> devices;
        while (first.step())
            devices.append(first.integer(0));
        for (const qint64 device : std::as_const(devices))
            quarterBlock(firstDay, device);
        SqliteStatement drop(_db, "DELETE FROM quarter_blocks WHERE day < ?1");
        drop.bind(1, firstDay).run();
    }
    for (auto& [at, figures] : quarters) {
        figures.dropBefore(keptFromMs);
        if (at.first < firstDay)
            continue;
        if (figures.isEmpty())
            deleteQuarters.bind(1, at.second).bind(2, at.first).run();
        else
            putQuarters.bind(1, at.second).bind(2, at.first).bindBlob(3, figures.encode()).run();
    }
    for (const Device& device : std::as_const(_devices)) {
        if (device.key != 0)
            pruneChanges.bind(1, device.key).bind(2, nowMs - kStateChangesKeptMs).run();
    }
}

// Past its size limit the file loses its oldest figures first, a day of quarter hours at a time,
// then an hour of minutes; the state changes stay. The tables are ordered by time, so what goes
// leaves whole pages free for what comes.
void HistoryDatabase::enforceSizeLimit() {
    const auto used = [this] {
        return (sqliteInteger(_db, "PRAGMA page_count") - sqliteInteger(_db, "PRAGMA freelist_count")) *
               sqliteInteger(_db, "PRAGMA page_size");
    };
    while (used() > _sizeLimitBytes) {
        if (sqliteInteger(_db, "SELECT count(*) FROM (SELECT 1 FROM quarter_blocks LIMIT 1)") > 0)
            sqliteExec(_db, "DELETE FROM quarter_blocks WHERE day = (SELECT min(day) FROM quarter_blocks)");
        else if (sqliteInteger(_db, "SELECT count(*) FROM (SELECT 1 FROM minute_blocks LIMIT 1)") > 0)
            sqliteExec(_db, "DELETE FROM minute_blocks WHERE hour = (SELECT min(hour) FROM minute_blocks)");
        else
            return;
        _sizeLimitReached = true;
    }
}
