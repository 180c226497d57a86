#pragma once

#include "core/stream.h"
#include "domain/entities/device.h"

#include <QCoro/QCoroTask>

// Turns what the network brings into devices, and asks the network who is there.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;

    // One event per valid reply, in arrival order; repeats included.
    virtual Stream<Device> onDeviceDiscovered() const = 0;
    virtual QCoro::Task<> sendDiscoveryBroadcast() = 0;
};
