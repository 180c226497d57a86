/*
 * Keeps the saved devices and their groups in two lists in memory, and changes those lists first
 * and the preference store second. Loading reads the groups, then the devices, and gives each
 * device a group that exists. Edits change a list and then await `_storeOrReport`, which hands the
 * write to `_store` and shows a notice if it is refused. `_store` runs one write at a time and
 * keeps a copy of what was last read or written, so that a refused write can put the lists back.
 * Code that resumes after a suspension checks its lifetime watch before it touches a member,
 * because the controller may be gone by then.
 */
#include "presentation/controllers/my_equipments_controller.h"

#include "presentation/shell/notice.h"

#include <QDateTime>
#include <QPromise>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

// Finishes a store's promise however the store ends, so that no later store waits for ever.
struct FinishedAtEnd {
    // Owned jointly with `_store`, so finishing it needs no member of the controller and works
    // even when the controller went during the write.
    std::shared_ptr<QPromise<void>> promise;
    ~FinishedAtEnd() { promise->finish(); }
};

const QString kDefaultGroupName = u"Geral"_s;
const QString kManualHost = u"Manual"_s;
const QString kDefaultProtocol = u"http"_s;

const QString kErrorTitle = u"Erro"_s;
const QString kNameTakenMessage = u"Já existe um grupo com este nome"_s;
const QString kTooManyGroupsMessage =
    u"Não é possível ter mais de %1 grupos"_s.arg(EquipmentGroup::kMaxGroups);
const QString kAlreadySavedTitle = u"Atenção"_s;
const QString kAlreadySavedMessage = u"Este dispositivo já está cadastrado em Meus Equipamentos"_s;

// Whether two records agree in what a change can alter; `updatedAt` and the reachability
// result are renewed by every test and are not part of it.
bool sameStoredContent(const SavedEquipment& a, const SavedEquipment& b) {
    // A field that a change can alter belongs in this comparison: left out, a refused change to it
    // would stay in memory as if it had been stored.
    const auto& x = a.fields();
    const auto& y = b.fields();
    return x.id == y.id && x.customName == y.customName && x.host == y.host && x.mac == y.mac &&
           x.ip == y.ip && x.porta == y.porta && x.ziraOs == y.ziraOs && x.hardware == y.hardware &&
           x.modelo == y.modelo && x.groupId == y.groupId && x.protocol == y.protocol &&
           x.createdAt == y.createdAt;
}

QString describeStoreError(const std::exception& error) {
    if (const auto* store = dynamic_cast<const PreferenceStoreError*>(&error))
        return store->message();
    return QString::fromUtf8(error.what());
}

} // namespace

MyEquipmentsController::MyEquipmentsController(std::shared_ptr<PreferenceStore> store,
                                               std::shared_ptr<FileDialogs> fileDialogs,
                                               ConnectionProbe probe, std::shared_ptr<const TimeSource> clock,
                                               std::shared_ptr<ReachabilityHistoryRepository> historyStore,
                                               ReachabilityScheduler::Settings reachability)
    : _storage(std::move(store))
    , _fileDialogs(std::move(fileDialogs))
    , _clock(std::move(clock))
    , _reachability(std::move(probe), std::move(reachability))
    , _historyStore(std::move(historyStore)) {
    // The callback holds a bare `this`, which is enough because the scheduler is a member and goes
    // with the controller.
    _reachability.setPass([this] { return _runPass(); });
}

MyEquipmentsController::~MyEquipmentsController() = default;

void MyEquipmentsController::onInit() {
    // The task is not awaited: it starts at once and carries on by itself after its first
    // suspension, so the lists may still be empty when this returns.
    loadData();
}

void MyEquipmentsController::onClose() {
    _stopAutoPing();
}

void MyEquipmentsController::setActiveTab(int tab) {
    // `_activeTab` is empty until the first call, so that call is told apart from a later switch
    // even when the tab is the same.
    const bool first = !_activeTab;
    if (!first && *_activeTab == tab)
        return;
    _activeTab = tab;
    if (tab != PageTabs::kMyDevices) {
        _stopAutoPing();
        return;
    }
    // Opening the tab tests every device at once, then every period. The page tells the tab as
    // soon as it has the controller: told first, the tab's opening may be what created it, and
    // the immediate test is the one at the end of loading.
    if (!first)
        checkAllConnections();
    _startAutoPing();
}

