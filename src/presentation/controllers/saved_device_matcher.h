#pragma once

#include "core/coalesced_call.h"
#include "core/signal.h"
#include "core/subscription.h"
#include "domain/entities/device.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class DeviceController;
class MyEquipmentsController;
struct ListChange;

// Ties a scan back to the saved devices, by MAC address (compared by macMatchKey): which found
// devices are saved already, and which saved devices a scan found at another address or web
// port. For the latter it puts an offer of the new address on the saved-devices controller; it
// never changes a saved device itself. The saved devices are indexed by MAC, so matching a scan
// of a thousand devices against a thousand saved ones is a thousand hash look-ups.
class SavedDeviceMatcher {
public:
    // One saved device that a found device matches.
    struct SavedRef {
        QString id;
        QString name;
        QString ip;
        QString porta;
        bool moved = false; // saved with another address or web port than the found device has
    };
    struct Match {
        QList<SavedRef> saved; // in the order of the saved list; empty when not saved
        bool isSaved() const { return !saved.isEmpty(); }
        bool hasMoved() const;
    };

    SavedDeviceMatcher(std::shared_ptr<DeviceController> found,
                       std::shared_ptr<MyEquipmentsController> saved);
    ~SavedDeviceMatcher();
    SavedDeviceMatcher(const SavedDeviceMatcher&) = delete;
    SavedDeviceMatcher& operator=(const SavedDeviceMatcher&) = delete;

    Match match(const Device& device) const;

    // Told when what match() answers may have changed for any found device: the saved list
    // changed, or a saved device's address did. Reachability results alone tell nothing.
    [[nodiscard]] Subscription observe(std::function<void()> callback) const;

    // Offers for every found device at once; normally they follow each arrival.
    void reviewOffers();

private:
    void _onFoundChanged(const ListChange& change);
    void _onSavedChanged(const ListChange& change);
    void _ensureIndex() const;
    void _reviewDevice(const Device& device);
    static bool _sameAddress(const QString& savedIp, const QString& savedPorta, const QString& ip,
                             const QString& porta);

    std::shared_ptr<DeviceController> _found;
    std::shared_ptr<MyEquipmentsController> _saved;
    // Positions in the saved list by MAC key, and the address each position had when indexed.
    mutable QHash<QString, QList<qsizetype>> _savedByMac;
    mutable std::vector<std::pair<QString, QString>> _indexedAddress;
    mutable bool _indexDirty = true;
    mutable Signal<> _changed;
    CoalescedCall _afterSavedChange;
    Subscription _foundWatch;
    Subscription _savedWatch;
};
