#include "presentation/widgets/discovery/device_table_model.h"

#include "core/display_text.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/widgets/discovery/discovery_texts.h"

#include <QMetaObject>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {} // namespace

DeviceTableModel::DeviceTableModel(DeviceController& controller, QObject* parent)
    : QAbstractListModel(parent)
    , _controller(controller) {
    _projected = _readQuery();
    _known = controller.devices().size();
    _foldForSearch({});
    if (_projected) {
        _fillCaches();
        _order = _placeAll();
        _indexRows();
    }
    _shownCount = _projected ? _order.size() : controller.devices().size();
    _refreshConflicts({}, true);
    _devicesSubscription =
        controller.devices().observe([this](const ListChange& change) { _onDevicesChanged(change); });
    // Which rows pass, and where they go, can change anywhere in the list.
    _categoriesSubscription =
        controller.selectedCategories().observe([this](const QList<QString>&) { _onQueryChanged(); });
    _searchSubscription = controller.searchText().observe([this](const QString&) { _onQueryChanged(); });
    _sortSubscription = controller.sortOrder().observe([this](const DeviceSortOrder&) { _onQueryChanged(); });
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_projected ? _order.size() : _shownCount);
}

const Device& DeviceTableModel::deviceAt(int row) const {
    return _controller.devices().at(arrivalOf(row));
}

int DeviceTableModel::rowOfArrival(qsizetype arrival) const {
    if (!_projected)
        return arrival >= 0 && arrival < _shownCount ? int(arrival) : -1;
    return arrival >= 0 && arrival < _rowOf.size() ? _rowOf.at(arrival) : -1;
}

