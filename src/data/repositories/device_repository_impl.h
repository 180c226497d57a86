#pragma once

#include "core/coalesced_call.h"
#include "core/lifetime.h"
#include "core/signal.h"
#include "core/subscription.h"
#include "data/datasources/device_udp_datasource.h"
#include "domain/repositories/device_repository.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <memory>

class DeviceRepositoryImpl final : public DeviceRepository {
public:
    // Listens to the transport and starts binding its socket at once, so that replies can be
    // heard before the first scan. Tests give the port their stand-in devices listen on.
    explicit DeviceRepositoryImpl(std::shared_ptr<DeviceUdpDatasource> datasource,
                                  quint16 discoveryPort = kDiscoveryPort);

    Stream<Device> onDeviceDiscovered() const override { return _devicesController.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override;
    ScanReport lastScanReport() const override;
    [[nodiscard]] Subscription observeScanReport(std::function<void()> callback) const override;
    void endScanReport() override;

    // Valid replies parsed and not yet handed to the listeners, at most, as the transport bounds
    // its own queue: a listener that falls behind loses replies rather than memory.
    static constexpr std::size_t kMaxQueuedDevices = 4096;

    static const QString kDiscoveryRequest;

private:
    void _listenToDatasource();
    void _handleDatagram(const Datagram& datagram);
    void _beginReport();
    void _recordSends(const BroadcastReport& sends);
    void _recordReply(const Datagram& datagram, const Device& device);
    void _recordDropped(int ScanReport::*reason);

    // The replies of one adapter, or of one sender where the system did not name the adapter.
    struct ReplyTally {
        int replies = 0;
        qint64 firstMs = -1;
        qint64 lastMs = -1;
        QSet<DeviceIdentity> devices;
        bool moreDevices = false; // a device past the bound went uncounted
    };
    static void _addTo(AdapterScanReport& adapter, const ReplyTally& tally, QSet<DeviceIdentity>& devices);

    StreamController<Device> _devicesController;
    std::shared_ptr<DeviceUdpDatasource> _datasource;
    quint16 _discoveryPort;
    Subscription _datasourceSubscription;

    // The last scan's figures, from its start until its time is over; from then until the next
    // scan starts, only the late figures grow.
    ScanReport _report;
    bool _reportEnded = false;
    QElapsedTimer _sinceScanStart;
    qint64 _oversizedBeforeScan = 0;
    qint64 _oversizedAtEnd = 0;
    // The adapters of the last scan, known once its sending is over; replies come from the first
    // moment on, so they are tallied by what they came with and matched to the adapters when the
    // report is asked for.
    QList<NetworkAdapter> _scanAdapters;
    QHash<int, ReplyTally> _repliesByAdapterIndex;
    QHash<QString, ReplyTally> _repliesBySender; // no adapter index given; bounded below
    // Devices told apart across every tally, at most kMaxFoundDevices: a flood of made-up devices
    // is counted, never kept.
    qsizetype _talliedDevices = 0;
    mutable Signal<> _reportChanged;
    CoalescedCall _announceReport{[this] { _reportChanged.notify(); }};
    LifetimeToken _lifetime;
};
