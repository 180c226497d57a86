#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// One address of an adapter, with the length of its network prefix (-1 when the system gave
// none).
struct AdapterAddress {
    QHostAddress ip;
    int prefixLength = -1;
};

// An adapter as the system lists it, in plain values, so that the choice of adapters can be
// tested without real hardware.
struct NetworkAdapterDescription {
    int index = 0; // the system's interface index
    QString name;  // the name the user knows: "Ethernet 2" on Windows, "eth0" on Linux
    bool isUp = false;
    bool isRunning = false;
    bool canBroadcast = false;
    bool isLoopback = false;
    QList<AdapterAddress> addresses; // every address, IPv6 ones too
};

// An adapter the discovery request is sent through, or that a reply came in by.
struct NetworkAdapter {
    int index = 0;
    QString name;
    // Its IPv4 addresses in the system's order, each once, 0.0.0.0 left out. The first is the one
    // the request is sent from.
    QList<AdapterAddress> ipv4;

    // Our address on this adapter that `peer` is on the same network as, else the first one; a
    // null address when the adapter has no IPv4 address.
    QHostAddress localAddressFor(const QHostAddress& peer) const;
};

// The adapters a scan sends through: up, running, able to broadcast, not loopback, with at least
// one IPv4 address. Each adapter once, however many addresses it has; in the order given.
QList<NetworkAdapter> selectBroadcastAdapters(const QList<NetworkAdapterDescription>& adapters);

// The broadcast address of our subnet for each of the adapter's addresses (the address with
// every host bit set), each once, in the order of the addresses. None for an address whose
// prefix is unknown, 0 (the limited broadcast already), 31 or 32 (point-to-point links, where
// every address is a host's).
QList<QHostAddress> directedBroadcastAddresses(const NetworkAdapter& adapter);

// Every adapter as it is, whether or not a scan would send through it.
NetworkAdapter describeAdapter(const NetworkAdapterDescription& adapter);

// What the system has right now (QNetworkInterface). Adapters come and go (a VPN connecting, a
// cable plugged in), so this is asked again at each scan.
QList<NetworkAdapterDescription> systemNetworkAdapters();

// Where a transport learns the adapters; the program gives systemNetworkAdapters, tests a table.
using NetworkAdapterSource = std::function<QList<NetworkAdapterDescription>()>;
