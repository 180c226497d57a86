#pragma once

#include "data/datasources/latency_block.h"
#include "domain/entities/watched_state.h"
#include "domain/repositories/reachability_history_repository.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

struct sqlite3;
class SqliteError;

// The reachability history file as the store's worker thread sees it: built and used on that
// thread alone. Every result is first kept in memory and then written with everything still
// waiting, so a write that fails (a full disk, a file that refuses writes, a file gone) loses
// nothing: the results wait, are read with the file's, and reach the file when it takes them.
class HistoryDatabase {
public:
    static constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;
    static constexpr qint64 kStateChangesKeptMs = 90 * kDayMs;
    static constexpr qint64 kFiguresKeptMs = 7 * kDayMs;
    // Minutes older than this are kept as quarter hours.
    static constexpr qint64 kMinutesKeptMs = 2 * kDayMs;
    static constexpr qint64 kPruneEveryMs = qint64(3600) * 1000;
    // A day of minutes for about 350 devices (at most some 50 MB) waits for the disk; past that
    // the oldest minutes go first.
    static constexpr std::size_t kPendingMinutesKept = 500'000;
    static constexpr std::size_t kPendingChangesKept = 100'000;

    using Raise = std::function<void(const QString& title, const QString& message)>;

    HistoryDatabase(QString path, qint64 sizeLimitBytes, Raise raise);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    void record(const QList<ReachabilityRecord>& results);
    void forget(const QStringList& ids);
    ReachabilityTimeline timeline(const QString& id, qint64 fromMs, qint64 toMs);
    void close();

private:
    struct Statements;
    struct Device : WatchedState {
        qint64 key = 0; // 0 while the device has no row in the file
        bool dirty = false;
    };
    enum class Mode { Closed, Open, Reading, Newer };

    bool ensureOpen();
    void open();
    void openNewer();
    void openReader();
    void loadDevices();
    bool fileChangedUnderUs() const;
    QString setAside() const;
    void startAgain(const QString& title, const QString& setAsideMessage, const QString& startedMessage);
    void writeFailed(const SqliteError& error);
    void flush();
    void writePending();
    qint64 ensureRow(const QString& id);
    using Blocks = std::map<std::pair<qint64, qint64>, LatencyBlock>;
    LatencyBlock& block(Blocks& blocks, qint64 key, qint64 hour);
    void pruneIfDue(qint64 nowMs);
    void prune(qint64 nowMs);
    void enforceSizeLimit();
    unsigned conditions() const;

    QString _path;
    qint64 _sizeLimitBytes;
    Raise _raise;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statements> _statements;
    Mode _mode = Mode::Closed;
    QHash<QString, Device> _devices;
    // What waits for the file, oldest first: minutes and state changes by moment and device.
    std::map<std::pair<qint64, QString>, LatencyMinute> _pendingMinutes;
    std::map<std::pair<qint64, QString>, WatchState> _pendingChanges;
    QStringList _pendingForgets;
    qint64 _newestMs = 0;
    qint64 _lastPruneMs = -1;
    // The file's size after our last write: a smaller one was cut by someone else.
    qint64 _knownSize = 0;
    bool _failing = false;
    bool _sizeLimitReached = false;
};
