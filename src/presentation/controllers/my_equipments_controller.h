#pragma once

#include "core/coalesced_call.h"
#include "core/controller.h"
#include "core/file_dialogs.h"
#include "core/lifetime.h"
#include "core/observable.h"
#include "core/preference_store.h"
#include "core/signal.h"
#include "core/tcp_probe.h"
#include "core/time_source.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "data/models/backup_contents.h"
#include "domain/entities/device.h"
#include "domain/entities/equipment_group.h"
#include "domain/entities/reachability_history.h"
#include "domain/entities/saved_equipment.h"
#include "domain/repositories/reachability_history_repository.h"
#include "domain/usecases/backup_merge.h"
#include "presentation/controllers/reachability_scheduler.h"
#include "presentation/shell/notice.h"

#include <QFuture>
#include <QHash>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// Where a scan last found a saved device whose address or web port is no longer the one saved.
struct AddressOffer {
    QString ip;
    QString porta;
    friend bool operator==(const AddressOffer&, const AddressOffer&) = default;
};

// Everything "Meus Dispositivos" shows: the saved devices, the groups and which group cards are
// open. Every change of a list is stored at once. What the user must be told (a refused save, a
// backup read, devices that went offline) goes out as a notice.
class MyEquipmentsController : public NoticeSource, public Controller {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kConnectionTimeout = ReachabilityScheduler::kConnectionTimeout;

    // `reachability` sets when and how many connection tests run; see ReachabilityScheduler.
    MyEquipmentsController(std::shared_ptr<PreferenceStore> store, std::shared_ptr<FileDialogs> fileDialogs,
                           ConnectionProbe probe = canConnect,
                           std::shared_ptr<const TimeSource> clock = systemTimeSource(),
                           std::shared_ptr<ReachabilityHistoryRepository> historyStore = nullptr,
                           ReachabilityScheduler::Settings reachability = {});
    ~MyEquipmentsController() override;

    // The edit dialog replaces an entry itself and then saves, so the list is writable.
    ObservableList<SavedEquipment>& equipments() { return _equipments; }
    ObservableList<EquipmentGroup>& groups() { return _groups; }
    ObservableMap<QString, bool>& expandedGroups() { return _expandedGroups; }

    QCoro::Task<> loadData();
    // Each operation that changes a list stores it before it completes. When the store refuses,
    // the lists go back to what the store holds (reachability results kept), a red banner says
    // why, and the operation reports that nothing was saved: the lists never show what is not
    // stored. The two saves return whether the list was stored.
    QCoro::Task<bool> saveEquipments();
    QCoro::Task<bool> saveGroups();

    QCoro::Task<bool> addGroup(QString name);
    QCoro::Task<bool> editGroupName(QString groupId, QString newName);
    QCoro::Task<> deleteGroup(QString groupId);
    // An empty id when a new group was needed and could not be stored.
    QCoro::Task<QString> ensureGroupForNewEquipment();

    bool isDeviceAlreadySaved(const Device& device) const;
    QCoro::Task<bool> addEquipmentFromDiscovered(Device device, QString name, std::optional<QString> groupId);
    // True when the device was stored.
    QCoro::Task<bool> addManualEquipment(QString customName, QString groupId, QString ip, QString porta);
    QCoro::Task<> removeEquipment(QString equipmentId);
    // False when the store refused the move; a device that is gone is nothing to move.
    QCoro::Task<bool> updateEquipmentGroup(QString equipmentId, QString groupId);

    // Reachability: a TCP connection to the device's address and web port. Every test waits
    // for a place among the scheduler's bounded number in flight.
    QCoro::Task<> checkConnection(SavedEquipment equipment);
    // A pass over the whole list; while one runs, the one that follows it. Ends when that pass
    // has ended.
    QCoro::Task<> checkAllConnections();
    // The scheduler of every test of this list, which the background watch shares.
    ReachabilityScheduler& reachability() { return _reachability; }
    // The port a test uses: `porta` read as an integer, or 80 when it is not one. Values that are
    // numbers but no TCP port come back as they are, and their test fails.
    static qint64 probePort(const QString& porta);
    // Told at the end of every pass of checkAllConnections, whoever started it, once every
    // device of the pass has its result.
    Signal<>& passFinished() { return _passFinished; }

