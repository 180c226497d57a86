#pragma once

#include "data/datasources/history_database.h"
#include "domain/repositories/reachability_history_repository.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

// The reachability history in an SQLite file of its own, beside (never inside) the saved-device
// store: the state changes of every device for kStateChangesKeptMs, connection figures per
// minute for kMinutesKeptMs and per quarter hour for the rest of kFiguresKeptMs, in a file of at
// most the size limit given; older rows are pruned as new ones come.
//
// Every call returns at once: the file is opened, written and read on a worker thread of its
// own, one job after the other in the order of the calls, and a pass's results go in one
// transaction. The file is opened on the first job, not at construction, so that a large
// history costs start-up nothing. A file that cannot be opened, is damaged or was changed by
// something else is renamed aside and a new one started; results that cannot be written wait in
// memory (and are read with the file's) until the file takes them; a file of a newer version is
// read and never written. `noticeRaised` says each, once. Every value reaches SQL as a bound
// parameter.
class ReachabilityHistoryStore final : public ReachabilityHistoryRepository {
    Q_OBJECT

public:
    static constexpr qint64 kDayMs = HistoryDatabase::kDayMs;
    static constexpr qint64 kStateChangesKeptMs = HistoryDatabase::kStateChangesKeptMs;
    static constexpr qint64 kMinutesKeptMs = HistoryDatabase::kMinutesKeptMs;
    static constexpr qint64 kFiguresKeptMs = HistoryDatabase::kFiguresKeptMs;
    static constexpr qint64 kPruneEveryMs = HistoryDatabase::kPruneEveryMs;
    // Weeks of history for thousands of devices fit in it.
    static constexpr qint64 kSizeLimitBytes = qint64(256) * 1024 * 1024;
    static inline const QString kFileName = QStringLiteral("reachability_history.sqlite3");

    // The file in the program's data folder (QStandardPaths::AppDataLocation).
    static QString defaultPath();

    explicit ReachabilityHistoryStore(QString path, qint64 sizeLimitBytes = kSizeLimitBytes);
    // Waits for the jobs handed over: nothing given to it is dropped.
    ~ReachabilityHistoryStore() override;
    ReachabilityHistoryStore(const ReachabilityHistoryStore&) = delete;
    ReachabilityHistoryStore& operator=(const ReachabilityHistoryStore&) = delete;

    void record(QList<ReachabilityRecord> results) override;
    void forget(QStringList equipmentIds) override;
    QCoro::Task<ReachabilityTimeline> timeline(QString equipmentId, qint64 fromMs, qint64 toMs) override;

    const QString& path() const { return _path; }
    // Blocks until every job handed over is done; for tests and benchmarks.
    void waitForWrites();

protected:
    // A notice raised before anyone listened is handed to the first listener.
    void connectNotify(const QMetaMethod& signal) override;

private:
    void _post(std::function<void(HistoryDatabase&)> job);
    void _raise(const QString& title, const QString& message);

    QString _path;
    std::shared_ptr<HistoryDatabase> _database;
    std::unique_ptr<QThreadPool> _worker;
    QMutex _heldLock;
    QList<std::pair<QString, QString>> _heldNotices;
};
