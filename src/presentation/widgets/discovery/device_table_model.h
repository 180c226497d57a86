#pragma once

#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/device.h"
#include "presentation/controllers/saved_device_matcher.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class DeviceController;

// The found devices that pass the category filter, one row each, in the controller's order.
// It follows the controller's change notices instead of rebuilding: whatever arrives within one
// turn of the event loop reaches the view at the end of that turn, as one insertion for new rows
// and one change for rows replaced in place, so a burst of replies costs the view a handful of
// signals however many devices answered. The controller must outlive the model.
class DeviceTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IpConflictRole = Qt::UserRole + 1, // bool: another found device uses the same address
    };

    explicit DeviceTableModel(DeviceController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Valid until the controller's list next changes.
    const Device& deviceAt(int row) const;
    // Asked of every found device, also those the filter hides.
    bool hasIpConflict(int row) const;
    // The saved devices a row's device is, by its MAC address; none until a matcher is set.
    SavedDeviceMatcher::Match savedMatch(int row) const;
    void setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher);
    const DeviceController& controller() const { return _controller; }

    // True from a change of the controller until the end of the turn that shows it.
    bool hasPendingChanges() const { return _syncScheduled; }

    // The host line of a row: the device's name, or a stand-in when it sent none.
    static QString hostLabel(const Device& device);

private:
    // What happened since the view last caught up, gathered from the notices of one turn.
    struct PendingChanges {
        bool reset = false; // something a range of rows cannot describe
        // Rows of the controller's list replaced in place; -1 when none.
        qsizetype firstReplaced = -1;
        qsizetype lastReplaced = -1;
        // Addresses that devices arrived on or moved to: only these can start a conflict.
        QSet<QString> arrivedAddresses;
        bool recountConflicts = false;
    };

    void _onDevicesChanged(const ListChange& change);
    void _scheduleSync();
    void _sync();
    void _resetRows();
    void _onListShrunk();
    // Brings the remembered set of conflicting addresses up to date, from scratch or from the
    // addresses that devices arrived on; true when it changed.
    bool _refreshConflicts(const QSet<QString>& arrivedAddresses, bool recount);

    DeviceController& _controller;
    // Without a filter the rows are the first _shownCount entries of the controller's list, read
    // in place: a copy shared with that list would make the controller copy the whole list at
    // its next change, once per turn of a burst. Under a filter, the rows are a list of their own.
    bool _showsFiltered = false;
    QList<Device> _filteredRows;
    qsizetype _shownCount = 0;
    QSet<QString> _conflictingAddresses;
    PendingChanges _pending;
    bool _syncScheduled = false;
    Subscription _devicesSubscription;
    Subscription _categoriesSubscription;
    std::shared_ptr<const SavedDeviceMatcher> _savedMatcher;
    Subscription _savedSubscription;
};