    // What the latest tests of a device found, or nullptr before its first test. In memory only;
    // valid until the next change of `equipments`.
    const ReachabilityHistory* reachabilityHistory(const QString& equipmentId) const;
    const TimeSource& clock() const { return *_clock; }
    // The history on disk, which every test result reaches, a pass's results together; none
    // when the controller was made without one.
    ReachabilityHistoryRepository* historyStore() const { return _historyStore.get(); }
    // What the history on disk holds of a device between two moments: all of it "not watched"
    // when there is no history.
    QCoro::Task<ReachabilityTimeline> historyTimeline(QString equipmentId, qint64 fromMs, qint64 toMs) const;

    // New addresses of saved devices, by device `id`, as the scans found them. In memory only:
    // nothing is stored until the user applies one.
    const ObservableMap<QString, AddressOffer>& addressOffers() const { return _addressOffers; }
    void offerAddress(const QString& equipmentId, const AddressOffer& offer);
    void withdrawAddressOffer(const QString& equipmentId);
    // Gives the device the address on offer, saves the list and tests the device, as an edit
    // does; false when there is no such offer or device, or when the store refused it.
    QCoro::Task<bool> applyAddressOffer(QString equipmentId);

    // Backups: a JSON file of everything, or of part of one group, and merging one back. A
    // file larger than kMaxBackupFileBytes, a text of a record longer than kMaxTextLength or more
    // than EquipmentGroup::kMaxGroups groups is refused whole: no real site comes near any.
    static constexpr qint64 kMaxBackupFileBytes = qint64(64) * 1024 * 1024;
    QCoro::Task<> exportBackup();
    QCoro::Task<> exportSpecificGroup(QString groupId, QList<QString> selectedIds);
    QCoro::Task<> importBackup();
    // Merges every record of the set-aside copies at `copyKeys` that can still be read, as an
    // import of a file holding them would, and says how many came back and how many could not
    // be read. Past EquipmentGroup::kMaxGroups it keeps what fits and says what was left behind
    // (see BackupMergeRules::keepWhatFits). The copies go once everything in them is back;
    // otherwise they stay, and stay on offer.
    QCoro::Task<> recoverUnreadableData(QStringList copyKeys);

    // The set-aside copies of lists that could not be read, as the store holds them: on offer
    // until the user has them back or lets them go, across runs.
    const QStringList& setAsideCopies() const { return _setAsideCopies; }
    QCoro::Task<> recoverSetAsideLists();
    // Removes every set-aside copy; false, with the banner of refused saves, when the store
    // refused it.
    QCoro::Task<bool> discardSetAsideLists();

    void onInit() override;
    void onClose() override;

    // The tab on show, as the page tells it (PageTabs). Reachability is polled while the saved
    // devices are on show, and the changes it finds are told only then.
    void setActiveTab(int tab);

    // Whether the tab on show keeps the periodic passes going.
    bool isAutoPingActive() const { return _tabPasses.isActive(); }

signals:
    void setAsideCopiesChanged();

private:
    // The devices whose state turned during one pass, by name.
    struct StatusChanges {
        QStringList wentOffline;
        QStringList cameOnline;
    };

