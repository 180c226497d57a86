#pragma once

#include "core/stream.h"
#include "core/subscription.h"
#include "domain/entities/address_range.h"
#include "domain/entities/device.h"
#include "domain/entities/range_sweep.h"
#include "domain/entities/scan_report.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What sending the discovery request found out.
struct DiscoveryBroadcast {
    // How many network adapters the request went out through besides the routed broadcast;
    // absent when the transport does not look for adapters. 0 means no adapter is active.
    std::optional<int> adapterCount;
};

// Turns what the network brings into devices, and asks the network who is there.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;

    // One event per valid reply, in arrival order; repeats included.
    virtual Stream<Device> onDeviceDiscovered() const = 0;
    virtual QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() = 0;
    // What the last scan sent and heard so far; `ran` is false before the first one.
    virtual ScanReport lastScanReport() const { return {}; }
    // Told when the last scan's report changed, at most once per turn of the event loop however
    // many datagrams that turn brought.
    // By value: an implementation keeps the callback. This one has nothing to tell.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    [[nodiscard]] virtual Subscription observeScanReport(std::function<void()> /*callback*/) const {
        return {};
    }
    // The scan's time is over: its figures stay as they are from now on, and what still arrives
    // is counted as late.
    virtual void endScanReport() {}

    // Sends the discovery request once to every address of `ranges`, but our own, paced, and to
    // the followed addresses as every scan does; replies arrive through the stream as a
    // broadcast's do. Starts a new scan report. Returns once the last request has gone (or the
    // sweep was cancelled); awaiting the replies is the caller's.
    virtual QCoro::Task<SweepProgress> sendRangeSweep(AddressRangeList /*ranges*/, SweepOptions /*options*/) {
        co_return SweepProgress{};
    }
    // The addresses every scan also asks by unicast when they lie outside every adapter's own
    // subnet, where a broadcast cannot reach: the saved devices', asked for at each scan.
    // By value: an implementation keeps the source. This one has nothing to keep.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void setFollowedAddresses(std::function<QStringList()> /*source*/) {}
    // Datagrams per second for unicast requests, held between the pacer's bounds.
    virtual void setSendRate(int /*ratePerSecond*/) {}
};