QList<Device> DeviceTableModel::shownDevices() const {
    QList<Device> shown;
    const int rows = rowCount();
    shown.reserve(rows);
    for (int row = 0; row < rows; ++row)
        shown.append(deviceAt(row));
    return shown;
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Device& device = deviceAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shownHost(device);
    case Qt::AccessibleDescriptionRole:
        return rowDescription(index.row());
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

QString DeviceTableModel::rowDescription(int row) const {
    using namespace DiscoveryTexts;
    const Device& device = deviceAt(row);
    const auto field = [](const QString& caption, const QString& value, const QString& note = {}) {
        QString text = caption + u": "_s + displayText(value);
        if (!note.isEmpty())
            text += u" ("_s + note + u')';
        return text;
    };
    QStringList parts{field(kModelCaption, device.nomeModelo()),
                      field(kMacCaption, device.mac(), device.hasZeroMac() ? kZeroMacNote : QString()),
                      field(kIpCaption, device.ip(), hasIpConflict(row) ? kIpConflictNote : QString()),
                      field(kPortCaption, device.porta()),
                      field(kFirmwareCaption, device.ziraOs()),
                      field(kHardwareCaption, device.hardware())};
    const SavedDeviceMatcher::Match saved = savedMatch(row);
    if (saved.isSaved())
        parts.append(saved.hasMoved() ? kMovedNote : kSavedNote);
    return parts.join(u"; "_s);
}

QString DeviceTableModel::hostLabel(const Device& device) {
    return device.host().isEmpty() ? DiscoveryTexts::kNoHostName : device.host();
}

QString DeviceTableModel::shownHost(const Device& device) {
    return displayText(hostLabel(device));
}

void DeviceTableModel::_onDevicesChanged(const ListChange& change) {
    _scheduleSync();
    const auto& devices = _controller.devices();
    switch (change.kind) {
    case ListChange::Kind::Append:
        if (!_pending.recountConflicts) {
            for (qsizetype row = change.index; row < change.index + change.count; ++row)
                _pending.arrivedAddresses.insert(devices.at(row).ip());
        }
        break;
    case ListChange::Kind::Replace:
        _pending.firstReplaced =
            _pending.firstReplaced < 0 ? change.index : std::min(_pending.firstReplaced, change.index);
        _pending.lastReplaced = std::max(_pending.lastReplaced, change.index);
        // Also while nothing is projected: the device's folded texts must follow it.
        if ((_projected && change.index < _known) || change.index < _searchFields.size())
            _pending.replaced.append(change.index);
        if (!_pending.recountConflicts)
            _pending.arrivedAddresses.insert(devices.at(change.index).ip());
        break;
    case ListChange::Kind::Remove:
    case ListChange::Kind::Reset:
        _onListShrunk();
        break;
    }
}

void DeviceTableModel::_onQueryChanged() {
    _pending.queryChanged = true;
    _scheduleSync();
}

void DeviceTableModel::_onListShrunk() {
    _pending.recountConflicts = true;
    _pending.arrivedAddresses.clear();
    _pending.firstReplaced = _pending.lastReplaced = -1;
    _pending.replaced.clear();
    // The rows are read from the controller's list, and some of them may be gone already: the
    // view must hear of it before it next reads, not at the end of the turn. Clearing is rare;
    // bursts never do it.
    beginResetModel();
    _searchFields.clear();
    _sortKeys.clear();
    _known = _controller.devices().size();
    _foldForSearch({});
    if (_projected) {
        _fillCaches();
        _order = _placeAll();
        _indexRows();
    }
    _shownCount = _controller.devices().size();
    endResetModel();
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

void DeviceTableModel::_sync() {
    _syncScheduled = false;
    const PendingChanges pending = std::exchange(_pending, {});
    _foldForSearch(pending.replaced);

    if (pending.queryChanged) {
        const bool projected = _readQuery();
        // What is kept of the caches must hold the newest values before every row is placed again.
        const auto& devices = _controller.devices();
        for (qsizetype arrival : pending.replaced) {
            if (arrival < _sortKeys.size())
                _sortKeys[arrival] = _sorter.keyOf(devices.at(arrival));
        }
        _known = devices.size();
        _layoutForQuery = true;
        if (projected) {
            _fillCaches();
            _applyLayout(_placeAll(), false);
        } else {
            _sortKeys.clear();
            _applyLayout({}, true);
        }
        _layoutForQuery = false;
        // The new layout is painted whole; only the conflict tags are left to bring up to date.
        _refreshConflicts(pending.arrivedAddresses, pending.recountConflicts);
        return;
    }
    if (_projected)
        _syncProjected(pending);
    else
        _syncInPlace(pending);
    _afterSync(pending);
}

void DeviceTableModel::_syncInPlace(const PendingChanges& pending) {
    // Only appends and in-place replacements are left, so the rows shown so far are still a
    // prefix of the list: the new rows are the tail.
    const qsizetype shown = _shownCount;
    if (_controller.devices().size() > shown) {
        beginInsertRows({}, int(shown), int(_controller.devices().size() - 1));
        _shownCount = _controller.devices().size();
        _known = _shownCount;
        endInsertRows();
    }
    // Replacements of rows that were only appended this turn are part of the insertion.
    if (pending.firstReplaced >= 0 && pending.firstReplaced < shown) {
        const auto last = std::min(pending.lastReplaced, shown - 1);
        emit dataChanged(index(int(pending.firstReplaced)), index(int(last)));
    }
}

void DeviceTableModel::_syncProjected(const PendingChanges& pending) {
    const qsizetype size = _controller.devices().size();
    const bool sorted = _sorter.order().isActive();

    // Devices replaced in place: some keep their row, some enter or leave the rows, some move.
    QList<qsizetype> replaced = pending.replaced;
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());
    QList<qsizetype> entering; // positions to place among the rows
    QSet<qsizetype> leaving;   // positions whose rows go (to come back elsewhere if entering)
    QList<qsizetype> changedInPlace;
    for (qsizetype arrival : std::as_const(replaced)) {
        if (arrival >= _known)
            break; // taken in below, with the new devices
        const bool wasShown = _rowOf.at(arrival) >= 0;
        std::optional<DeviceSortKey> oldKey;
        if (sorted)
            oldKey = _sortKeys.at(arrival);
        _updateCaches(arrival);
        const bool passes = _passes(arrival);
        const bool keyChanged = sorted && _sorter.compare(*oldKey, _sortKeys.at(arrival)) != 0;
        if (wasShown && passes && !keyChanged) {
            changedInPlace.append(arrival);
            continue;
        }
        if (wasShown)
            leaving.insert(arrival);
        if (passes)
            entering.append(arrival);
    }

    // New devices, in order of arrival.
    const bool onlyNewAtTheEnd = leaving.isEmpty() && entering.isEmpty() && !sorted;
    for (qsizetype arrival = _known; arrival < size; ++arrival) {
        _updateCaches(arrival);
        if (_passes(arrival))
            entering.append(arrival);
    }
    _known = size;
    _rowOf.resize(size, -1);

    if (entering.isEmpty() && leaving.isEmpty()) {
        // Nothing moves: only the rows repainted below.
    } else if (onlyNewAtTheEnd) {
        // Without a sort, new devices come after every row, as they do in the controller's list.
        const int first = int(_order.size());
        beginInsertRows({}, first, first + int(entering.size()) - 1);
        for (qsizetype arrival : std::as_const(entering)) {
            _rowOf[arrival] = int(_order.size());
            _order.append(arrival);
        }
        endInsertRows();
    } else {
        std::sort(entering.begin(), entering.end(),
                  [this](qsizetype a, qsizetype b) { return _isBefore(a, b); });
        QList<qsizetype> staying;
        staying.reserve(_order.size());
        std::copy_if(_order.cbegin(), _order.cend(), std::back_inserter(staying),
                     [&leaving](qsizetype arrival) { return !leaving.contains(arrival); });
        QList<qsizetype> merged;
        merged.reserve(staying.size() + entering.size());
        std::merge(staying.cbegin(), staying.cend(), entering.cbegin(), entering.cend(),
                   std::back_inserter(merged), [this](qsizetype a, qsizetype b) { return _isBefore(a, b); });
        _movedInLayout = std::move(leaving);
        _applyLayout(std::move(merged), false);
        _movedInLayout.clear();
    }

    if (!changedInPlace.isEmpty()) {
        int first = rowCount(), last = -1;
        for (qsizetype arrival : std::as_const(changedInPlace)) {
            const int row = rowOfArrival(arrival);
            if (row >= 0) {
                first = std::min(first, row);
                last = std::max(last, row);
            }
        }
        if (last >= 0)
            emit dataChanged(index(first), index(last));
    }
}

void DeviceTableModel::_afterSync(const PendingChanges& pending) {
    // A new device can put a row that is already shown into conflict, and a device that moved
    // can take one out of it: those rows need their tags repainted.
    if (_refreshConflicts(pending.arrivedAddresses, pending.recountConflicts) && rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {IpConflictRole});
}

bool DeviceTableModel::_readQuery() {
    const DeviceSortOrder order = _controller.sortOrder().value();
    if (order.column != _sortKeysColumn) {
        _sortKeys.clear();
        _sortKeysColumn = order.column;
    }
    _sorter = DeviceSorter(order);
    _search = DeviceSearch(_controller.searchText().value());
    _categoryFilter = !_controller.selectedCategories().isEmpty();
    _allowedModels = _categoryFilter ? _controller.allowedModelNames() : QSet<QString>();
    return _categoryFilter || !_search.isEmpty() || order.isActive();
}

void DeviceTableModel::_fillCaches() {
    const auto& devices = _controller.devices();
    if (_sorter.order().isActive()) {
        _sortKeys.reserve(_known);
        for (qsizetype arrival = _sortKeys.size(); arrival < _known; ++arrival)
            _sortKeys.append(_sorter.keyOf(devices.at(arrival)));
    }
}

void DeviceTableModel::_updateCaches(qsizetype arrival) {
    const Device& device = _controller.devices().at(arrival);
    if (_sorter.order().isActive()) {
        auto key = _sorter.keyOf(device);
        if (arrival < _sortKeys.size())
            _sortKeys[arrival] = std::move(key);
        else
            _sortKeys.append(std::move(key));
    }
}

void DeviceTableModel::_foldForSearch(const QList<qsizetype>& replaced) {
    // Folded as devices arrive, a few hundred a turn, so that the first letter typed into the
    // search only compares: folding a long list at once would hold up that keystroke.
    const auto& devices = _controller.devices();
    for (qsizetype arrival : replaced) {
        if (arrival < _searchFields.size())
            _searchFields[arrival] = DeviceSearchFields::of(devices.at(arrival));
    }
    _searchFields.reserve(devices.size());
    for (qsizetype arrival = _searchFields.size(); arrival < devices.size(); ++arrival)
        _searchFields.append(DeviceSearchFields::of(devices.at(arrival)));
}

bool DeviceTableModel::_passes(qsizetype arrival) const {
    if (_categoryFilter && !_allowedModels.contains(_controller.devices().at(arrival).nomeModelo()))
        return false;
    return _search.isEmpty() || _search.matches(_searchFields.at(arrival));
}

bool DeviceTableModel::_isBefore(qsizetype a, qsizetype b) const {
    if (_sorter.order().isActive()) {
        const int order = _sorter.compare(_sortKeys.at(a), _sortKeys.at(b));
        if (order != 0)
            return order < 0;
    }
    return a < b;
}

QList<qsizetype> DeviceTableModel::_placeAll() const {
    QList<qsizetype> order;
    order.reserve(_known);
    for (qsizetype arrival = 0; arrival < _known; ++arrival) {
        if (_passes(arrival))
            order.append(arrival);
    }
    if (_sorter.order().isActive())
        std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) { return _isBefore(a, b); });
    return order;
}

void DeviceTableModel::_indexRows() {
    _rowOf.fill(-1, _known);
    for (qsizetype row = 0; row < _order.size(); ++row)
        _rowOf[_order.at(row)] = int(row);
}

void DeviceTableModel::_applyLayout(QList<qsizetype> order, bool inPlace) {
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QList<qsizetype> arrivals;
    arrivals.reserve(before.size());
    for (const QModelIndex& index : before)
        arrivals.append(index.row() < rowCount() ? arrivalOf(index.row()) : -1);

    _projected = !inPlace;
    if (inPlace) {
        _order.clear();
        _rowOf.clear();
        _shownCount = _controller.devices().size();
    } else {
        _order = std::move(order);
        _indexRows();
        _shownCount = _order.size();
    }

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = rowOfArrival(arrivals.at(i));
        after.append(row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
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
