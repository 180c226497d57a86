#pragma once

#include "core/preference_store.h"
#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class QThreadPool;

#include <atomic>
#include <functional>
#include <memory>

// Keeps the saved devices and the groups of "Meus Dispositivos" in the preference store, each
// list as one compact JSON array under its own key. No cache: every call reads or writes the
// store, and every save replaces the whole list.
//
// Every save rewrites the store's whole file, so once it holds more than kInlineWriteLimit
// devices a save takes longer than a frame: from then on saves run on a writer thread of their
// own, one after the other in the order they were asked for, and the event loop keeps turning.
// The store must then allow calls from that thread. Destruction waits for a save under way.
class EquipmentStorageDatasource {
public:
    static const QString kEquipmentsKey;
    static const QString kGroupsKey;
    static constexpr qsizetype kInlineWriteLimit = 500;

    explicit EquipmentStorageDatasource(std::shared_ptr<PreferenceStore> store);
    ~EquipmentStorageDatasource();
    EquipmentStorageDatasource(const EquipmentStorageDatasource&) = delete;
    EquipmentStorageDatasource& operator=(const EquipmentStorageDatasource&) = delete;

    // A missing key reads as an empty list. A stored value that is not text, not a JSON array of
    // objects, or holds a record that cannot be read fails the whole read with JsonFormatError
    // and stays in the store as it was.
    QCoro::Task<QList<SavedEquipment>> getEquipments();
    QCoro::Task<QList<EquipmentGroup>> getGroups();
    // Failures of the store come out as PreferenceStoreError.
    QCoro::Task<> saveEquipments(QList<SavedEquipment> equipments);
    QCoro::Task<> saveGroups(QList<EquipmentGroup> groups);
    // Both lists of one change in one write of the store (see PreferenceStore::setValues): a
    // program stopped meanwhile leaves the two lists as they were or as they are now.
    QCoro::Task<> saveLists(QList<EquipmentGroup> groups, QList<SavedEquipment> equipments);

    // Copies the raw value of `key` to a key of its own beside it, named with the UTC time, so
    // that a list we could not read survives the next save of that list. Returns the new key,
    // or an empty text when `key` holds nothing.
    QString keepUnreadableCopy(const QString& key);
    // The keys of every set-aside copy the store holds, of either list, in order of name: they
    // stay until the user has them back or lets them go, across runs.
    QStringList setAsideCopies() const;
    // Removes set-aside copies in one write, in turn with the saves; a refusal comes out as
    // PreferenceStoreError, and then every copy stays.
    QCoro::Task<> discardCopies(QStringList keys);

    // The raw values of set-aside copies, by key, as keepUnreadableCopy left them.
    QList<std::pair<QString, QVariant>> rawValues(const QStringList& keys) const;
    // The records of set-aside copies that can still be read, each by itself: a copy of the
    // groups (a key starting with kGroupsKey) gives groups, one of the devices gives devices.
    // A value that is not a JSON array of objects counts as one record that cannot be read.
    // Touches nothing but its argument, so it can run beside the event loop.
    struct Recovered {
        QList<EquipmentGroup> groups;
        QList<SavedEquipment> equipments;
        int unreadable = 0;
    };
    static Recovered readableRecords(const QList<std::pair<QString, QVariant>>& copies);

    // The compact JSON text of a list of devices, as saveEquipments stores it.
    static QString equipmentArrayText(const QList<SavedEquipment>& equipments);

private:
    nlohmann::ordered_json _readArray(const QString& key) const;
    using KeyValues = QList<std::pair<QString, QVariant>>;
    // `write` changes the store; it may run on the writer thread.
    QCoro::Task<> _write(std::function<void(PreferenceStore&)> write, qsizetype devices);

    std::shared_ptr<PreferenceStore> _store;
    // How many devices the store holds, as last read or written: what a save costs.
    qsizetype _storedDevices = 0;
    // Saves handed to the writer and not yet done; counted down on the writer's thread.
    std::shared_ptr<std::atomic<int>> _writesUnderWay = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QThreadPool> _writer;
};
