/*
 * Sends discovery requests, turns incoming datagrams into devices for the listeners and keeps the
 * figures of the last scan. Listening starts in the constructor and goes on between scans; each
 * datagram is either counted as dropped or tallied and passed to the stream. _beginReport resets
 * the figures, the adapters are filled in after sending, and endScanReport sends later arrivals to
 * the late figures. Replies can come before the adapters are known, so lastScanReport matches the
 * two when asked. After a co_await, the lifetime token is checked before members are used again.
 */
#include "data/repositories/device_repository_impl.h"

#include "core/shared_udp_socket.h"
#include "data/models/device_model.h"
#include "domain/entities/found_device_limit.h"
#include "domain/usecases/send_pacer.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Must contain DeviceModel::kRequestMarker: that text is how _handleDatagram knows the request
// when the broadcast is heard back.
const QString DeviceRepositoryImpl::kDiscoveryRequest = u"Discovery: Tem dispositivo zira na rede?"_s;

namespace {
// Replies without an adapter index are told apart by sender up to as many senders as devices are
// listed; the rest count as through an unknown adapter.
constexpr qsizetype kMaxTalliedSenders = kMaxFoundDevices;
// No adapter has this index.
constexpr int kUnknownAdapter = 0;
} // namespace

DeviceRepositoryImpl::DeviceRepositoryImpl(std::shared_ptr<DeviceUdpDatasource> datasource,
                                           quint16 discoveryPort, std::shared_ptr<const TimeSource> clock)
    : _devicesController(kMaxQueuedDevices)
    , _datasource(std::move(datasource))
    , _discoveryPort(discoveryPort)
    , _clock(std::move(clock))
    , _sendRate(SendPacer::kDefaultRate) {
    // Subscribed before the bind starts, so the first reply already has a listener.
    _listenToDatasource();
    // Not awaited: a failed bind is kept by the transport and reported by the next scan.
    _datasource->initSocket();
}

void DeviceRepositoryImpl::_listenToDatasource() {
    _datasourceSubscription =
        _datasource->datagramStream().listen([this](const Datagram& datagram) { _handleDatagram(datagram); });
}

void DeviceRepositoryImpl::_handleDatagram(const Datagram& datagram) {
    // Malformed UTF-8 becomes U+FFFD rather than losing the reply.
    const QString text = QString::fromUtf8(datagram.payload);
    // A request: the program's own, heard back from the broadcast, or another instance's.
    if (text.contains(DeviceModel::kRequestMarker)) {
        // Tested before parsing: the request is a single line and would otherwise be counted under
        // wrongLineCount.
        _recordDropped(&ScanReport::requests);
        return;
    }
    const DeviceModel device = DeviceModel::fromPayload(text, datagram.senderAddress);
    if (!device.isValidDiscoveryResponse()) {
        // hasReplyShape looks at the number of lines only. Three lines count as wrongLineCount;
        // four lines with a blank MAC address, or with one line too long, count as invalidText.
        _recordDropped(DeviceModel::hasReplyShape(text) ? &ScanReport::invalidText
                                                        : &ScanReport::wrongLineCount);
        return;
    }
    const Device received = device.receivedThrough(datagram.adapterName, datagram.localAddress);
    _recordReply(datagram, received);
    _devicesController.add(received);
}

// `reason` points to the counter to raise. Once the report has ended the reason is no longer kept,
// and every dropped datagram goes to lateDatagrams. Counts made before the first scan are thrown
// away by _beginReport.
void DeviceRepositoryImpl::_recordDropped(int ScanReport::*reason) {
    if (_reportEnded)
        ++_report.lateDatagrams;
    else
        ++(_report.*reason);
    _announceReport.request();
}