QString MyEquipmentsController::_newId() {
    // Takes the clock's milliseconds, or one more than the last number when the clock has not
    // moved past it. With `_lastIssuedId` at 5000, a call at 5000 gives 5001, and a next call
    // after the clock was set back to 4000 gives 5002. Groups and devices draw on the same
    // counter, so two ids made in one run never meet.
    _lastIssuedId = std::max(QDateTime::currentMSecsSinceEpoch(), _lastIssuedId + 1);
    return QString::number(_lastIssuedId);
}

QCoro::Task<> MyEquipmentsController::loadData() {
    const auto alive = _lifetime.watch();
    // Copies set aside by an earlier run stay on offer, whatever this load finds.
    _refreshSetAside();
    QList<EquipmentGroup> groups;
    try {
        groups = co_await _storage.getGroups();
    } catch (const std::exception&) {
        // The device list is never read after this, so the next save would replace it unseen.
        if (!alive.expired())
            _keepUnreadableData(
                {EquipmentStorageDatasource::kGroupsKey, EquipmentStorageDatasource::kEquipmentsKey});
        co_return;
    }
    if (alive.expired())
        co_return;
    _groups.reset(std::move(groups));
    // Taken from the list just filled, so both share one buffer until the list changes;
    // `_returnToStoredLists` uses that to see that there is nothing to undo.
    _storedGroups = _groups.items();

    QList<SavedEquipment> equipments;
    try {
        equipments = co_await _storage.getEquipments();
    } catch (const std::exception&) {
        // The groups were read and stay in the list, so only the device key is passed on here.
        if (!alive.expired())
            _keepUnreadableData({EquipmentStorageDatasource::kEquipmentsKey});
        co_return;
    }
    if (alive.expired())
        co_return;
    _equipments.reset(std::move(equipments));
    _storedEquipments = _equipments.items();

    // A store without groups gets the default one. If that write is refused, the group is taken
    // away again, and the repair below is skipped because it would have no group to fall back on.
    if (_groups.isEmpty()) {
        _appendGroup(kDefaultGroupName);
        co_await _storeOrReport(true, false);
        if (alive.expired())
            co_return;
    }

    if (!_equipments.isEmpty() && !_groups.isEmpty()) {
        // Every device must sit in a group that exists, or no card would show it.
        const QString fallback = _groups.at(0).id();
        bool repaired = false;
        for (qsizetype i = 0; i < _equipments.size(); ++i) {
            const auto& groupId = _equipments.at(i).groupId();
            const bool known =
                groupId && std::any_of(_groups.items().cbegin(), _groups.items().cend(),
                                       [&](const EquipmentGroup& g) { return g.id() == *groupId; });
            // Covers a device without a group and one whose group is gone. With groups 1 and 2, a
            // device that names group 7 moves to group 1.
            if (!known) {
                _equipments.replace(i, _equipments.at(i).copyWith({.groupId = fallback}));
                repaired = true;
            }
        }
        // One write after the loop covers all the moved devices, and an intact list causes no
        // write at all.
        if (repaired) {
            co_await _storeOrReport(false, true);
            if (alive.expired())
                co_return;
        }
    }

    for (const auto& group : _groups.items())
        _expandedGroups.insert(group.id(), true);
    checkAllConnections();
}

// The list must already hold the change. False means that the write was refused, the lists have
// been put back and the user has been told.
QCoro::Task<bool> MyEquipmentsController::saveEquipments() {
    co_return co_await _storeOrReport(false, true);
}

QCoro::Task<bool> MyEquipmentsController::saveGroups() {
    co_return co_await _storeOrReport(true, false);
}

