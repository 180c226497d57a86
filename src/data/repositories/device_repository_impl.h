#pragma once

#include "core/coalesced_call.h"
#include "core/lifetime.h"
#include "core/signal.h"
#include "core/subscription.h"
#include "core/time_source.h"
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
    // `clock` paces the unicast requests.
    explicit DeviceRepositoryImpl(std::shared_ptr<DeviceUdpDatasource> datasource,
                                  quint16 discoveryPort = kDiscoveryPort,
                                  std::shared_ptr<const TimeSource> clock = systemTimeSource());

    Stream<Device> onDeviceDiscovered() const override { return _devicesController.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override;
    ScanReport lastScanReport() const override;
    [[nodiscard]] Subscription observeScanReport(std::function<void()> callback) const override;
    void endScanReport() override;
    QCoro::Task<SweepProgress> sendRangeSweep(AddressRangeList ranges, SweepOptions options) override;
    void setFollowedAddresses(std::function<QStringList()> source) override { _followed = std::move(source); }
    void setSendRate(int ratePerSecond) override;
    int sendRate() const { return _sendRate; }

    // Unicast requests sent in one turn of the event loop at most, whatever the rate: the
    // window's thread sends them, and a frame must stay short.
    static constexpr int kMaxSendsPerTurn = 256;

    // Valid replies parsed and not yet handed to the listeners, at most, as the transport bounds
    // its own queue: a listener that falls behind loses replies rather than memory.
    static constexpr std::size_t kMaxQueuedDevices = 4096;

    static const QString kDiscoveryRequest;

private:
    // Where a send is counted: the figures of the report that was current when the sending
    // began, or none once another scan has started its own.
    using SendCounter = std::function<SendCount*()>;
    SendCounter _counterOf(SendCount ScanReport::*kind);
    SendCounter _sweepCounter();
    // Sends the request once to each target, paced; counts each send and tells `options`.
    QCoro::Task<SweepProgress> _sendPaced(QList<quint32> targets, SweepOptions options, SendCounter count);
    // The followed addresses that lie outside every one of `adapters`' subnets, each once.
    QList<quint32> _followedTargets(const QList<NetworkAdapterDescription>& adapters) const;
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
    std::shared_ptr<const TimeSource> _clock;
    int _sendRate;
    std::function<QStringList()> _followed;
    Subscription _datasourceSubscription;

    // The last scan's figures, from its start until its time is over; from then until the next
    // scan starts, only the late figures grow.
    ScanReport _report;
    bool _reportEnded = false;
    quint64 _reportGeneration = 0; // grows with each scan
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
