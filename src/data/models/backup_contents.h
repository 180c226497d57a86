#pragma once

#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// What a backup file holds, read and checked, before anything of it is merged.
struct BackupContents {
    // False for a JSON object without "groups" or without "equipments"; the lists are then empty.
    bool hasGroupsAndEquipments = false;
    QList<EquipmentGroup> groups;
    QList<SavedEquipment> equipments;

    // Reads the bytes of a backup file: UTF-8 JSON whose top level is an object, "groups" and
    // "equipments" lists of records, and no text of a record longer than kMaxTextLength.
    // Throws JsonFormatError with the reason otherwise. Touches nothing but its arguments, so
    // it can run beside the event loop.
    static BackupContents fromUtf8(std::string_view bytes);
};

// The outcome of reading a backup file away from the event loop: the contents, or the reason
// they could not be read.
struct BackupReading {
    std::optional<BackupContents> contents;
    QString error;

    static BackupReading fromFile(const QString& path, qint64 maxFileBytes);
};
