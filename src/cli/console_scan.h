#pragma once

#include "data/datasources/device_udp_datasource.h"
#include "domain/entities/device.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// One scan as the window makes it, for the console: the same transport, repository and use case
// (three rounds of requests on every adapter), the replies kept one row per device by the same
// rule, for as long as asked (the window's 3 s by default).
struct ConsoleScanResult {
    QList<Device> devices;
    // The port could not be bound, or the request not sent: the system's words.
    std::optional<QString> failure;
    bool noAdapter = false; // the adapters were listed and none was active
};

// With `range`, the requests go as unicast to every address of it, paced, as the window's "Buscar
// em faixa de IP" sends them, and the replies are awaited for the sweep's own time; the range is
// read beforehand (readRange), so a refusal never gets this far.
QCoro::Task<ConsoleScanResult> scanOnce(std::shared_ptr<DeviceUdpDatasource> datasource,
                                        quint16 discoveryPort, std::chrono::milliseconds wait,
                                        QStringList adapterNames,
                                        std::optional<QString> range = std::nullopt);

// The system's adapters as a scan restricted to `names` sees them: every one is listed, so that
// replies are still named by the adapter they came in by, but only the named ones can broadcast,
// so the requests are pinned and directed through them alone.
NetworkAdapterSource adaptersNamed(NetworkAdapterSource all, QStringList names);
// The names among `names` that no adapter of `adapters` has.
QStringList unknownAdapterNames(const QList<NetworkAdapterDescription>& adapters, const QStringList& names);
