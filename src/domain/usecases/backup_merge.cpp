#include "domain/usecases/backup_merge.h"

#include "core/json_text.h"

#include <QHash>
#include <QSet>

#include <utility>

using namespace Qt::StringLiterals;

BackupMerge mergeBackup(const QList<EquipmentGroup>& groups, const QList<SavedEquipment>& equipments,
                        const QList<EquipmentGroup>& incomingGroups,
                        const QList<SavedEquipment>& incomingEquipments, const BackupMergeRules& rules) {
    BackupMerge merge;
    merge.groups = groups;
    qint64 nextId = rules.firstNewGroupId;
    QSet<QString> groupNames;
    QSet<QString> groupIds;
    for (const auto& group : groups) {
        groupNames.insert(group.name().trimmed().toLower());
        groupIds.insert(group.id());
    }
    // A group of the file whose name is new but whose id is already taken here gets an id of its
    // own, and its devices follow it: two groups sharing an id would show the same devices twice
    // and delete them with either.
    QHash<QString, QString> renamedGroupIds;
    for (const EquipmentGroup& group : incomingGroups) {
        const QString wanted = group.name().trimmed().toLower();
        if (groupNames.contains(wanted))
            continue;
        if (merge.groups.size() >= EquipmentGroup::kMaxGroups)
            throw JsonFormatError(u"a importação passaria de %1 grupos"_s.arg(EquipmentGroup::kMaxGroups));
        EquipmentGroup added = group;
        if (groupIds.contains(group.id())) {
            added = EquipmentGroup(QString::number(nextId++), group.name());
            if (!renamedGroupIds.contains(group.id()))
                renamedGroupIds.insert(group.id(), added.id());
        }
        merge.groups.append(added);
        groupNames.insert(wanted);
        groupIds.insert(added.id());
        merge.addedGroupIds.append(added.id());
        ++merge.newGroups;
    }
    // Devices without a group of their own go to the first group, made now if there is none.
    if (merge.groups.isEmpty()) {
        merge.groups.append(EquipmentGroup(QString::number(nextId++), u"Geral"_s));
        groupIds.insert(merge.groups.constFirst().id());
        merge.addedGroupIds.append(merge.groups.constFirst().id());
    }
    merge.lastGroupId = nextId - 1;
    const QString fallbackGroupId = merge.groups.constFirst().id();

    // Duplicates are found through indexes, so a long file costs the same per device as a short
    // one.
    QSet<QString> macs;
    QSet<std::pair<QString, QString>> addresses;
    macs.reserve(equipments.size() + incomingEquipments.size());
    addresses.reserve(equipments.size() + incomingEquipments.size());
    for (const auto& equipment : equipments) {
        if (equipment.mac() != kPlaceholder)
            macs.insert(equipment.mac());
        addresses.insert({equipment.ip(), equipment.porta()});
    }
    for (const SavedEquipment& candidate : incomingEquipments) {
        if ((candidate.mac() != kPlaceholder && macs.contains(candidate.mac())) ||
            addresses.contains({candidate.ip(), candidate.porta()}))
            continue;
        std::optional<QString> groupId = candidate.groupId();
        if (groupId && renamedGroupIds.contains(*groupId))
            groupId = renamedGroupIds.value(*groupId);
        SavedEquipmentFields fields = candidate.fields();
        fields.id = rules.idStamp + QString::number(equipments.size() + merge.addedEquipments.size());
        fields.groupId = groupId && groupIds.contains(*groupId) ? *groupId : fallbackGroupId;
        fields.updatedAt = rules.now;
        fields.isOnline = false;
        if (fields.mac != kPlaceholder)
            macs.insert(fields.mac);
        addresses.insert({fields.ip, fields.porta});
        merge.addedEquipments.append(SavedEquipment(std::move(fields)));
    }
    return merge;
}
