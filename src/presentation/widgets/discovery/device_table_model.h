#pragma once

#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/device.h"
#include "domain/queries/device_list_query.h"
#include "presentation/controllers/saved_device_matcher.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class DeviceController;

// The found devices that pass the category filter and the search, one row each, in the
// controller's order or sorted by a column. It follows the controller's change notices instead
// of rebuilding: whatever arrives within one turn of the event loop reaches the view at the end
// of that turn, as one insertion for new rows and one change for rows replaced in place, so a
// burst of replies costs the view a handful of signals however many devices answered. While a
// sort or a filter places new rows among the old ones, the turn's changes reach the view as one
// change of layout that keeps the selection and the current row on their devices. The
// controller must outlive the model.
class DeviceTableModel : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTableModel)

public:
    enum Role {
        IpConflictRole = Qt::UserRole + 1, // bool: another found device uses the same address
    };

    explicit DeviceTableModel(DeviceController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Valid until the controller's list next changes.
    const Device& deviceAt(int row) const;
    // Where the row's device stands in the controller's list, that is, its order of arrival.
    qsizetype arrivalOf(int row) const { return _projected ? _order.at(row) : row; }
    // The row showing the device at `arrival` in the controller's list, or -1.
    int rowOfArrival(qsizetype arrival) const;
    // Every row's device, top to bottom.
    QList<Device> shownDevices() const;
    // Every column of a row but the host name, each with its title, and the warnings its tags
    // show, for screen readers: the row is one item of the list, drawn as columns.
    QString rowDescription(int row) const;
    // Asked of every found device, also those the filter hides.
    bool hasIpConflict(int row) const;
    // The saved devices a row's device is, by its MAC address; none until a matcher is set.
    SavedDeviceMatcher::Match savedMatch(int row) const;
    void setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher);
    const DeviceController& controller() const { return _controller; }

    // True from a change of the controller until the end of the turn that shows it.
    bool hasPendingChanges() const { return _syncScheduled; }
    // Shows the changes of this turn now, for a step that must act on the rows as they will be.
    void catchUp() {
        if (_syncScheduled)
            _sync();
    }
    // While the layout signals are out: whether the rows are being placed again because the
    // filter, the search or the order changed, rather than because devices arrived.
    bool isLayoutForQuery() const { return _layoutForQuery; }
    // While the layout signals are out: whether the device at `arrival` is placed again because
    // its values changed (rather than staying where it was among the others).
    bool isMovedInLayout(qsizetype arrival) const { return _movedInLayout.contains(arrival); }

    // The host line of a row: the device's name, or a stand-in when it sent none. As received,
    // for copies; shownHost is the same made fit to be drawn (displayText).
    static QString hostLabel(const Device& device);
    static QString shownHost(const Device& device);

private:
    // What happened since the view last caught up, gathered from the notices of one turn.
    struct PendingChanges {
        bool queryChanged = false; // the filter, the search or the order: every row is placed again
        // Rows of the controller's list replaced in place, as a range while the rows are that list
        // itself, one by one while they are a selection or an order of their own.
        qsizetype firstReplaced = -1;
        qsizetype lastReplaced = -1;
        QList<qsizetype> replaced;
        // Addresses that devices arrived on or moved to: only these can start a conflict.
        QSet<QString> arrivedAddresses;
        bool recountConflicts = false;
    };

    void _onDevicesChanged(const ListChange& change);
    void _onQueryChanged();
    void _scheduleSync();
    void _sync();
    void _syncInPlace(const PendingChanges& pending);
    void _syncProjected(const PendingChanges& pending);
    void _onListShrunk();
    void _afterSync(const PendingChanges& pending);

    // Takes the filter, search and order from the controller; true when any of them is active.
    bool _readQuery();
    // The caches that the active query reads, for every device taken in so far.
    void _fillCaches();
    // Brings the folded texts of the search up to the controller's list: the devices replaced in
    // place at `replaced`, and every device not folded yet.
    void _foldForSearch(const QList<qsizetype>& replaced);
    void _updateCaches(qsizetype arrival);
    bool _passes(qsizetype arrival) const;
    bool _isBefore(qsizetype a, qsizetype b) const;
    QList<qsizetype> _placeAll() const;
    // Shows `order` (positions in the controller's list), or the list itself when `inPlace`,
    // keeping selection and current row on their devices.
    void _applyLayout(QList<qsizetype> order, bool inPlace);
    void _indexRows();
    // Brings the remembered set of conflicting addresses up to date, from scratch or from the
    // addresses that devices arrived on; true when it changed.
    bool _refreshConflicts(const QSet<QString>& arrivedAddresses, bool recount);

    DeviceController& _controller;
    // Without a query the rows are the first _shownCount entries of the controller's list, read
    // in place: a copy shared with that list would make the controller copy the whole list at
    // its next change, once per turn of a burst. With one, the rows are positions in that list.
    bool _projected = false;
    qsizetype _shownCount = 0;
    QList<qsizetype> _order;
    QList<int> _rowOf;    // per position in the controller's list: its row, or -1
    qsizetype _known = 0; // the positions the rows have taken in so far

    bool _categoryFilter = false;
    QSet<QString> _allowedModels;
    DeviceSearch _search;
    DeviceSorter _sorter;
    // Per position in the controller's list: the search's texts always, the sort's keys while a
    // sort needs them.
    QList<DeviceSearchFields> _searchFields;
    QList<DeviceSortKey> _sortKeys;
    DeviceSortColumn _sortKeysColumn = DeviceSortColumn::None;

    QSet<QString> _conflictingAddresses;
    PendingChanges _pending;
    bool _syncScheduled = false;
    bool _layoutForQuery = false;
    QSet<qsizetype> _movedInLayout;
    Subscription _devicesSubscription;
    Subscription _categoriesSubscription;
    Subscription _searchSubscription;
    Subscription _sortSubscription;
    std::shared_ptr<const SavedDeviceMatcher> _savedMatcher;
    Subscription _savedSubscription;
};
