/*
 * Keeps an ordered list of groups, each with its own list of devices, and serves it to Qt views as
 * a tree of two levels. No node objects are kept: an index carries the group's place in its
 * internal id, and parent(), groupOf() and deviceAt() work back from that number. A new list comes
 * in whole through setGroups(), which resets the model, while the two smaller setters change a
 * value in place and announce just the index they touched. Row numbers are the only identity an
 * index has, so one taken before a reset must not be used after it.
 */
#include "presentation/widgets/my_devices/saved_devices_model.h"

#include "core/display_text.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"

#include <utility>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

// A group's index carries 0 as its internal id; a device's carries its group's row plus one.

SavedDevicesModel::SavedDevicesModel(QObject* parent)
    : QAbstractItemModel(parent) {}

// The second device of the third group gets row 1 and internal id 3. The parent's row is checked
// before group() is called, because that goes through at(), which throws when out of range. A
// device as parent yields nothing, which keeps the tree at two levels.
QModelIndex SavedDevicesModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < groupCount() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (isDevice(parent) || parent.row() >= groupCount() || row >= group(parent.row()).devices.size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

// Undoes the plus one of index(): internal id 3 gives the group at row 2. A group answers with an
// invalid index, which to Qt means the top level.
QModelIndex SavedDevicesModel::parent(const QModelIndex& child) const {
    if (!isDevice(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int SavedDevicesModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return groupCount();
    if (isDevice(parent) || parent.column() != 0)
        return 0;
    return int(group(parent.row()).devices.size());
}

int SavedDevicesModel::columnCount(const QModelIndex&) const {
    return 1;
}

int SavedDevicesModel::groupOf(const QModelIndex& index) {
    if (!index.isValid())
        return -1;
    return isDevice(index) ? int(index.internalId() - 1) : index.row();
}

// The pointer leads into the model's own list, so use it before the next setGroups() and do not
// keep it. Null covers a device row past the end, but the group's row must already be in range.
const SavedEquipment* SavedDevicesModel::deviceAt(const QModelIndex& index) const {
    if (!isDevice(index))
        return nullptr;
    const Group& owner = group(groupOf(index));
    return index.row() < owner.devices.size() ? &owner.devices.at(index.row()) : nullptr;
}

// The group must exist. With an invalid parent, index() would answer with a top-level group
// instead of a device.
QModelIndex SavedDevicesModel::deviceIndex(int group, qsizetype row) const {
    return index(int(row), 0, groupIndex(group));
}

int SavedDevicesModel::groupRow(const QString& groupId) const {
    for (int row = 0; row < groupCount(); ++row) {
        if (group(row).id == groupId)
            return row;
    }
    return -1;
}

QString SavedDevicesModel::countLine(int group) const {
    const Group& shown = this->group(group);
    // While a search shows part of the group, how much of it.
    if (shown.size != shown.devices.size())
        return QString::number(shown.devices.size()) + kCountOf + QString::number(shown.size) + kCountSuffix;
    return QString::number(shown.devices.size()) + kCountSuffix;
}

QVariant SavedDevicesModel::data(const QModelIndex& index, int role) const {
    const int row = groupOf(index);
    if (row < 0 || row >= groupCount())
        return {};
    const Group& owner = group(row);
    const SavedEquipment* device = deviceAt(index);
    // Without this, a device index whose row is gone would be answered with its group's name.
    if (isDevice(index) && !device)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayText(device ? device->customName() : owner.name);
    case Qt::AccessibleDescriptionRole:
        if (device)
            return shownAddress(device->ip(), device->porta()) + u", "_s +
                   (device->isOnline() ? kOnlineTip : kOfflineTip);
        return countLine(row);
    case GroupIdRole:
        return owner.id;
    case EquipmentIdRole:
        return device ? device->id() : QString();
    case ExpandedRole:
        return owner.expanded;
    default:
        return {};
    }
}

Qt::ItemFlags SavedDevicesModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant SavedDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The list shows no header, but a screen reader names its one column.
    if (section == 0 && orientation == Qt::Horizontal &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return kListAccessibleName;
    return {};
}

// The reset invalidates persistent indexes too, so whatever a view remembers by index has to be
// found again by id.
void SavedDevicesModel::setGroups(std::vector<Group> groups) {
    beginResetModel();
    _groups = std::move(groups);
    endResetModel();
}

// Stores and announces the flag; folding the tree itself is left to whoever listens. An unchanged
// value sends no signal.
void SavedDevicesModel::setGroupExpanded(int group, bool expanded) {
    if (group < 0 || group >= groupCount() || _groups[std::size_t(group)].expanded == expanded)
        return;
    _groups[std::size_t(group)].expanded = expanded;
    const QModelIndex changed = groupIndex(group);
    emit dataChanged(changed, changed, {ExpandedRole});
}

void SavedDevicesModel::replaceDevice(int group, qsizetype row, const SavedEquipment& device) {
    if (group < 0 || group >= groupCount())
        return;
    auto& devices = _groups[std::size_t(group)].devices;
    if (row < 0 || row >= devices.size())
        return;
    devices[row] = device;
    const QModelIndex changed = deviceIndex(group, row);
    // No roles are listed, which tells the views that any of them may have changed.
    emit dataChanged(changed, changed);
}
