#pragma once

#include "domain/entities/saved_equipment.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <vector>

// The groups of "Meus Dispositivos" and the devices shown in each, as a tree of two levels: a
// group at the top, its devices under it. It holds what the view shows and nothing else; the
// page's view decides what goes in (a search leaves groups and devices out) and hands it over
// whole, or one record at a time when a device changes in place.
class SavedDevicesModel : public QAbstractItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedDevicesModel)

public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1, // QString: the group's id, for a group and for its devices
        EquipmentIdRole,                // QString: the device's id; empty for a group
        ExpandedRole,                   // bool: a group shows its devices
    };

    struct Group {
        QString id;
        QString name;
        QList<SavedEquipment> devices; // those shown
        qsizetype size = 0;            // how many the group has, shown or not
        bool expanded = true;
    };

    explicit SavedDevicesModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setGroups(std::vector<Group> groups);
    void setGroupExpanded(int group, bool expanded);
    // A record that stays in the same group at the same place.
    void replaceDevice(int group, qsizetype row, const SavedEquipment& device);

    int groupCount() const { return int(_groups.size()); }
    const Group& group(int row) const { return _groups.at(std::size_t(row)); }
    // The row of a group, or -1 when it is not shown.
    int groupRow(const QString& groupId) const;
    QModelIndex groupIndex(int group) const { return index(group, 0); }
    QModelIndex deviceIndex(int group, qsizetype row) const;
    // The group an index belongs to (itself for a group), or -1.
    static int groupOf(const QModelIndex& index);
    static bool isDevice(const QModelIndex& index) { return index.isValid() && index.internalId() != 0; }
    // The device of an index, or nullptr for a group.
    const SavedEquipment* deviceAt(const QModelIndex& index) const;
    // "3 dispositivo(s)", or "1 de 3 dispositivo(s)" while a search shows part of the group.
    QString countLine(int group) const;

private:
    std::vector<Group> _groups;
};
