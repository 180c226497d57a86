#pragma once

#include "domain/repositories/device_repository.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// Starts a scan: asks the network who is there. Replies arrive through the repository's stream.
class DiscoverDevices {
public:
    // How long replies are awaited after the requests have gone out: a scan ends by this time,
    // in the window and in the console alike.
    static constexpr std::chrono::milliseconds kScanWindow{3000};

    explicit DiscoverDevices(std::shared_ptr<DeviceRepository> repository)
        : _repository(std::move(repository)) {}

    QCoro::Task<DiscoveryBroadcast> execute();

private:
    std::shared_ptr<DeviceRepository> _repository;
};
