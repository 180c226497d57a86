/*
 * Hands every use of the database to a pool of one thread, as jobs that run in the order they were
 * posted. Writes return nothing, while a read comes back through a future that the caller awaits.
 * Notices travel the other way: the database calls _raise, which queues them to this object's
 * thread, where they are emitted or held until connectNotify sees a listener.
 */
#include "data/datasources/reachability_history_store.h"

#include "data/datasources/history_database.h"

#include <QMetaMethod>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <utility>

using namespace Qt::StringLiterals;

QString ReachabilityHistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + kFileName;
}

ReachabilityHistoryStore::ReachabilityHistoryStore(QString path, qint64 sizeLimitBytes)
    : _path(std::move(path))
    , _worker(std::make_unique<QThreadPool>()) {
    _database = std::make_shared<HistoryDatabase>(
        _path, sizeLimitBytes,
        [this](const QString& title, const QString& message) { _raise(title, message); });
    // One thread keeps the jobs in order and never lets two touch the database at once; without an
    // expiry, that thread stays for the whole life of the store.
    _worker->setMaxThreadCount(1);
    _worker->setExpiryTimeout(-1);
}

// The close is a job too, so the database is closed on the worker thread. The second wait must end
// before the members go, because the database's notice callback uses this object.
ReachabilityHistoryStore::~ReachabilityHistoryStore() {
    _worker->waitForDone();
    _post([](HistoryDatabase& database) { database.close(); });
    _worker->waitForDone();
}

void ReachabilityHistoryStore::_post(std::function<void(HistoryDatabase&)> job) {
    _worker->start([database = _database, job = std::move(job)] { job(*database); });
}

void ReachabilityHistoryStore::record(QList<ReachabilityRecord> results) {
    if (results.isEmpty())
        return;
    _post([results = std::move(results)](HistoryDatabase& database) { database.record(results); });
}

void ReachabilityHistoryStore::forget(QStringList equipmentIds) {
    if (equipmentIds.isEmpty())
        return;
    _post([ids = std::move(equipmentIds)](HistoryDatabase& database) { database.forget(ids); });
}

QCoro::Task<ReachabilityTimeline> ReachabilityHistoryStore::timeline(QString equipmentId, qint64 fromMs,
                                                                     qint64 toMs) {
    // Shared because std::function needs a job that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<ReachabilityTimeline>>();
    QFuture<ReachabilityTimeline> read = promise->future();
    promise->start();
    _post([promise, id = std::move(equipmentId), fromMs, toMs](HistoryDatabase& database) {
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
            // Tested when the queued call runs, not when the notice was raised, so a listener
            // connected in between gets it directly.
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
    // Queued because connectNotify runs on whichever thread makes the connection, while the signal
    // is to be emitted on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QList<std::pair<QString, QString>> held;
            {
                const QMutexLocker lock(&_heldLock);
                // The swap empties the list under the lock, so each held notice goes out once and
                // no listener runs with the lock held.
                held.swap(_heldNotices);
            }
            for (const auto& [title, message] : held)
                emit noticeRaised(title, message);
        },
        Qt::QueuedConnection);
}
