#include "data/datasources/network_adapters.h"

#include <QNetworkInterface>

#include <algorithm>

#if defined(Q_OS_WIN)
// Winsock 2 before everything else of Windows: iphlpapi.h declares the adapter flags only after it.
// clang-format off
#include <winsock2.h>
// clang-format on
#include <cstdint>
#include <iphlpapi.h>
#include <vector>
#include <ws2tcpip.h>
#endif

namespace {

bool isUsableIpv4(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toIPv4Address() != 0;
}

QList<NetworkAdapterDescription> qtNetworkAdapters() {
    QList<NetworkAdapterDescription> adapters;
    for (const QNetworkInterface& listed : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = listed.flags();
        NetworkAdapterDescription adapter;
        adapter.index = listed.index();
        // The friendly name on Windows ("Wi-Fi", "Ethernet 2"); elsewhere the same as name().
        adapter.name = listed.humanReadableName();
        adapter.isUp = flags.testFlag(QNetworkInterface::IsUp);
        adapter.isRunning = flags.testFlag(QNetworkInterface::IsRunning);
        adapter.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        adapter.isLoopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : listed.addressEntries())
            adapter.addresses.append(AdapterAddress{entry.ip(), entry.prefixLength()});
        adapters.append(std::move(adapter));
    }
    return adapters;
}

#if defined(Q_OS_WIN)
// The system's own adapter table (GetAdaptersAddresses), IPv4 addresses only, read as Qt reads it.
QList<NetworkAdapterDescription> windowsAdapterTable() {
    QList<NetworkAdapterDescription> adapters;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    // 8-byte words: the table's records must be aligned as the system wrote them.
    std::vector<std::uint64_t> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.assign(size / sizeof(std::uint64_t) + 1, 0);
        result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return adapters;
    for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry;
         entry = entry->Next) {
        NetworkAdapterDescription adapter;
        adapter.index = int(entry->IfIndex);
        adapter.name = QString::fromWCharArray(entry->FriendlyName);
        adapter.isUp = adapter.isRunning = entry->OperStatus == IfOperStatusUp;
        adapter.isLoopback = entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        adapter.canBroadcast =
            !adapter.isLoopback && entry->IfType != IF_TYPE_PPP && entry->IfType != IF_TYPE_TUNNEL;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address && address->sa_family == AF_INET)
                adapter.addresses.append(
                    AdapterAddress{QHostAddress(address), int(unicast->OnLinkPrefixLength)});
        }
        adapters.append(std::move(adapter));
    }
    return adapters;
}
#endif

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
    QList<NetworkAdapterDescription> adapters = qtNetworkAdapters();
#if defined(Q_OS_WIN)
    // Qt's listing has come back empty where the system's table listed every adapter (under
    // Wine, which answers ipconfig but not Qt's query); a scan would then reach the routed
    // network alone, so the table is read directly.
    if (adapters.isEmpty())
        adapters = windowsAdapterTable();
#endif
    return adapters;
}