// Writes the lists that the flags name and returns nothing on success, or the text of the refusal.
// At least one flag must be true, since the last branch below writes the devices whatever their
// flag says. Callers change the lists before calling.
QCoro::Task<std::optional<QString>> MyEquipmentsController::_store(bool groups, bool equipments) {
    const auto alive = _lifetime.watch();
    // Counted before any wait and even if the store is later refused, so that an import merging at
    // this moment sees that the lists moved and merges again.
    ++_listChanges;
    // One store at a time, so that the store ends with the lists as they are now. When the store
    // before this one was refused, the lists went back to what the store holds, and this call's
    // change with them: it is refused for the same reason.
    const quint64 refusalsBefore = _storeRefusals;
    // A loop, because several calls may wait for the same store: the first to resume puts its own
    // future here, and the others must then wait for that one.
    while (_storeUnderWay.isRunning()) {
        // A copy, since another call may replace `_storeUnderWay` while this one is suspended.
        QFuture<void> previous = _storeUnderWay;
        co_await previous;
        if (alive.expired())
            co_return std::nullopt;
    }
    if (_storeRefusals != refusalsBefore)
        co_return _lastStoreRefusal;
    auto underWay = std::make_shared<QPromise<void>>();
    // Started before the future is published, because waiting calls go by `isRunning()`. Nothing
    // suspends between the end of the loop and the assignment below, so two calls cannot both take
    // the turn.
    underWay->start();
    _storeUnderWay = underWay->future();
    // Destroyed when the coroutine ends, after the stored copies or the refusal count are settled,
    // so the next call in line reads final values.
    const FinishedAtEnd finishedAtEnd{underWay};

    // Copied only when this call's turn comes, so changes made during the wait are included. The
    // lists may change again during the write, and these copies then tell exactly what was
    // written.
    const QList<EquipmentGroup> groupsToStore = _groups.items();
    const QList<SavedEquipment> equipmentsToStore = _equipments.items();
    std::optional<QString> failure;
    try {
        // The save is made in a statement of its own, then awaited: a long list is written on
        // the writer thread, and GCC 12 destroys twice an argument that lives across a suspension.
        // Both lists go in one write, so that they never disagree in the store.
        QCoro::Task<> saving = groups && equipments ? _storage.saveLists(groupsToStore, equipmentsToStore)
                               : groups             ? _storage.saveGroups(groupsToStore)
                                                    : _storage.saveEquipments(equipmentsToStore);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = describeStoreError(error);
    }
    if (alive.expired())
        co_return failure;
    if (!failure) {
        // Only a list that was written moves forward; the other may hold a change whose own store
        // is still waiting.
        if (groups)
            _storedGroups = groupsToStore;
        if (equipments)
            _storedEquipments = equipmentsToStore;
        co_return std::nullopt;
    }
    ++_storeRefusals;
    _lastStoreRefusal = *failure;
    _returnToStoredLists();
    co_return failure;
}

// The usual last step of an edit. The import calls `_store` directly instead, because it reports a
// refusal in its own notice.
QCoro::Task<bool> MyEquipmentsController::_storeOrReport(bool groups, bool equipments) {
    const auto alive = _lifetime.watch();
    const auto failure = co_await _store(groups, equipments);
    if (!failure)
        co_return true;
    if (!alive.expired())
        notify(kSaveRefusedTitle, kSaveRefusedMessage + *failure, true);
    co_return false;
}

void MyEquipmentsController::_returnToStoredLists() {
    // A shared buffer proves that nothing changed since the last load or store. A buffer of its
    // own may still hold equal content, and then the reset is merely unnecessary.
    if (!_groups.items().isSharedWith(_storedGroups))
        _groups.reset(_storedGroups);
    if (!_equipments.items().isSharedWith(_storedEquipments)) {
        // A device the failed change did not touch stays as it is in memory; the others return
        // as stored. Either way the last reachability result stays: it was never stored, and
        // is still true.
        QHash<QString, qsizetype> current;
        for (qsizetype i = 0; i < _equipments.size(); ++i)
            current.insert(_equipments.at(i).id(), i);
        QList<SavedEquipment> restored;
        restored.reserve(_storedEquipments.size());
        // Walking the stored list restores its order, brings back removed devices and drops added
        // ones. If A, B, C are stored and memory holds A, a changed C and a new D, the result is A
        // from memory, then B and C as stored.
        for (const auto& stored : _storedEquipments) {
            const auto found = current.constFind(stored.id());
            if (found != current.cend() && sameStoredContent(_equipments.at(*found), stored)) {
                restored.append(_equipments.at(*found));
            } else {
                SavedEquipmentFields fields = stored.fields();
                fields.isOnline = _lastReachability.value(stored.id(), false);
                restored.append(SavedEquipment(std::move(fields)));
            }
        }
        _equipments.reset(std::move(restored));
    }
    // `deleteGroup` drops the expanded entry before its store, so a group that comes back after a
    // refusal needs a new one.
    for (const auto& group : _groups.items()) {
        if (!_expandedGroups.contains(group.id()))
            _expandedGroups.insert(group.id(), true);
    }
}

