#pragma once

#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"

#include <QList>
#include <QString>

#include <optional>

// The outcome of one connection test of a saved device.
struct CheckResult {
    bool online = false;
    qint64 connectMicros = -1; // when online
};

// A saved device as "Meus Dispositivos" lists it: under the name of its group, with the result
// of its test once it has one.
struct SavedDeviceEntry {
    QString groupName;
    SavedEquipment device;
    std::optional<CheckResult> check;
};

// The devices group by group in the order of the groups, each group's in the order of the list,
// as the window lists them once it has read the store: a device whose group is missing or no
// group's id goes under the first group, where the window moves it; every other one under each
// group whose id matches its own, blanks around either ignored. With no group at all, under
// "Geral", the group the window makes.
QList<SavedDeviceEntry> arrangeByGroup(const QList<EquipmentGroup>& groups,
                                       const QList<SavedEquipment>& devices);
