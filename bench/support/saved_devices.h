#pragma once

// The saved list written where the controller reads it at its first load, and a connection pass
// run to its end.

#include "core/preference_store.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "presentation/controllers/my_equipments_controller.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace bench {

// One saved device as the store holds it; its name is "Dispositivo N" after its index.
struct SavedEntry {
    QString id;
    std::optional<QString> mac; // left out of the record when unset, as an old store has it
    QString ip;
    QString port;
    QString groupId;
};

// The list of `count` saved devices, as the store's text.
inline QString savedListJson(int count, const std::function<SavedEntry(int)>& entryFor) {
    using namespace Qt::StringLiterals;
    QStringList objects;
    objects.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SavedEntry entry = entryFor(i);
        objects.append(
            u"{\"id\":\""_s + entry.id + u"\",\"customName\":\"Dispositivo "_s + QString::number(i) + u'"' +
            (entry.mac ? u",\"mac\":\""_s + *entry.mac + u'"' : QString()) + u",\"ip\":\""_s + entry.ip +
            u"\",\"porta\":\""_s + entry.port + u"\",\"groupId\":\""_s + entry.groupId +
            u"\",\"createdAt\":\"2025-03-07T14:05:09.120\",\"updatedAt\":\"2025-03-07T14:05:09.120\"}"_s);
    }
    return u'[' + objects.join(u',') + u']';
}

// Ten groups, "g0" to "g9" named "Grupo 0" to "Grupo 9", and the saved list `equipmentsJson`.
inline void storeSavedList(PreferenceStore& store, const QString& equipmentsJson) {
    using namespace Qt::StringLiterals;
    QStringList groups;
    for (int g = 0; g < 10; ++g)
        groups.append(u"{\"id\":\"g%1\",\"name\":\"Grupo %1\"}"_s.arg(g));
    store.setValue(EquipmentStorageDatasource::kGroupsKey, QString(u'[' + groups.join(u',') + u']'));
    store.setValue(EquipmentStorageDatasource::kEquipmentsKey, equipmentsJson);
}

// A coroutine of its own, not a lambda: a lambda's captures would die with the temporary.
inline QCoro::Task<> runPass(MyEquipmentsController& controller, bool& done) {
    co_await controller.checkAllConnections();
    done = true;
}

} // namespace bench
