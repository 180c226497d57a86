#include "domain/usecases/backup_merge.h"

#include "core/json_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultGroupName = u"Geral"_s;

QString nameKey(const QString& name) {
    return name.trimmed().toLower();
}

} // namespace

BackupMerge mergeBackup(const QList<EquipmentGroup>& groups, const QList<SavedEquipment>& equipments,
                        const QList<EquipmentGroup>& incomingGroups,
                        const QList<SavedEquipment>& incomingEquipments, const BackupMergeRules& rules) {
    BackupMerge merge;
    merge.groups = groups;
    qint64 nextId = rules.firstNewGroupId;
    QSet<QString> groupNames;
    QSet<QString> groupIds;
    for (const auto& group : groups) {
        groupNames.insert(nameKey(group.name()));
        groupIds.insert(group.id());
    }
    // A group of the file whose name is new but whose id is already taken here gets an id of its
    // own, and its devices follow it: two groups sharing an id would show the same devices twice
    // and delete them with either.
    QHash<QString, QString> renamedGroupIds;
    // The records' groups that found no place, by their ids in the records.
    QList<EquipmentGroup> leftBehind;
    // The records' ids of the groups that did find one.
    QSet<QString> keptIds;
    for (const EquipmentGroup& group : incomingGroups) {
        const QString wanted = nameKey(group.name());
        if (groupNames.contains(wanted))
            continue;
        if (merge.groups.size() >= EquipmentGroup::kMaxGroups) {
            if (!rules.keepWhatFits)
                throw JsonFormatError(
                    u"a importação passaria de %1 grupos"_s.arg(EquipmentGroup::kMaxGroups));
            leftBehind.append(group);
            groupNames.insert(wanted);
            continue;
        }
        EquipmentGroup added = group;
        if (groupIds.contains(group.id())) {
            added = EquipmentGroup(QString::number(nextId++), group.name());
            if (!renamedGroupIds.contains(group.id()))
                renamedGroupIds.insert(group.id(), added.id());
        }
        merge.groups.append(added);
        keptIds.insert(group.id());
        groupNames.insert(wanted);
        groupIds.insert(added.id());
        merge.addedGroupIds.append(added.id());
        ++merge.newGroups;
    }
    QSet<QString> leftBehindIds;
    for (const auto& group : leftBehind)
        leftBehindIds.insert(group.id());
    const auto homeless = [&](const SavedEquipment& device) {
        const std::optional<QString>& id = device.groupId();
        return id && leftBehindIds.contains(*id) && !keptIds.contains(*id);
    };
    // The devices of the groups left behind go to "Geral". When there is no such group, the last
    // group added from the records makes room for it; the user's own groups are never touched.
    QString leftBehindHome;
    if (std::any_of(incomingEquipments.cbegin(), incomingEquipments.cend(), homeless)) {
        const auto geral =
            std::find_if(merge.groups.cbegin(), merge.groups.cend(), [](const EquipmentGroup& g) {
                return nameKey(g.name()) == nameKey(kDefaultGroupName);
            });
        if (geral != merge.groups.cend()) {
            leftBehindHome = geral->id();
        } else {
            if (merge.groups.size() >= EquipmentGroup::kMaxGroups && !merge.addedGroupIds.isEmpty()) {
                const QString lastId = merge.addedGroupIds.takeLast();
                const EquipmentGroup last = merge.groups.takeLast();
                --merge.newGroups;
                groupIds.remove(lastId);
                // Its devices follow it to "Geral", under the id the records gave it.
                QString recordsId = lastId;
                for (auto it = renamedGroupIds.begin(); it != renamedGroupIds.end(); ++it) {
                    if (it.value() == lastId) {
                        recordsId = it.key();
                        renamedGroupIds.erase(it);
                        break;
                    }
                }
                keptIds.remove(recordsId);
                leftBehind.prepend(EquipmentGroup(recordsId, last.name()));
                leftBehindIds.insert(recordsId);
            }
            if (merge.groups.size() < EquipmentGroup::kMaxGroups) {
                merge.groups.append(EquipmentGroup(QString::number(nextId++), kDefaultGroupName));
                leftBehindHome = merge.groups.constLast().id();
                groupIds.insert(leftBehindHome);
                merge.addedGroupIds.append(leftBehindHome);
            }
        }
    }
    for (const auto& group : leftBehind)
        merge.leftBehindGroups.append(group.name());
    // Devices without a group of their own go to the first group, made now if there is none.
    if (merge.groups.isEmpty()) {
        merge.groups.append(EquipmentGroup(QString::number(nextId++), kDefaultGroupName));
        groupIds.insert(merge.groups.constFirst().id());
        merge.addedGroupIds.append(merge.groups.constFirst().id());
    }
    merge.lastGroupId = nextId - 1;
    const QString fallbackGroupId = merge.groups.constFirst().id();
    if (leftBehindHome.isEmpty())
        leftBehindHome = fallbackGroupId;
    for (const auto& group : std::as_const(merge.groups)) {
        if (group.id() == leftBehindHome)
            merge.leftBehindHome = group.name();
    }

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
        const bool moved = homeless(candidate);
        if (moved)
            groupId = leftBehindHome;
        else if (groupId && renamedGroupIds.contains(*groupId))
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
        merge.movedFromLeftBehind += moved ? 1 : 0;
    }
    if (merge.movedFromLeftBehind == 0)
        merge.leftBehindHome.clear();
    return merge;
}