// Changes memory only: the caller has to store the groups afterwards.
EquipmentGroup MyEquipmentsController::_appendGroup(const QString& name) {
    EquipmentGroup group(_newId(), name);
    _groups.append(group);
    _expandedGroups.insert(group.id(), true);
    return group;
}

// The name is taken by value, as in the other coroutines here, because a reference could dangle
// once the caller has gone on.
QCoro::Task<bool> MyEquipmentsController::addGroup(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    // Names are compared trimmed and without regard to case: with "Casa" in the list, " CASA " is
    // refused.
    const QString wanted = trimmed.toLower();
    for (const auto& group : _groups.items()) {
        if (group.name().toLower() == wanted) {
            notify(kErrorTitle, kNameTakenMessage, true);
            co_return false;
        }
    }
    if (_groups.size() >= EquipmentGroup::kMaxGroups) {
        notify(kErrorTitle, kTooManyGroupsMessage, true);
        co_return false;
    }
    _appendGroup(trimmed);
    co_return co_await _storeOrReport(true, false);
}

QCoro::Task<bool> MyEquipmentsController::editGroupName(QString groupId, QString newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString wanted = trimmed.toLower();
    for (const auto& group : _groups.items()) {
        // The group itself is left out of the comparison, so "casa" can be renamed to "Casa".
        if (group.id() != groupId && group.name().toLower() == wanted) {
            notify(kErrorTitle, kNameTakenMessage, true);
            co_return false;
        }
    }
    for (qsizetype i = 0; i < _groups.size(); ++i) {
        if (_groups.at(i).id() == groupId) {
            // The id is kept, since devices refer to their group by id and would otherwise lose
            // it.
            _groups.replace(i, EquipmentGroup(groupId, trimmed));
            co_return co_await _storeOrReport(true, false);
        }
    }
    co_return false;
}

QCoro::Task<> MyEquipmentsController::deleteGroup(QString groupId) {
    // Runs from the end, so that a removal does not shift the entries still to be visited.
    for (qsizetype i = _groups.size() - 1; i >= 0; --i) {
        if (_groups.at(i).id() == groupId)
            _groups.removeAt(i);
    }
    _expandedGroups.remove(groupId);
    // The ids are collected now because the records are gone from the list by the time their
    // history is forgotten.
    QStringList removed;
    for (qsizetype i = _equipments.size() - 1; i >= 0; --i) {
        if (_equipments.at(i).groupId() == groupId) {
            removed.append(_equipments.at(i).id());
            _equipments.removeAt(i);
        }
    }
    const auto alive = _lifetime.watch();
    const bool stored = co_await _storeOrReport(true, true);
    // Only what is really gone is forgotten: a refused delete brings the devices back whole.
    if (stored && !alive.expired()) {
        _forgetRemovedDevices();
        _forgetHistory(removed);
    }
}

QCoro::Task<QString> MyEquipmentsController::ensureGroupForNewEquipment() {
    if (!_groups.isEmpty())
        co_return _groups.at(0).id();
    const EquipmentGroup group = _appendGroup(kDefaultGroupName);
    const auto alive = _lifetime.watch();
    const bool stored = co_await _storeOrReport(true, false);
    // An empty id tells the caller that no group is available: the refused store has already taken
    // the new one out of the list.
    if (!stored)
        co_return QString();
    if (!alive.expired())
        _groups.refresh();
    co_return group.id();
}

