#pragma once

#include "core/shared_texts.h"
#include "domain/entities/saved_equipment.h"

#include <utility>

// `record` with the texts that many saved devices repeat (group, address, port, the scan's
// details, "http") taken from `shared`: a list of a hundred thousand read from a file then holds
// each such text once. The id and the name, one of a kind, stay as they are.
inline SavedEquipment shareRepeatedTexts(const SavedEquipment& record, SharedTexts& shared) {
    SavedEquipmentFields fields = record.fields();
    for (QString* text : {&fields.host, &fields.mac, &fields.ip, &fields.porta, &fields.ziraOs,
                          &fields.hardware, &fields.modelo, &fields.protocol})
        *text = shared.share(*text);
    if (fields.groupId)
        fields.groupId = shared.share(*fields.groupId);
    return SavedEquipment(std::move(fields));
}
