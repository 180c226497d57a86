#pragma once

#include "core/timestamp.h"
#include "domain/entities/equipment_group.h"
#include "domain/entities/saved_equipment.h"

#include <QList>
#include <QString>

// What a merge of records into the saved lists needs besides the lists: how new ids are made
// and the time of the merge.
struct BackupMergeRules {
    // A group that must get an id of its own takes this number, then the next one, and so on.
    qint64 firstNewGroupId = 0;
    // Imported devices are numbered after this stamp.
    QString idStamp;
    Timestamp now;
    // A recovery takes what fits rather than nothing: groups past EquipmentGroup::kMaxGroups are
    // left behind and their devices go to the group "Geral", made for them when there is none
    // (it then takes the last place, so one more group of the records is left behind).
    bool keepWhatFits = false;
};

// The saved lists after a merge, and what it added.
struct BackupMerge {
    QList<EquipmentGroup> groups;
    QList<QString> addedGroupIds;
    // Groups of the file that were new by name; the default group made for the devices of a
    // file without groups is not counted.
    int newGroups = 0;
    QList<SavedEquipment> addedEquipments;
    // The last id given to a group, or firstNewGroupId - 1 when none was given.
    qint64 lastGroupId = 0;
    // With keepWhatFits: the names of the groups left behind, in the records' order, how many of
    // the added devices belonged to them, and the group those devices went to instead.
    QStringList leftBehindGroups;
    int movedFromLeftBehind = 0;
    QString leftBehindHome;
};

// Merges records read from a backup (or recovered from the store) into the saved lists, as an
// import does: a group is new when its name is (a taken id is replaced, and its devices follow
// it); a device is new unless its MAC address (other than the placeholder) or its address and
// port are saved already, and it goes to its group or to the first one. A pure function: it
// touches nothing but its arguments, so it runs beside the event loop, and a fuzzer calls it.
// `incomingGroups` and `incomingEquipments` are the records read; the saved lists are not changed.
// Throws JsonFormatError when the groups would pass EquipmentGroup::kMaxGroups, unless the rules
// say to keep what fits.
BackupMerge mergeBackup(const QList<EquipmentGroup>& groups, const QList<SavedEquipment>& equipments,
                        const QList<EquipmentGroup>& incomingGroups,
                        const QList<SavedEquipment>& incomingEquipments, const BackupMergeRules& rules);
