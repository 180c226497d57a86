/*
 * Compares the found devices with the saved ones by MAC key and keeps the address offers on the
 * saved-devices controller in step with what was found. A found device that arrives or is replaced
 * is reviewed at once, and its offer is made or withdrawn. A change of the saved list goes through
 * _afterSavedChange, which reviews all offers and then notifies the observers. Both paths and
 * match() share one index of positions in the saved list, rebuilt on the next use after it is
 * marked dirty.
 */
#include "presentation/controllers/saved_device_matcher.h"

#include "domain/entities/mac_address.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"

#include <algorithm>

bool SavedDeviceMatcher::Match::hasMoved() const {
    return std::any_of(saved.cbegin(), saved.cend(), [](const SavedRef& ref) { return ref.moved; });
}

SavedDeviceMatcher::SavedDeviceMatcher(std::shared_ptr<DeviceController> found,
                                       std::shared_ptr<MyEquipmentsController> saved)
    : _found(std::move(found))
    , _saved(std::move(saved))
    , _afterSavedChange([this] {
        // Offers are settled first, so that observers called next find them up to date.
        reviewOffers();
        _changed.notify();
    }) {
    _foundWatch = _found->devices().observe([this](const ListChange& change) { _onFoundChanged(change); });
    _savedWatch = _saved->equipments().observe([this](const ListChange& change) { _onSavedChanged(change); });
    // Covers the devices both lists held before the watches above were set.
    reviewOffers();
}

// Members go in reverse order of declaration, so the two watches, whose callbacks hold `this`, go
// before the index and signal those callbacks use.
SavedDeviceMatcher::~SavedDeviceMatcher() = default;

Subscription SavedDeviceMatcher::observe(std::function<void()> callback) const {
    return _changed.connect(std::move(callback));
}

bool SavedDeviceMatcher::_sameAddress(const QString& savedIp, const QString& savedPorta, const QString& ip,
                                      const QString& porta) {
    // The port as a test reads it, so "80" and " 80" are one port.
    return savedIp.trimmed() == ip.trimmed() &&
           MyEquipmentsController::probePort(savedPorta) == MyEquipmentsController::probePort(porta);
}

void SavedDeviceMatcher::_ensureIndex() const {
    if (!_indexDirty)
        return;
    _indexDirty = false;
    _savedByMac.clear();
    const auto& items = _saved->equipments().items();
    // Every position gets an entry, with or without a MAC, because _onSavedChanged() looks
    // addresses up by position.
    _indexedAddress.assign(std::size_t(items.size()), {});
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SavedEquipment& equipment = items.at(i);
        _indexedAddress[std::size_t(i)] = {equipment.ip(), equipment.porta()};
        const QString key = macMatchKey(equipment.mac());
        // Saved devices without a usable MAC stay out, or they would all match one another under
        // the empty key. Several with the same MAC share an entry: positions 0 and 3 give {0, 3},
        // in list order.
        if (!key.isEmpty())
            _savedByMac[key].append(i);
    }
}

SavedDeviceMatcher::Match SavedDeviceMatcher::match(const Device& device) const {
    Match result;
    const QString key = macMatchKey(device.mac());
    if (key.isEmpty())
        return result;
    _ensureIndex();
    const auto found = _savedByMac.constFind(key);
    if (found == _savedByMac.cend())
        return result;
    const auto& items = _saved->equipments().items();
    for (const qsizetype position : *found) {
        const SavedEquipment& equipment = items.at(position);
        result.saved.append({equipment.id(), equipment.customName(), equipment.ip(), equipment.porta(),
                             !_sameAddress(equipment.ip(), equipment.porta(), device.ip(), device.porta())});
    }
    return result;
}

void SavedDeviceMatcher::_reviewDevice(const Device& device) {
    const QString key = macMatchKey(device.mac());
    if (key.isEmpty())
        return;
    _ensureIndex();
    const auto found = _savedByMac.constFind(key);
    if (found == _savedByMac.cend())
        return;
    // A copy: offering notifies, and an observer may change the saved list.
    const QList<qsizetype> positions = *found; // NOLINT(performance-unnecessary-copy-initialization)
    // Ids are gathered before anything is offered or withdrawn: they stay valid if an observer
    // then changes the saved list, which positions and references into it would not.
    QStringList moved;
    QStringList here;
    const auto& items = _saved->equipments().items();
    for (const qsizetype position : positions) {
        const SavedEquipment& equipment = items.at(position);
        (_sameAddress(equipment.ip(), equipment.porta(), device.ip(), device.porta()) ? here : moved)
            .append(equipment.id());
    }
    for (const auto& id : here)
        _saved->withdrawAddressOffer(id);
    for (const auto& id : moved)
        _saved->offerAddress(id, {device.ip(), device.porta()});
}

void SavedDeviceMatcher::reviewOffers() {
    _ensureIndex();
    // Offers of devices no longer saved, or that have the address offered by now, go first.
    QHash<QString, const SavedEquipment*> byId;
    for (const auto& equipment : _saved->equipments().items())
        byId.insert(equipment.id(), &equipment);
    // Collected first and withdrawn afterwards, so that the offers do not change while they are
    // walked. The pointers in byId are not used after this loop either, since a withdrawal may
    // lead to changes in the list they point into.
    QStringList stale;
    const auto& offers = _saved->addressOffers().items();
    for (auto it = offers.cbegin(); it != offers.cend(); ++it) {
        const SavedEquipment* equipment = byId.value(it.key());
        if (!equipment || _sameAddress(equipment->ip(), equipment->porta(), it->ip, it->porta))
            stale.append(it.key());
    }
    for (const auto& id : stale)
        _saved->withdrawAddressOffer(id);
    // In list order, so that of two found records of one device the later one is offered, as
    // when they arrived. A copy, for the same reason as above.
    const QList<Device> devices = _found->devices().items();
    for (const auto& device : devices)
        _reviewDevice(device);
}

void SavedDeviceMatcher::_onFoundChanged(const ListChange& change) {
    // Emptying the table forgets nothing: an offer stays until it is applied or a scan finds the
    // device where it was saved.
    if (change.kind != ListChange::Kind::Append && change.kind != ListChange::Kind::Replace)
        return;
    const auto& devices = _found->devices();
    // The end is exclusive: an append of 3 at index 4 reviews 4, 5 and 6, a replacement at 4 only
    // that one. The size is read again on each turn, as a review may reach observers that shorten
    // the list.
    const qsizetype end =
        change.kind == ListChange::Kind::Append ? change.index + change.count : change.index + 1;
    for (qsizetype i = change.index; i < end && i < devices.size(); ++i)
        _reviewDevice(devices.at(i));
}

void SavedDeviceMatcher::_onSavedChanged(const ListChange& change) {
    if (change.kind == ListChange::Kind::Replace && !_indexDirty) {
        // Reachability replaces every device every few seconds: only a new address matters.
        const auto position = std::size_t(change.index);
        const SavedEquipment& equipment = _saved->equipments().at(change.index);
        if (position < _indexedAddress.size() && _indexedAddress[position].first == equipment.ip() &&
            _indexedAddress[position].second == equipment.porta())
            return;
        // A replacement shifts no positions, so the index is kept and only the remembered address
        // is updated; the next replacement with the same address then returns early.
        if (position < _indexedAddress.size())
            _indexedAddress[position] = {equipment.ip(), equipment.porta()};
    } else {
        // Other changes may shift positions, so the whole index is rebuilt when next needed.
        _indexDirty = true;
    }
    _afterSavedChange.request();
}