    // One pass over the list as it is when the pass starts, a bounded number of devices at a
    // time.
    struct Pass;
    QCoro::Task<> _runPass();
    // Tests the pass's devices one after the other, taking the next one untested.
    QCoro::Task<> _passWorker(std::shared_ptr<Pass> pass);
    // `hint`: where the device probably is in the list, or -1.
    QCoro::Task<> _checkConnection(SavedEquipment equipment, std::shared_ptr<StatusChanges> changes,
                                   qsizetype hint = -1);
    void _updateEquipmentStatus(const QString& equipmentId, bool isOnline, qint64 connectMicros = -1,
                                StatusChanges* changes = nullptr, qsizetype hint = -1);
    void _reportStatusChanges(const StatusChanges& changes);
    // Hands the results gathered so far to the history on disk, in one write.
    void _flushHistory() const;
    // Drops the history on disk of devices that were removed and stored so.
    void _forgetHistory(const QStringList& removedIds);
    // Drops the history and the offers of devices that are no longer saved.
    void _forgetRemovedDevices();
    void _startAutoPing();
    void _stopAutoPing();
    // An id for a new record: the current time in milliseconds, moved on by one when two records
    // are made in the same millisecond, so that no two ids of this run are ever equal.
    QString _newId();
    void _keepUnreadableData(const QStringList& keys);
    // Reads again which set-aside copies the store holds.
    void _refreshSetAside();
    // A merge of records into the lists as they are now, made on the thread pool.
    struct MergeOutcome {
        BackupMerge merge;
        QString error; // why the merge was refused, if it was
    };
    QFuture<std::shared_ptr<MergeOutcome>> _mergeBeside(std::shared_ptr<const BackupContents> contents,
                                                        bool keepWhatFits);
    // Merges `contents` into the lists and stores them; the merge is made again when the lists
    // changed meanwhile. Nothing of it stays unless all of it is stored.
    struct Merged {
        std::optional<QString> refusal{}; // why nothing was added, if so
        bool storeRefused = false;        // the refusal is the store's
        int newGroups = 0;
        int newEquipments = 0;
        QStringList leftBehindGroups{};
        int movedFromLeftBehind = 0;
        QString leftBehindHome{};
    };
    QCoro::Task<Merged> _mergeAndStore(std::shared_ptr<const BackupContents> contents,
                                       bool keepWhatFits = false);
    EquipmentGroup _appendGroup(const QString& name);
    static QString _suggestedDate();
    // Stores the lists named, both in one write. On a refusal the lists in memory return to what
    // the store holds, and the store's reason comes back; nothing when everything was stored.
    QCoro::Task<std::optional<QString>> _store(bool groups, bool equipments);
    // As _store, and a refusal is shown in the banner for failed saves.
    QCoro::Task<bool> _storeOrReport(bool groups, bool equipments);
    void _returnToStoredLists();

    EquipmentStorageDatasource _storage;
    std::shared_ptr<FileDialogs> _fileDialogs;
    std::shared_ptr<const TimeSource> _clock;
    // Goes after every pass and test it runs has seen the lifetime token below expire.
    ReachabilityScheduler _reachability;
    ObservableList<SavedEquipment> _equipments;
    ObservableList<EquipmentGroup> _groups;
    ObservableMap<QString, bool> _expandedGroups;
    ObservableMap<QString, AddressOffer> _addressOffers;
    QHash<QString, ReachabilityHistory> _history;
    std::shared_ptr<ReachabilityHistoryRepository> _historyStore;
    // Results not yet handed to the history on disk: a pass's go together at its end, a lone
    // test's at the next turn of the event loop.
    mutable QList<ReachabilityRecord> _historyBatch;
    CoalescedCall _historyFlush{[this] { _flushHistory(); }};
    // The lists as the store holds them, as far as this program wrote or read them.
    QList<SavedEquipment> _storedEquipments;
    QList<EquipmentGroup> _storedGroups;
    // The last reachability result of each device tested, by id: a device brought back after a
    // refused save shows what it showed before.
    QHash<QString, bool> _lastReachability;
    // Devices whose reachability test has not finished yet, by id, with how many tests run.
    QHash<QString, int> _testsRunning;
    // Held while the saved devices are on show.
    Subscription _tabPasses;
    Signal<> _passFinished;
    // Unknown until the page first tells it.
    std::optional<int> _activeTab;
    qint64 _lastIssuedId = 0;
    // Stores asked for, each after a change of the lists' content: a change made while an import
    // was merging shows here.
    quint64 _listChanges = 0;
    // The store under way, if any: a long list is written beside the event loop, and the next
    // store waits for it. Refused stores are counted, with the reason of the last one.
    QFuture<void> _storeUnderWay;
    quint64 _storeRefusals = 0;
    QString _lastStoreRefusal;
    QStringList _setAsideCopies;
    LifetimeToken _lifetime;
};
