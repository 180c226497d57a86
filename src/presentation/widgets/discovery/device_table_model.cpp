#include "presentation/widgets/discovery/device_table_model.h"

#include "presentation/controllers/device_controller.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
const QString kNoHostName = u"Sem Nome"_s;
} // namespace

DeviceTableModel::DeviceTableModel(DeviceController& controller, QObject* parent)
    : QAbstractListModel(parent)
    , _controller(controller) {
    _showsFiltered = !controller.selectedCategories().isEmpty();
    if (_showsFiltered)
        _filteredRows = controller.filteredDevices();
    _shownCount = _showsFiltered ? _filteredRows.size() : controller.devices().size();
    _refreshConflicts({}, true);
    _devicesSubscription =
        controller.devices().observe([this](const ListChange& change) { _onDevicesChanged(change); });
    // Which rows pass the filter can change anywhere in the list.
    _categoriesSubscription = controller.selectedCategories().observe([this](const QList<QString>&) {
        _pending.reset = true;
        _scheduleSync();
    });
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_shownCount);
}

const Device& DeviceTableModel::deviceAt(int row) const {
    return _showsFiltered ? _filteredRows.at(row) : _controller.devices().at(row);
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _shownCount)
        return {};
    const Device& device = deviceAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return hostLabel(device);
    case IpConflictRole:
        return hasIpConflict(index.row());
    default:
        return {};
    }
}

bool DeviceTableModel::hasIpConflict(int row) const {
    return _controller.hasIpConflict(deviceAt(row).ip());
}

SavedDeviceMatcher::Match DeviceTableModel::savedMatch(int row) const {
    if (!_savedMatcher || row < 0 || row >= _shownCount)
        return {};
    return _savedMatcher->match(deviceAt(row));
}

void DeviceTableModel::setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher) {
    _savedMatcher = std::move(matcher);
    // Any row's tag can change with the saved list: one signal for all of them.
    const auto repaintAll = [this] {
        if (_shownCount > 0)
            emit dataChanged(index(0), index(int(_shownCount - 1)));
    };
    _savedSubscription = _savedMatcher ? _savedMatcher->observe(repaintAll) : Subscription();
    repaintAll();
}

QString DeviceTableModel::hostLabel(const Device& device) {
    return device.host().isEmpty() ? kNoHostName : device.host();
}

void DeviceTableModel::_onDevicesChanged(const ListChange& change) {
    _scheduleSync();
    const auto& devices = _controller.devices();
    switch (change.kind) {
    case ListChange::Kind::Append:
        if (!_pending.reset && !_pending.recountConflicts) {
            for (qsizetype row = change.index; row < change.index + change.count; ++row)
                _pending.arrivedAddresses.insert(devices.at(row).ip());
        }
        break;
    case ListChange::Kind::Replace:
        _pending.firstReplaced =
            _pending.firstReplaced < 0 ? change.index : std::min(_pending.firstReplaced, change.index);
        _pending.lastReplaced = std::max(_pending.lastReplaced, change.index);
        if (!_pending.reset && !_pending.recountConflicts)
            _pending.arrivedAddresses.insert(devices.at(change.index).ip());
        break;
    case ListChange::Kind::Remove:
    case ListChange::Kind::Reset:
        _onListShrunk();
        break;
    }
}

void DeviceTableModel::_onListShrunk() {
    _pending.recountConflicts = true;
    _pending.arrivedAddresses.clear();
    if (_showsFiltered) {
        _pending.reset = true; // the rows are a copy: they can wait for the end of the turn
        return;
    }
    // The rows are read in place, and some of them may be gone already: the view must hear of
    // it before it next reads, not at the end of the turn. Clearing is rare; bursts never do it.
    beginResetModel();
    _shownCount = _controller.devices().size();
    endResetModel();
    _pending.firstReplaced = _pending.lastReplaced = -1;
}

void DeviceTableModel::_scheduleSync() {
    if (_syncScheduled)
        return;
    _syncScheduled = true;
    // Queued behind whatever else this turn delivers, so the whole burst is shown at once. The
    // call dies with the model.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_syncScheduled)
                _sync();
        },
        Qt::QueuedConnection);
}

void DeviceTableModel::_resetRows() {
    beginResetModel();
    _showsFiltered = !_controller.selectedCategories().isEmpty();
    _filteredRows = _showsFiltered ? _controller.filteredDevices() : QList<Device>();
    _shownCount = _showsFiltered ? _filteredRows.size() : _controller.devices().size();
    endResetModel();
}

void DeviceTableModel::_sync() {
    _syncScheduled = false;
    const PendingChanges pending = std::exchange(_pending, {});

    // Under a filter, a row's number is not its place in the controller's list, and a replaced
    // device may have entered or left the filter: read the rows again.
    if (pending.reset || (_showsFiltered && pending.firstReplaced >= 0)) {
        _refreshConflicts({}, true);
        _resetRows();
        return;
    }

    // Only appends and in-place replacements are left, so the rows shown so far are still a
    // prefix of what passes now: the new rows are the tail.
    const qsizetype shown = _shownCount;
    if (_showsFiltered) {
        QList<Device> passing = _controller.filteredDevices();
        if (passing.size() > shown) {
            beginInsertRows({}, int(shown), int(passing.size() - 1));
            _filteredRows = std::move(passing);
            _shownCount = _filteredRows.size();
            endInsertRows();
        }
    } else if (_controller.devices().size() > shown) {
        beginInsertRows({}, int(shown), int(_controller.devices().size() - 1));
        _shownCount = _controller.devices().size();
        endInsertRows();
    }

    // Replacements of rows that were only appended this turn are part of the insertion.
    if (pending.firstReplaced >= 0 && pending.firstReplaced < shown) {
        const auto last = std::min(pending.lastReplaced, shown - 1);
        emit dataChanged(index(int(pending.firstReplaced)), index(int(last)));
    }

    // A new device can put a row that is already shown into conflict, and a device that moved
    // can take one out of it: those rows need their tags repainted.
    if (_refreshConflicts(pending.arrivedAddresses, pending.recountConflicts) && _shownCount > 0)
        emit dataChanged(index(0), index(int(_shownCount - 1)), {IpConflictRole});
}

bool DeviceTableModel::_refreshConflicts(const QSet<QString>& arrivedAddresses, bool recount) {
    QSet<QString> conflicting;
    if (recount) {
        for (const auto& device : _controller.devices().items()) {
            if (_controller.hasIpConflict(device.ip()))
                conflicting.insert(device.ip());
        }
    } else {
        // A conflict can only end where one was, and only begin where a device arrived.
        for (const auto& address : std::as_const(_conflictingAddresses)) {
            if (_controller.hasIpConflict(address))
                conflicting.insert(address);
        }
        for (const auto& address : arrivedAddresses) {
            if (_controller.hasIpConflict(address))
                conflicting.insert(address);
        }
    }
    if (conflicting == _conflictingAddresses)
        return false;
    _conflictingAddresses = std::move(conflicting);
    return true;
}
