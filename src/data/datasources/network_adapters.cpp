#include "data/datasources/network_adapters.h"

#include <QNetworkInterface>

#include <algorithm>

namespace {

bool isUsableIpv4(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toIPv4Address() != 0;
}

} // namespace

QHostAddress NetworkAdapter::localAddressFor(const QHostAddress& peer) const {
    if (ipv4.isEmpty())
        return {};
    for (const AdapterAddress& address : ipv4) {
        if (address.prefixLength >= 0 && peer.isInSubnet(address.ip, address.prefixLength))
            return address.ip;
    }
    return ipv4.first().ip;
}

QList<QHostAddress> directedBroadcastAddresses(const NetworkAdapter& adapter) {
    constexpr int kMaxBroadcastPrefix = 30;
    QList<QHostAddress> targets;
    for (const AdapterAddress& address : adapter.ipv4) {
        if (address.prefixLength < 1 || address.prefixLength > kMaxBroadcastPrefix)
            continue;
        const quint32 hostBits = 0xFFFFFFFFU >> address.prefixLength;
        const QHostAddress target(address.ip.toIPv4Address() | hostBits);
        if (!targets.contains(target))
            targets.append(target);
    }
    return targets;
}

NetworkAdapter describeAdapter(const NetworkAdapterDescription& adapter) {
    NetworkAdapter described{adapter.index, adapter.name, {}};
    for (const AdapterAddress& address : adapter.addresses) {
        if (!isUsableIpv4(address.ip))
            continue;
        const bool repeated = std::any_of(described.ipv4.cbegin(), described.ipv4.cend(),
                                          [&](const AdapterAddress& seen) { return seen.ip == address.ip; });
        if (!repeated)
            described.ipv4.append(address);
    }
    return described;
}

QList<NetworkAdapter> selectBroadcastAdapters(const QList<NetworkAdapterDescription>& adapters) {
    QList<NetworkAdapter> selected;
    for (const NetworkAdapterDescription& adapter : adapters) {
        // A down or unplugged adapter refuses the send anyway; a point-to-point link (most VPNs)
        // has no broadcast to carry the request; loopback never reaches a device.
        if (!adapter.isUp || !adapter.isRunning || !adapter.canBroadcast || adapter.isLoopback)
            continue;
        NetworkAdapter described = describeAdapter(adapter);
        // Devices answer over IPv4 only: an adapter without an IPv4 address cannot hear them.
        if (described.ipv4.isEmpty())
            continue;
        selected.append(std::move(described));
    }
    return selected;
}

QList<NetworkAdapterDescription> systemNetworkAdapters() {
    QList<NetworkAdapterDescription> adapters;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        NetworkAdapterDescription adapter;
        adapter.index = interface.index();
        // The friendly name on Windows ("Wi-Fi", "Ethernet 2"); elsewhere the same as name().
        adapter.name = interface.humanReadableName();
        adapter.isUp = flags.testFlag(QNetworkInterface::IsUp);
        adapter.isRunning = flags.testFlag(QNetworkInterface::IsRunning);
        adapter.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        adapter.isLoopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            adapter.addresses.append(AdapterAddress{entry.ip(), entry.prefixLength()});
        adapters.append(std::move(adapter));
    }
    return adapters;
}