void DeviceRepositoryImpl::_recordReply(const Datagram& datagram, const Device& device) {
    if (!_report.ran)
        return; // no scan to tell about yet
    _announceReport.request();
    if (_reportEnded) {
        ++_report.lateReplies;
        return;
    }
    ReplyTally* tally = nullptr;
    // The adapter index is preferred because it needs no guess; the sender's address is used only
    // when no index came with the datagram. A sender already tallied keeps its tally even when the
    // bound on senders is reached.
    if (datagram.adapterIndex > 0) {
        tally = &_repliesByAdapterIndex[datagram.adapterIndex];
    } else if (_repliesBySender.size() < kMaxTalliedSenders ||
               _repliesBySender.contains(datagram.senderAddress)) {
        tally = &_repliesBySender[datagram.senderAddress];
    } else {
        tally = &_repliesByAdapterIndex[kUnknownAdapter]; // a flood of made-up senders
    }
    const qint64 now = _sinceScanStart.elapsed();
    // The first reply sets both times, later ones only lastMs: replies at 40 and 950 ms leave 40
    // and 950.
    if (tally->replies++ == 0)
        tally->firstMs = now;
    tally->lastMs = now;
    // Only the set of devices is bounded; the reply count and times above keep growing.
    if (tally->moreDevices && _talliedDevices >= kMaxFoundDevices)
        return; // this tally is past the bound already: no look-up needed
    DeviceIdentity identity = device.identity();
    // The look-up covers this tally alone, so a device heard through two tallies takes two places
    // under the common bound.
    if (tally->devices.contains(identity))
        return;
    if (_talliedDevices >= kMaxFoundDevices) {
        tally->moreDevices = true;
        return;
    }
    tally->devices.insert(std::move(identity));
    ++_talliedDevices;
}

// Merges one tally into an adapter's figures. Several sender tallies can belong to one adapter, so
// the count is taken from the united set: {A, B} and then {B, C} give 3 devices, not 4.
void DeviceRepositoryImpl::_addTo(AdapterScanReport& adapter, const ReplyTally& tally,
                                  QSet<DeviceIdentity>& devices) {
    if (tally.replies == 0)
        return;
    // A negative time means no reply yet; a plain minimum would keep it for good.
    adapter.firstReplyMs =
        adapter.firstReplyMs < 0 ? tally.firstMs : std::min(adapter.firstReplyMs, tally.firstMs);
    adapter.lastReplyMs = std::max(adapter.lastReplyMs, tally.lastMs);
    adapter.replies += tally.replies;
    devices.unite(tally.devices);
    adapter.devices = int(devices.size());
    adapter.moreDevices = adapter.moreDevices || tally.moreDevices;
}

void DeviceRepositoryImpl::_beginReport() {
    _report = ScanReport{};
    // Counters handed out for an earlier scan compare this number and stop counting once it has
    // changed.
    ++_reportGeneration;
    _report.ran = true;
    _report.startedAt = QDateTime::currentDateTime();
    _reportEnded = false;
    _sinceScanStart.start();
    // The transport's count is not reset by a scan, so the scan's share is a difference from this
    // starting value.
    _oversizedBeforeScan = _datasource->oversizedDropped();
    _scanAdapters.clear();
    _repliesByAdapterIndex.clear();
    _repliesBySender.clear();
    // Goes with the two clears above: it is the total size of the device sets in both hashes.
    _talliedDevices = 0;
    _announceReport.request();
}

void DeviceRepositoryImpl::endScanReport() {
    // A second call changes nothing, so the figure taken at the first end stands.
    if (!_report.ran || _reportEnded)
        return;
    _reportEnded = true;
    _oversizedAtEnd = _datasource->oversizedDropped();
    _announceReport.request();
}

// The callback is given no figures; it has to ask lastScanReport for them.
Subscription DeviceRepositoryImpl::observeScanReport(std::function<void()> callback) const {
    return _reportChanged.connect([callback = std::move(callback)] { callback(); });
}

void DeviceRepositoryImpl::_recordSends(const BroadcastReport& sends) {
    _report.adaptersListed = sends.adaptersListed;
    _report.limited = sends.limited;
    for (const AdapterSends& through : sends.adapters) {
        AdapterScanReport adapter;
        adapter.name = through.adapter.name;
        for (const AdapterAddress& address : through.adapter.ipv4)
            adapter.addresses.append(u"%1/%2"_s.arg(address.ip.toString()).arg(address.prefixLength));
        adapter.pinned = through.pinned;
        adapter.directed = through.directed;
        for (const QHostAddress& target : through.directedTargets)
            adapter.directedTargets.append(target.toString());
        // Both lists grow together, in the same order: lastScanReport finds a position in
        // _scanAdapters and uses it in the report's adapters.
        _report.adapters.append(std::move(adapter));
        _scanAdapters.append(through.adapter);
    }
    _announceReport.request();
}

