#pragma once

#include "core/shared_udp_socket.h"
#include "core/signal.h"
#include "domain/repositories/device_repository.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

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
    ScanReport lastScanReport() const override {
        ++reportReads;
        return report;
    }
    [[nodiscard]] Subscription observeScanReport(std::function<void()> callback) const override {
        return reportChanged.connect([callback = std::move(callback)] { callback(); });
    }
    void endScanReport() override { ++reportsEnded; }
    // Sets what the diagnosis is told and says it changed, as the repository does.
    void changeReport(const ScanReport& changed) {
        report = changed;
        reportChanged.notify();
    }

    // Pushes `list` as replies would bring it and turns the event loop until every listener (the
    // controller first, as it listened first) has had all of it. False when that took more than
    // five seconds.
    [[nodiscard]] bool arrive(const QList<Device>& list) {
        qsizetype seen = 0;
        const Subscription counter = devices.stream().listen([&seen](const Device&) { ++seen; });
        for (const auto& device : list)
            devices.add(device);
        const QDeadlineTimer deadline(5'000);
        while (seen < list.size() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return seen >= list.size();
    }

    StreamController<Device> devices;
    int sends = 0;
    std::optional<QString> failure;
    // What each scan reports about the adapters it sent through.
    std::optional<int> adapterCount = 1;
    // What the diagnosis is told about the last scan, how often it was asked, and how many
    // scans were told their time is over.
    ScanReport report;
    mutable int reportReads = 0;
    mutable Signal<> reportChanged;
    int reportsEnded = 0;
};
