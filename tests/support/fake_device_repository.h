#pragma once

#include "core/shared_udp_socket.h"
#include "domain/repositories/device_repository.h"

#include <optional>

// Stands in for the network on the discovery side: the test pushes devices as replies would
// bring them; scans are counted, or refused with a socket error of the test's choosing.
class FakeDeviceRepository : public DeviceRepository {
public:
    Stream<Device> onDeviceDiscovered() const override { return devices.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override {
        ++sends;
        if (failure)
            throw SocketError(*failure);
        co_return DiscoveryBroadcast{adapterCount};
    }
    ScanReport lastScanReport() const override { return report; }

    StreamController<Device> devices;
    int sends = 0;
    std::optional<QString> failure;
    // What each scan reports about the adapters it sent through.
    std::optional<int> adapterCount = 1;
    // What the diagnosis is told about the last scan.
    ScanReport report;
};
