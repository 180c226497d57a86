#include "domain/usecases/discover_devices.h"

QCoro::Task<> DiscoverDevices::execute() {
    const auto repository = _repository;
    co_await repository->sendDiscoveryBroadcast();
}
