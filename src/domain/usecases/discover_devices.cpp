/*
 * Sends the broadcast through a repository that the coroutine's own copy keeps alive.
 */
#include "domain/usecases/discover_devices.h"

QCoro::Task<DiscoveryBroadcast> DiscoverDevices::execute() {
    const auto repository = _repository;
    co_return co_await repository->sendDiscoveryBroadcast();
}
