// The address side of MyEquipmentsController: new addresses that scans found for saved devices,
// applied only when the user asks, and what is forgotten when a device goes.

#include "core/display_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
const QString kUpdatedTitle = u"Atualizado"_s;
const QString kUpdatedMessage = u"Novo endereço salvo: "_s;
const QString kPortJoin = u" · Porta "_s;
} // namespace

void MyEquipmentsController::offerAddress(const QString& equipmentId, const AddressOffer& offer) {
    _addressOffers.insert(equipmentId, offer);
}

void MyEquipmentsController::withdrawAddressOffer(const QString& equipmentId) {
    _addressOffers.remove(equipmentId);
}

QCoro::Task<bool> MyEquipmentsController::applyAddressOffer(QString equipmentId) {
    const auto found = _addressOffers.items().constFind(equipmentId);
    if (found == _addressOffers.items().cend())
        co_return false;
    // A copy: the offer leaves the map on the next line.
    const AddressOffer offer = *found; // NOLINT(performance-unnecessary-copy-initialization)
    _addressOffers.remove(equipmentId);
    for (qsizetype i = 0; i < _equipments.size(); ++i) {
        if (_equipments.at(i).id() != equipmentId)
            continue;
        // Name, group, identity and dates stay: only where the device is reached changes.
        _equipments.replace(i, _equipments.at(i).copyWith({.ip = offer.ip, .porta = offer.porta}));
        const auto alive = _lifetime.watch();
        const bool stored = co_await saveEquipments();
        if (alive.expired())
            co_return stored;
        if (!stored) {
            // The device is back at its old address; the new one stays on offer.
            _addressOffers.insert(equipmentId, offer);
            co_return false;
        }
        // Looked up again: the list may have changed while it was being saved.
        for (const auto& record : _equipments.items()) {
            if (record.id() == equipmentId) {
                checkConnection(record);
                break;
            }
        }
        notify(kUpdatedTitle, kUpdatedMessage + displayText(offer.ip) + kPortJoin + displayText(offer.porta));
        co_return true;
    }
    co_return false;
}

void MyEquipmentsController::_forgetRemovedDevices() {
    QSet<QString> saved;
    saved.reserve(_equipments.size());
    for (const auto& equipment : _equipments.items())
        saved.insert(equipment.id());
    for (auto it = _history.begin(); it != _history.end();) {
        if (saved.contains(it.key()))
            ++it;
        else
            it = _history.erase(it);
    }
    for (auto it = _lastReachability.begin(); it != _lastReachability.end();) {
        if (saved.contains(it.key()))
            ++it;
        else
            it = _lastReachability.erase(it);
    }
    QStringList goneOffers;
    for (auto it = _addressOffers.items().cbegin(); it != _addressOffers.items().cend(); ++it) {
        if (!saved.contains(it.key()))
            goneOffers.append(it.key());
    }
    for (const auto& id : goneOffers)
        _addressOffers.remove(id);
}
