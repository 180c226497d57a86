// The reachability side of MyEquipmentsController: whether each saved device answers.

#include "core/delay.h"
#include "core/display_text.h"
#include "domain/entities/connection_test.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// How long one turn of the event loop may spend opening a pass's first connections before it
// lets the window draw and answer. Opening one costs tens of microseconds, and the answers to one
// turn's worth (a refusal, say) come back together in a later turn: short turns keep both small.
constexpr qint64 kOpeningBudgetNs = 1'000'000;
} // namespace

qint64 MyEquipmentsController::probePort(const QString& porta) {
    return connectionTestPort(porta);
}

QCoro::Task<> MyEquipmentsController::checkConnection(SavedEquipment equipment) {
    co_await _checkConnection(std::move(equipment), nullptr);
}

QCoro::Task<> MyEquipmentsController::_checkConnection(SavedEquipment equipment,
                                                       std::shared_ptr<StatusChanges> changes,
                                                       qsizetype hint) {
    const qint64 port = probePort(equipment.porta());
    const auto alive = _lifetime.watch();
    // The coroutine's own copy of the device is never changed, so this stays valid across waits.
    const QString& id = equipment.id();
    // Held by the coroutine: the controller may go while the attempt runs.
    const auto clock = _clock;
    ++_testsRunning[id];
    bool online = false;
    qint64 connectMicros = -1;
    if (port >= 1 && port <= std::numeric_limits<quint16>::max()) {
        // Timed from the moment it has its place: the wait for one is no part of the answer.
        qint64 started = -1;
        QCoro::Task<bool> attempt = _reachability.attempt(equipment.ip().trimmed(), quint16(port),
                                                          [&] { started = clock->steadyMicros(); });
        online = co_await std::move(attempt);
        if (online)
            connectMicros = std::max<qint64>(0, clock->steadyMicros() - started);
    }
    if (alive.expired())
        co_return;
    if (--_testsRunning[id] == 0)
        _testsRunning.remove(id);
    _updateEquipmentStatus(id, online, connectMicros, changes.get(), hint);
}

struct MyEquipmentsController::Pass {
    // The list as it was when the pass started: devices added meanwhile wait for the next pass.
    QList<SavedEquipment> snapshot;
    qsizetype next = 0;
    std::shared_ptr<StatusChanges> changes = std::make_shared<StatusChanges>();
    // Devices that a test of their own was already testing when the pass came to them.
    QStringList leftToRunningTests;
};

QCoro::Task<> MyEquipmentsController::checkAllConnections() {
    if (_equipments.isEmpty())
        co_return;
    QCoro::Task<> pass = _reachability.runPass();
    co_await std::move(pass);
}

QCoro::Task<> MyEquipmentsController::_runPass() {
    if (_equipments.isEmpty())
        co_return;
    const auto alive = _lifetime.watch();
    const auto pass = std::make_shared<Pass>();
    pass->snapshot = _equipments.items();
    // As many workers as places: the devices wait their turn as an index into the snapshot, not
    // as a suspended test each, so a long list costs no more memory than a short one.
    const qsizetype workerCount =
        std::min<qsizetype>(pass->snapshot.size(), _reachability.maxAttemptsInFlight());
    std::vector<QCoro::Task<>> workers;
    workers.reserve(std::size_t(workerCount));
    QElapsedTimer slice;
    slice.start();
    for (qsizetype i = 0; i < workerCount; ++i) {
        // The first connections are opened a few milliseconds' worth at a time, so that the
        // window keeps answering while they start.
        if (slice.nsecsElapsed() > kOpeningBudgetNs) {
            co_await delay(std::chrono::milliseconds(0));
            if (alive.expired())
                break;
            slice.restart();
        }
        workers.push_back(_passWorker(pass));
    }
    for (auto& worker : workers)
        co_await worker;
    // The pass ends when every device has a result, those left to a test already running
    // included: a caller that awaits the pass reads the state of the whole list.
    const auto stillRunning = [&] {
        return std::any_of(pass->leftToRunningTests.cbegin(), pass->leftToRunningTests.cend(),
                           [&](const QString& id) { return _testsRunning.contains(id); });
    };
    while (!alive.expired() && stillRunning())
        co_await delay(std::chrono::milliseconds(20));
    if (alive.expired())
        co_return;
    _flushHistory();
    _reportStatusChanges(*pass->changes);
    _passFinished.notify();
}

QCoro::Task<> MyEquipmentsController::_passWorker(std::shared_ptr<Pass> pass) {
    const auto alive = _lifetime.watch();
    while (!alive.expired() && pass->next < pass->snapshot.size()) {
        const qsizetype row = pass->next++;
        const SavedEquipment& equipment = pass->snapshot.at(row);
        // A device still being tested on its own is left to that test: testing it twice at
        // once would only take a place from another device.
        if (_testsRunning.contains(equipment.id())) {
            pass->leftToRunningTests.append(equipment.id());
            continue;
        }
        QCoro::Task<> test = _checkConnection(equipment, pass->changes, row);
        co_await std::move(test);
    }
}

