#include "data/datasources/device_udp_datasource.h"

#include "core/delay.h"
#include "core/shared_udp_socket.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>

namespace {
constexpr int kRequestRepetitions = 3;
constexpr auto kPauseAfterRequest = std::chrono::milliseconds(100);

// Whether `address` can only be a destination shared by many hosts, never our own address.
bool isGroupAddress(const QHostAddress& address) {
    return address.isBroadcast() || address.isMulticast() || address.isNull();
}
} // namespace

DeviceUdpDatasourceImpl::DeviceUdpDatasourceImpl(quint16 listenPort, const QHostAddress& target,
                                                 NetworkAdapterSource adapters)
    : _listenPort(listenPort)
    , _target(target)
    , _adapterSource(std::move(adapters))
    , _datagramController(kMaxQueuedDatagrams) {}

DeviceUdpDatasourceImpl::~DeviceUdpDatasourceImpl() = default;

QCoro::Task<> DeviceUdpDatasourceImpl::initSocket() {
    // The bind is started once and its outcome kept, so a failed bind is reported to every
    // later caller instead of being retried.
    if (!_initFuture)
        _initFuture.emplace(_bindSocket());
    co_await *_initFuture;
}

QCoro::Task<> DeviceUdpDatasourceImpl::_bindSocket() {
    if (_socket)
        co_return;
    auto socket = std::make_unique<QUdpSocket>();
    bindSharedUdpSocket(*socket, QHostAddress(QHostAddress::AnyIPv4), _listenPort);
    _socket = std::move(socket);
    QObject::connect(_socket.get(), &QUdpSocket::readyRead, _socket.get(),
                     [this] { _drainPendingDatagrams(); });
    co_return;
}

void DeviceUdpDatasourceImpl::_drainPendingDatagrams() {
    // A burst of replies is taken many at a time, but never more than a slice per turn of the
    // event loop: under a flood, draining the socket would never let the loop go. What the
    // slice leaves stays in the system's buffer (which drops the excess) and makes the socket
    // report itself readable again on the next turn, so reading resumes there by itself.
    for (int read = 0; read < kDatagramsPerSlice && _socket->hasPendingDatagrams(); ++read) {
        // Sized to the datagram, with the address it was sent to and the adapter it came in by.
        const QNetworkDatagram received = _socket->receiveDatagram();
        if (!received.isValid())
            break;
        if (received.data().size() > kMaxDatagramPayload) {
            ++_oversizedDropped; // no device's reply is this long
            continue;
        }
        // A full queue means the listeners are behind: the datagram goes, as the system's own
        // buffer would drop it.
        _datagramController.add(_toDatagram(received));
    }
}

Datagram DeviceUdpDatasourceImpl::_toDatagram(const QNetworkDatagram& received) {
    Datagram datagram{received.data(),
                      received.senderAddress().toString(),
                      quint16(received.senderPort()),
                      {},
                      int(received.interfaceIndex()),
                      {}};
    const QHostAddress destination = received.destinationAddress();
    const NetworkAdapter* adapter =
        datagram.adapterIndex > 0 ? _adapterByIndex(datagram.adapterIndex) : nullptr;
    QHostAddress local;
    if (adapter) {
        datagram.adapterName = adapter->name;
        // A reply sent to one of our addresses names it; a broadcast (our own request heard
        // back, say) names no host, so our address on that adapter stands in.
        const bool ours =
            std::any_of(adapter->ipv4.cbegin(), adapter->ipv4.cend(),
                        [&](const AdapterAddress& address) { return address.ip == destination; });
        local = ours ? destination : adapter->localAddressFor(received.senderAddress());
    }
    if (local.isNull() && !isGroupAddress(destination))
        local = destination;
    if (!local.isNull())
        datagram.localAddress = local.toString();
    return datagram;
}

const NetworkAdapter* DeviceUdpDatasourceImpl::_adapterByIndex(int index) {
    auto known = _adaptersByIndex.constFind(index);
    if (known == _adaptersByIndex.cend() && _adapterSource) {
        // An adapter that appeared since the last scan: list once more. Whatever the listing
        // says, the index is remembered, so a flood through an unlisted adapter lists only once.
        _learnAdapters(_adapterSource());
        known = _adaptersByIndex.constFind(index);
        if (known == _adaptersByIndex.cend())
            known = _adaptersByIndex.insert(index, NetworkAdapter{index, {}, {}});
    }
    return known == _adaptersByIndex.cend() ? nullptr : &*known;
}

void DeviceUdpDatasourceImpl::_learnAdapters(const QList<NetworkAdapterDescription>& adapters) {
    _adaptersByIndex.clear();
    for (const NetworkAdapterDescription& adapter : adapters)
        _adaptersByIndex.insert(adapter.index, describeAdapter(adapter));
}

