#pragma once

#include "core/preference_store.h"
#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

// Keeps the saved devices and the groups of "Meus Dispositivos" in the preference store, each
// list as one compact JSON array under its own key. No cache: every call reads or writes the
// store, and every save replaces the whole list.
class EquipmentStorageDatasource {
public:
    static const QString kEquipmentsKey;
    static const QString kGroupsKey;

    explicit EquipmentStorageDatasource(std::shared_ptr<PreferenceStore> store);

    // A missing key reads as an empty list. A stored value that is not text, not a JSON array of
    // objects, or holds a record that cannot be read fails the whole read with JsonFormatError
    // and stays in the store as it was.
    QCoro::Task<QList<SavedEquipment>> getEquipments();
    QCoro::Task<QList<EquipmentGroup>> getGroups();
    // Failures of the store come out as PreferenceStoreError.
    QCoro::Task<> saveEquipments(QList<SavedEquipment> equipments);
    QCoro::Task<> saveGroups(QList<EquipmentGroup> groups);

    // Copies the raw value of `key` to a key of its own beside it, named with the UTC time, so
    // that a list we could not read survives the next save of that list. Returns the new key,
    // or an empty text when `key` holds nothing.
    QString keepUnreadableCopy(const QString& key);

private:
    nlohmann::ordered_json _readArray(const QString& key) const;
    void _writeArray(const QString& key, const nlohmann::ordered_json& array);

    std::shared_ptr<PreferenceStore> _store;
};
