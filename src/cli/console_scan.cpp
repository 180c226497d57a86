/*
 * Runs one scan from subscription to final list, and narrows which adapters it may use. Replies
 * arrive through a listener while the requests go out and the wait runs, and each one either adds
 * a row or refreshes the row its device already has. The adapter filter is applied only once
 * listening has stopped.
 */
#include "cli/console_scan.h"

#include "core/delay.h"
#include "core/shared_udp_socket.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/entities/found_device_rows.h"
#include "domain/usecases/discover_devices.h"
#include "domain/usecases/sweep_address_range.h"

#include <algorithm>

QCoro::Task<ConsoleScanResult> scanOnce(std::shared_ptr<DeviceUdpDatasource> datasource,
                                        quint16 discoveryPort, std::chrono::milliseconds wait,
                                        QStringList adapterNames, std::optional<QString> range) {
    ConsoleScanResult result;
    const auto repository = std::make_shared<DeviceRepositoryImpl>(std::move(datasource), discoveryPort);
    DiscoverDevices discover(repository);
    FoundDeviceRows rows;
    // Subscribed before anything is sent, so that early replies are not lost. The callback refers
    // to locals of this frame, which is why each normal way out cancels it first.
    Subscription listening = repository->onDeviceDiscovered().listen([&](const Device& device) {
        const auto place = rows.place(device);
        if (!place)
            return; // past the list's bound, as in the window
        if (place->isNew)
            result.devices.append(device);
        else
            result.devices[place->row] = device;
    });
    try {
        if (range) {
            // The sweep waits for its replies and ends the scan's report itself.
            co_await SweepAddressRange(repository).execute(*range);
        } else {
            const DiscoveryBroadcast sent = co_await discover.execute();
            result.noAdapter = sent.adapterCount == 0;
        }
    } catch (const SocketError& error) {
        result.failure = error.message();
    }
    if (result.failure) {
        listening.cancel();
        co_return result;
    }
    if (!range) {
        // The broadcast call does not cover the wait for replies, so the listener stays active
        // through this delay.
        co_await delay(wait);
        repository->endScanReport();
    }
    listening.cancel();
    if (!adapterNames.isEmpty()) {
        // The routed broadcast still leaves by the adapter the system picks: what came in by
        // another one is left out. A reply the system did not name an adapter for stays.
        result.devices.removeIf([&](const Device& device) {
            return !device.adapterName().isEmpty() && !adapterNames.contains(device.adapterName());
        });
    }
    co_return result;
}

NetworkAdapterSource adaptersNamed(NetworkAdapterSource all, QStringList names) {
    return [all = std::move(all), names = std::move(names)] {
        QList<NetworkAdapterDescription> adapters = all();
        // Broadcasting can only be switched off here: an adapter that is named but cannot
        // broadcast stays that way.
        for (NetworkAdapterDescription& adapter : adapters)
            adapter.canBroadcast = adapter.canBroadcast && names.contains(adapter.name);
        return adapters;
    };
}

QStringList unknownAdapterNames(const QList<NetworkAdapterDescription>& adapters, const QStringList& names) {
    QStringList unknown;
    for (const QString& name : names) {
        const bool known =
            std::any_of(adapters.cbegin(), adapters.cend(),
                        [&](const NetworkAdapterDescription& adapter) { return adapter.name == name; });
        // Keeps the given order and reports a repeated name once: "x", "eth0", "x" with only eth0
        // present gives "x".
        if (!known && !unknown.contains(name))
            unknown.append(name);
    }
    return unknown;
}