// How the request reaches every adapter. Each round sends three kinds from the one socket, and
// each is there for a case the others miss:
//
// - The limited broadcast (255.255.255.255), which leaves by the one adapter the routing table
//   picks (on Windows the preferred interface). It is the only kind that a device whose address
//   belongs to another network (a factory default, a wrong mask) hears.
// - A copy of it pinned to every adapter that can broadcast, with the adapter's index and our
//   first address on it attached to the datagram (IP_PKTINFO: Qt hands them to sendmsg on Linux,
//   where the index chooses the interface, and to WSASendMsg on Windows, where IN_PKTINFO's
//   ipi_ifindex chooses the interface and ipi_addr the source address). It reaches foreign-subnet
//   devices behind the other adapters, where the system honours the index. Whether Windows does
//   for a limited broadcast from a socket bound to 0.0.0.0 depends on its version, its drivers
//   and VPN clients, and Wine does not: there every copy leaves by the routed adapter.
// - The request to each adapter's own subnet broadcast address (192.168.1.255 for
//   192.168.1.40/24), which the routing table itself sends out by that adapter on any system,
//   so the devices configured for that network hear it even where the index is ignored. None on
//   a /31 or /32, which have no broadcast address.
//
// The routed adapter's devices hear the request more than once; a device answers each, and the
// replies of one device make one row.
//
// - One socket rather than a socket per adapter bound to the adapter's address: the devices
//   answer to the request's source, our address on that adapter, at port 30303, which is the
//   port this socket holds on every address. A socket bound to that address and port would be
//   the more specific bind, and Windows (Linux too) hands a unicast datagram to the most specific
//   bind only: the replies would leave the 0.0.0.0 socket, and with address reuse they would be
//   taken from any other program listening on 30303 as well (a second instance, another tool).
// - Windows firewall: a reply is unsolicited inbound traffic to port 30303. It passes with an
//   inbound rule for the program (the one Windows offers to make when it first binds, for the
//   network profiles the user allows), or for about 3 seconds after a broadcast through the
//   firewall's allowance for unicast replies to a broadcast, which a policy can switch off. A
//   cable straight to a device is an unidentified network, so that adapter is in the Public
//   profile: the user must allow the program there too, or its replies may be dropped.
// - A send the system refuses (an adapter that went down since the scan began, no route for the
//   limited broadcast once every adapter is down) is skipped and counted; the other sends go on,
//   and the next round tries that adapter again.
QCoro::Task<BroadcastReport> DeviceUdpDatasourceImpl::sendBroadcast(QString message, quint16 port) {
    co_await initSocket();
    BroadcastReport report;
    if (!_socket)
        co_return report;
    const QByteArray bytes = message.toUtf8();
    if (_adapterSource) {
        // Listed once per scan: adapters come and go between scans, not within 300 ms.
        const QList<NetworkAdapterDescription> listed = _adapterSource();
        _learnAdapters(listed);
        report.adaptersListed = true;
        for (NetworkAdapter& adapter : selectBroadcastAdapters(listed)) {
            QList<QHostAddress> targets = directedBroadcastAddresses(adapter);
            report.adapters.append(AdapterSends{std::move(adapter), {}, {}, std::move(targets)});
        }
    }
    const auto alive = _lifetime.watch();
    const auto count = [&report](SendCount& kind, qint64 written) {
        ++(written >= 0 ? kind.sent : kind.refused);
        ++(written >= 0 ? report.datagramsSent : report.sendsRefused);
    };
    for (int i = 0; i < kRequestRepetitions; ++i) {
        count(report.limited, _socket->writeDatagram(bytes, _target, port));
        for (AdapterSends& sends : report.adapters) {
            QNetworkDatagram datagram(bytes, _target, port);
            datagram.setInterfaceIndex(uint(sends.adapter.index));
            datagram.setSender(sends.adapter.ipv4.first().ip);
            count(sends.pinned, _socket->writeDatagram(datagram));
            for (const QHostAddress& target : std::as_const(sends.directedTargets))
                count(sends.directed, _socket->writeDatagram(bytes, target, port));
        }
        co_await delay(kPauseAfterRequest);
        if (alive.expired())
            co_return report;
    }
    co_return report;
}

qint64 DeviceUdpDatasourceImpl::sendTo(const QByteArray& bytes, const QHostAddress& target, quint16 port) {
    return _socket ? _socket->writeDatagram(bytes, target, port) : -1;
}

QList<NetworkAdapterDescription> DeviceUdpDatasourceImpl::listAdapters() {
    if (!_adapterSource)
        return {};
    QList<NetworkAdapterDescription> listed = _adapterSource();
    _learnAdapters(listed);
    return listed;
}

quint16 DeviceUdpDatasourceImpl::localPort() const {
    return _socket ? _socket->localPort() : 0;
}
