#include "cli/saved_device_entry.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {
const QString kDefaultGroupName = u"Geral"_s;
} // namespace

QList<SavedDeviceEntry> arrangeByGroup(const QList<EquipmentGroup>& groups,
                                       const QList<SavedEquipment>& devices) {
    QList<QString> names;
    QSet<QString> ids;
    QHash<QString, QList<qsizetype>> byTrimmedId;
    for (const EquipmentGroup& group : groups) {
        ids.insert(group.id());
        byTrimmedId[group.id().trimmed()].append(names.size());
        names.append(group.name());
    }
    if (names.isEmpty())
        names.append(kDefaultGroupName);
    QList<QList<SavedEquipment>> members(names.size());
    for (const SavedEquipment& device : devices) {
        // The window moves a device whose group id is no group's to the first group, and then
        // shows each device under the groups whose ids match its own but for blanks.
        const bool known = device.groupId() && ids.contains(*device.groupId());
        const auto found = known ? byTrimmedId.constFind(device.groupId()->trimmed()) : byTrimmedId.cend();
        if (found == byTrimmedId.cend()) {
            members[0].append(device);
            continue;
        }
        for (const qsizetype group : *found)
            members[group].append(device);
    }
    QList<SavedDeviceEntry> entries;
    for (qsizetype group = 0; group < names.size(); ++group) {
        for (const SavedEquipment& device : std::as_const(members.at(group)))
            entries.append(SavedDeviceEntry{names.at(group), device, std::nullopt});
    }
    return entries;
}