const ReachabilityHistory* MyEquipmentsController::reachabilityHistory(const QString& equipmentId) const {
    const auto found = _history.constFind(equipmentId);
    return found == _history.cend() ? nullptr : &*found;
}

void MyEquipmentsController::_updateEquipmentStatus(const QString& equipmentId, bool isOnline,
                                                    qint64 connectMicros, StatusChanges* changes,
                                                    qsizetype hint) {
    _lastReachability.insert(equipmentId, isOnline);
    // Applied to the record in the list now, so an edit made while the test ran is kept. A pass
    // knows where each device was when it started, which is almost always where it still is.
    const auto isAt = [&](qsizetype i) { return _equipments.at(i).id() == equipmentId; };
    qsizetype index = hint >= 0 && hint < _equipments.size() && isAt(hint) ? hint : -1;
    for (qsizetype i = 0; index < 0 && i < _equipments.size(); ++i) {
        if (isAt(i))
            index = i;
    }
    if (index < 0)
        return; // removed while it was tested

    // The history first: whoever redraws on the replacement reads it.
    ReachabilityHistory& history = _history[equipmentId];
    const ReachabilitySample* previous = history.latest();
    // A turn needs a state before it: the first test after start-up is no change.
    if (changes && previous && previous->online != isOnline)
        (isOnline ? changes->cameOnline : changes->wentOffline)
            .append(displayText(_equipments.at(index).customName()));
    const ReachabilitySample sample{.atMs = _clock->currentMSecsSinceEpoch(),
                                    .online = isOnline,
                                    .connectMicros = isOnline ? connectMicros : -1};
    history.record(sample);
    if (_historyStore) {
        _historyBatch.append({equipmentId, sample});
        if (!changes)
            _historyFlush.request();
    }
    _equipments.replace(index, _equipments.at(index).copyWith({.isOnline = isOnline}));
}

namespace {

const QString kWentOfflineTitle = QStringLiteral("Atenção");
const QString kCameOnlineTitle = QStringLiteral("Dispositivos Online");
constexpr qsizetype kNamesInBanner = 5;

// "2 dispositivos ficaram offline: Inversor 1, PDU 3", the names cut short after a few.
QString changeSentence(const QStringList& names, const QString& one, const QString& many) {
    QStringList shown = names.mid(0, kNamesInBanner);
    QString list = shown.join(u", ");
    if (names.size() > kNamesInBanner)
        list += u" e mais "_s + QString::number(names.size() - kNamesInBanner);
    return QString::number(names.size()) + (names.size() == 1 ? one : many) + list;
}

} // namespace

void MyEquipmentsController::_reportStatusChanges(const StatusChanges& changes) {
    // Only for someone looking at the list; a pass in the background speaks to nobody.
    if (_activeTab != PageTabs::kMyDevices)
        return;
    QStringList sentences;
    if (!changes.wentOffline.isEmpty())
        sentences.append(changeSentence(changes.wentOffline, u" dispositivo ficou offline: "_s,
                                        u" dispositivos ficaram offline: "_s));
    if (!changes.cameOnline.isEmpty())
        sentences.append(changeSentence(changes.cameOnline, u" dispositivo voltou a ficar online: "_s,
                                        u" dispositivos voltaram a ficar online: "_s));
    if (sentences.isEmpty())
        return;
    const bool lost = !changes.wentOffline.isEmpty();
    notify(lost ? kWentOfflineTitle : kCameOnlineTitle, sentences.join(u'\n'), lost);
}

void MyEquipmentsController::_flushHistory() const {
    if (_historyStore && !_historyBatch.isEmpty())
        _historyStore->record(std::exchange(_historyBatch, {}));
}

void MyEquipmentsController::_forgetHistory(const QStringList& removedIds) {
    if (!_historyStore || removedIds.isEmpty())
        return;
    // A result gathered before the removal must not bring the device's rows back after it.
    _historyBatch.removeIf([&](const ReachabilityRecord& r) { return removedIds.contains(r.equipmentId); });
    _historyStore->forget(removedIds);
}

QCoro::Task<ReachabilityTimeline> MyEquipmentsController::historyTimeline(QString equipmentId, qint64 fromMs,
                                                                          qint64 toMs) const {
    if (!_historyStore)
        co_return ReachabilityTimeline(fromMs, toMs, {{fromMs, toMs, WatchState::Unwatched}}, {});
    // What this run has gathered and not yet handed over is part of the answer.
    _flushHistory();
    const auto store = _historyStore; // the controller may go while the read runs
    // Made in a statement of its own, then awaited: GCC 12 destroys twice an argument that lives
    // across a suspension.
    QCoro::Task<ReachabilityTimeline> reading = store->timeline(std::move(equipmentId), fromMs, toMs);
    co_return co_await std::move(reading);
}

void MyEquipmentsController::_startAutoPing() {
    if (!_tabPasses.isActive())
        _tabPasses = _reachability.keepPassing();
}

void MyEquipmentsController::_stopAutoPing() {
    _tabPasses.cancel();
}