ScanReport DeviceRepositoryImpl::lastScanReport() const {
    // Worked out on a copy, so asking repeatedly does not add the tallies twice.
    ScanReport report = _report;
    if (!report.ran)
        return report;
    const qint64 oversizedNow = _datasource->oversizedDropped();
    // With 10 oversized datagrams before the scan, 13 at its end and 15 now, `oversized` is 3 and
    // the other 2 are added to lateDatagrams.
    if (_reportEnded) {
        report.oversized = int(_oversizedAtEnd - _oversizedBeforeScan);
        report.lateDatagrams += oversizedNow - _oversizedAtEnd;
    } else {
        report.oversized = int(oversizedNow - _oversizedBeforeScan);
    }
    // One set for each adapter and a last one for `elsewhere`. They serve both loops, so a device
    // found by index and again by sender counts once per adapter.
    QList<QSet<DeviceIdentity>> devices(report.adapters.size() + 1);
    QSet<DeviceIdentity>& elsewhere = devices.last();
    // By the adapter the system says the reply came in by.
    for (auto tally = _repliesByAdapterIndex.cbegin(); tally != _repliesByAdapterIndex.cend(); ++tally) {
        const auto adapter = std::find_if(_scanAdapters.cbegin(), _scanAdapters.cend(),
                                          [&](const NetworkAdapter& a) { return a.index == tally.key(); });
        // Until the sending has filled in _scanAdapters, every reply lands in `elsewhere`; a later
        // call places it.
        const qsizetype position = adapter == _scanAdapters.cend() ? -1 : adapter - _scanAdapters.cbegin();
        if (position < 0)
            _addTo(report.elsewhere, *tally, elsewhere);
        else
            _addTo(report.adapters[position], *tally, devices[position]);
    }
    // Where it did not say, by the network the sender is on.
    for (auto tally = _repliesBySender.cbegin(); tally != _repliesBySender.cend(); ++tally) {
        const QHostAddress sender(tally.key());
        const auto adapter =
            std::find_if(_scanAdapters.cbegin(), _scanAdapters.cend(), [&](const NetworkAdapter& a) {
                return std::any_of(a.ipv4.cbegin(), a.ipv4.cend(), [&](const AdapterAddress& address) {
                    return address.prefixLength >= 0 && sender.isInSubnet(address.ip, address.prefixLength);
                });
            });
        const qsizetype position = adapter == _scanAdapters.cend() ? -1 : adapter - _scanAdapters.cbegin();
        if (position < 0)
            _addTo(report.elsewhere, *tally, elsewhere);
        else
            _addTo(report.adapters[position], *tally, devices[position]);
    }
    return report;
}

QCoro::Task<DiscoveryBroadcast> DeviceRepositoryImpl::sendDiscoveryBroadcast() {
    // The frame keeps the transport alive for the whole send, whatever happens to this object.
    const auto datasource = _datasource;
    const quint16 port = _discoveryPort;
    // Before the first co_await, so replies arriving while the requests still go out count for
    // this scan.
    _beginReport();
    const auto alive = _lifetime.watch();
    BroadcastReport sent;
    try {
        co_await datasource->initSocket();
        sent = co_await datasource->sendBroadcast(kDiscoveryRequest, port);
    } catch (const SocketError& error) {
        if (!alive.expired()) {
            _report.failure = error.message();
            _announceReport.request();
        }
        // The report keeps the message, and the caller still gets the exception.
        throw;
    }
    if (alive.expired())
        co_return DiscoveryBroadcast{};
    _recordSends(sent);
    // The followed devices no broadcast reaches are asked one by one; only where the transport
    // knows the adapters, to tell which those are.
    if (sent.adaptersListed && _followed) {
        QList<quint32> followed = _followedTargets(datasource->listAdapters());
        if (!followed.isEmpty())
            co_await _sendPaced(std::move(followed), SweepOptions{}, _counterOf(&ScanReport::followed));
        if (alive.expired())
            co_return DiscoveryBroadcast{};
    }
    DiscoveryBroadcast result;
    if (sent.adaptersListed)
        result.adapterCount = int(sent.adapters.size());
    co_return result;
}
