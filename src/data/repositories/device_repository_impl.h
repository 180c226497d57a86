#pragma once

#include "core/subscription.h"
#include "data/datasources/device_udp_datasource.h"
#include "domain/repositories/device_repository.h"

#include <memory>

class DeviceRepositoryImpl final : public DeviceRepository {
public:
    // Listens to the transport and starts binding its socket at once, so that replies can be
    // heard before the first scan. Tests give the port their stand-in devices listen on.
    explicit DeviceRepositoryImpl(std::shared_ptr<DeviceUdpDatasource> datasource,
                                  quint16 discoveryPort = kDiscoveryPort);

    Stream<Device> onDeviceDiscovered() const override { return _devicesController.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override;

    static const QString kDiscoveryRequest;

private:
    void _listenToDatasource();
    void _handleDatagram(const Datagram& datagram);

    StreamController<Device> _devicesController;
    std::shared_ptr<DeviceUdpDatasource> _datasource;
    quint16 _discoveryPort;
    Subscription _datasourceSubscription;
};