bool MyEquipmentsController::isDeviceAlreadySaved(const Device& device) const {
    return std::any_of(_equipments.items().cbegin(), _equipments.items().cend(),
                       [&](const SavedEquipment& saved) {
                           // The placeholder stands in for an unknown MAC, and manual entries all
                           // carry it, so it must not count as a match. Failing the MAC, address
                           // and port must both agree: the same address on another port is a
                           // different device.
                           return (saved.mac() != kPlaceholder && saved.mac() == device.mac()) ||
                                  (saved.ip() == device.ip() && saved.porta() == device.porta());
                       });
}

QCoro::Task<bool> MyEquipmentsController::addEquipmentFromDiscovered(Device device, QString name,
                                                                     std::optional<QString> groupId) {
    if (isDeviceAlreadySaved(device)) {
        notify(kAlreadySavedTitle, kAlreadySavedMessage, true);
        co_return false;
    }
    const auto alive = _lifetime.watch();
    QString targetGroup;
    const bool groupExists =
        groupId && std::any_of(_groups.items().cbegin(), _groups.items().cend(),
                               [&](const EquipmentGroup& g) { return g.id() == *groupId; });
    if (groupExists) {
        targetGroup = *groupId;
    } else {
        // A missing or unknown group leads to the first group, or to a new default one. That may
        // suspend for a store, hence the check of the watch before members are used again.
        targetGroup = co_await ensureGroupForNewEquipment();
        if (alive.expired() || targetGroup.isEmpty())
            co_return false;
    }

    const Timestamp now = Timestamp::now();
    const SavedEquipment record(SavedEquipmentFields{
        .id = _newId(),
        .customName = name.isEmpty() ? device.host() : name,
        .host = device.host(),
        .mac = device.mac(),
        .ip = device.ip(),
        .porta = device.porta(),
        .ziraOs = device.ziraOs(),
        .hardware = device.hardware(),
        .modelo = device.modelo(),
        .groupId = targetGroup,
        .protocol = kDefaultProtocol,
        .createdAt = now,
        .updatedAt = now,
    });
    _equipments.append(record);
    const bool stored = co_await _storeOrReport(false, true);
    // After a refusal the new record is already out of the list, so it is not tested.
    if (alive.expired() || !stored)
        co_return stored;
    _equipments.refresh();
    _groups.refresh();
    checkConnection(record);
    co_return true;
}

QCoro::Task<bool> MyEquipmentsController::addManualEquipment(QString customName, QString groupId, QString ip,
                                                             QString porta) {
    const Timestamp now = Timestamp::now();
    // The group id and address are stored as given, without the duplicate check that discovered
    // devices go through, so the caller must pass a group that exists.
    const SavedEquipment record(SavedEquipmentFields{
        .id = _newId(),
        .customName = customName,
        .host = kManualHost,
        .mac = kPlaceholder,
        .ip = ip,
        .porta = porta,
        .ziraOs = kPlaceholder,
        .hardware = kPlaceholder,
        .modelo = kPlaceholder,
        .groupId = groupId,
        .protocol = kDefaultProtocol,
        .createdAt = now,
        .updatedAt = now,
    });
    _equipments.append(record);
    const auto alive = _lifetime.watch();
    const bool stored = co_await _storeOrReport(false, true);
    if (stored && !alive.expired())
        checkConnection(record);
    co_return stored;
}

QCoro::Task<> MyEquipmentsController::removeEquipment(QString equipmentId) {
    for (qsizetype i = _equipments.size() - 1; i >= 0; --i) {
        if (_equipments.at(i).id() == equipmentId)
            _equipments.removeAt(i);
    }
    const auto alive = _lifetime.watch();
    const bool stored = co_await _storeOrReport(false, true);
    // A refused removal puts the device back in the list, so what is remembered about it is
    // dropped only after a successful store.
    if (stored && !alive.expired()) {
        _forgetRemovedDevices();
        _forgetHistory({equipmentId});
    }
}

QCoro::Task<bool> MyEquipmentsController::updateEquipmentGroup(QString equipmentId, QString groupId) {
    for (qsizetype i = 0; i < _equipments.size(); ++i) {
        if (_equipments.at(i).id() == equipmentId) {
            _equipments.replace(i, _equipments.at(i).copyWith({.groupId = groupId}));
            co_return co_await _storeOrReport(false, true);
        }
    }
    // An id that is not in the list counts as success because nothing had to be stored, whereas
    // `editGroupName` returns false in that case.
    co_return true;
}
