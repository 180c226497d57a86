#include "data/repositories/device_repository_impl.h"

#include "data/models/device_model.h"

using namespace Qt::StringLiterals;

const QString DeviceRepositoryImpl::kDiscoveryRequest = u"Discovery: Tem dispositivo zira na rede?"_s;

DeviceRepositoryImpl::DeviceRepositoryImpl(std::shared_ptr<DeviceUdpDatasource> datasource,
                                           quint16 discoveryPort)
    : _datasource(std::move(datasource))
    , _discoveryPort(discoveryPort) {
    _listenToDatasource();
    // Not awaited: a failed bind is kept by the transport and reported by the next scan.
    _datasource->initSocket();
}

void DeviceRepositoryImpl::_listenToDatasource() {
    _datasourceSubscription =
        _datasource->datagramStream().listen([this](const Datagram& datagram) { _handleDatagram(datagram); });
}

void DeviceRepositoryImpl::_handleDatagram(const Datagram& datagram) {
    // Malformed UTF-8 becomes U+FFFD rather than losing the reply.
    const QString text = QString::fromUtf8(datagram.payload);
    // A request: the program's own, heard back from the broadcast, or another instance's.
    if (text.contains(DeviceModel::kRequestMarker))
        return;
    const DeviceModel device = DeviceModel::fromPayload(text, datagram.senderAddress);
    if (device.isValidDiscoveryResponse())
        _devicesController.add(device.receivedThrough(datagram.adapterName, datagram.localAddress));
}

QCoro::Task<DiscoveryBroadcast> DeviceRepositoryImpl::sendDiscoveryBroadcast() {
    // The frame keeps the transport alive for the whole send, whatever happens to this object.
    const auto datasource = _datasource;
    const quint16 port = _discoveryPort;
    co_await datasource->initSocket();
    const BroadcastReport report = co_await datasource->sendBroadcast(kDiscoveryRequest, port);
    DiscoveryBroadcast result;
    if (report.adaptersListed)
        result.adapterCount = int(report.adapters.size());
    co_return result;
}
