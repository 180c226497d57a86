#pragma once

#include "domain/repositories/device_repository.h"

#include <QCoro/QCoroTask>

#include <memory>

// Starts a scan: asks the network who is there. Replies arrive through the repository's stream.
class DiscoverDevices {
public:
    explicit DiscoverDevices(std::shared_ptr<DeviceRepository> repository)
        : _repository(std::move(repository)) {}

    QCoro::Task<DiscoveryBroadcast> execute();

private:
    std::shared_ptr<DeviceRepository> _repository;
};
