// The unicast side of the repository: a range sweep, and the requests every scan sends to the
// followed addresses that no broadcast reaches.

#include "core/delay.h"
#include "core/shared_udp_socket.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/queries/device_list_query.h"
#include "domain/usecases/send_pacer.h"

#include <QSet>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {
// How often a sweep tells how far it got, besides once at the end: enough for a progress bar,
// few enough that the window's thread spends nothing on it.
constexpr qint64 kProgressIntervalMicros = 100'000;
constexpr qint64 kMicrosPerMilli = 1000;

bool onAdapterSubnet(quint32 address, const QList<NetworkAdapterDescription>& adapters) {
    const QHostAddress host(address);
    return std::any_of(adapters.cbegin(), adapters.cend(), [&](const NetworkAdapterDescription& adapter) {
        return std::any_of(adapter.addresses.cbegin(), adapter.addresses.cend(),
                           [&](const AdapterAddress& own) {
                               return own.ip.protocol() == QAbstractSocket::IPv4Protocol &&
                                      own.prefixLength >= 0 && host.isInSubnet(own.ip, own.prefixLength);
                           });
    });
}

QSet<quint32> ownAddresses(const QList<NetworkAdapterDescription>& adapters) {
    QSet<quint32> own;
    for (const NetworkAdapterDescription& adapter : adapters) {
        for (const AdapterAddress& address : adapter.addresses) {
            // toIPv4Address gives 0 for an address with no IPv4 form, which would put a false
            // entry in the set.
            if (address.ip.protocol() == QAbstractSocket::IPv4Protocol)
                own.insert(address.ip.toIPv4Address());
        }
    }
    return own;
}
} // namespace

void DeviceRepositoryImpl::setSendRate(int ratePerSecond) {
    // A sending under way keeps the rate its pacer was built with; the new one serves those that
    // start later.
    _sendRate = std::clamp(ratePerSecond, SendPacer::kMinRate, SendPacer::kMaxRate);
}

QList<quint32>
DeviceRepositoryImpl::_followedTargets(const QList<NetworkAdapterDescription>& adapters) const {
    QList<quint32> targets;
    if (!_followed)
        return targets;
    QSet<quint32> seen;
    for (const QString& text : _followed()) {
        const std::optional<quint32> address = parseIpv4(text.trimmed());
        // Only an address a device can have: a saved text that names a group or the machine
        // itself is no one to ask.
        if (!address || !parseAddressRanges(text.trimmed()).ranges || seen.contains(*address))
            continue;
        seen.insert(*address);
        if (!onAdapterSubnet(*address, adapters))
            targets.append(*address);
    }
    return targets;
}

// Returns a function to be asked at each send, not a pointer to keep, because a new scan replaces
// the report. A sending begun in generation 4 gets null once generation 5 starts: it goes on,
// uncounted. The function uses this object and must not be called after its end.
DeviceRepositoryImpl::SendCounter DeviceRepositoryImpl::_counterOf(SendCount ScanReport::*kind) {
    return [this, kind, generation = _reportGeneration]() -> SendCount* {
        return generation == _reportGeneration ? &(_report.*kind) : nullptr;
    };
}

// Also null while the report has no sweep, so _report.sweep has to be set before the sending
// starts.
DeviceRepositoryImpl::SendCounter DeviceRepositoryImpl::_sweepCounter() {
    return [this, generation = _reportGeneration]() -> SendCount* {
        return generation == _reportGeneration && _report.sweep ? &_report.sweep->sends : nullptr;
    };
}

// Sends in batches and gives the event loop a turn between them. Arguments are taken by value, and
// the transport, port and clock are copied, because the coroutine's frame must hold them across
// each delay.
QCoro::Task<SweepProgress> DeviceRepositoryImpl::_sendPaced(QList<quint32> targets, SweepOptions options,
                                                            SendCounter count) {
    const auto datasource = _datasource;
    const quint16 port = _discoveryPort;
    const QByteArray bytes = kDiscoveryRequest.toUtf8();
    const auto alive = _lifetime.watch();
    SendPacer pacer(options.ratePerSecond > 0 ? options.ratePerSecond : _sendRate, _clock);
    const auto clock = _clock;
    SweepProgress progress;
    progress.total = targets.size();
    qint64 lastTold = clock->steadyMicros();
    const auto tell = [&] {
        if (options.onProgress)
            options.onProgress(progress);
        lastTold = clock->steadyMicros();
    };
    qsizetype next = 0;
    while (next < targets.size()) {
        // Looked at once per batch, so a cancellation can still be followed by the rest of the
        // current one.
        if (options.cancellation && options.cancellation->isCancelled())
            break;
        // The smallest of three limits. If the pacer allows 500 and 300 targets remain, 256 go now
        // and at most 44 next. It can be 0 when the pacer is not ready yet.
        const qsizetype batch = std::min<qsizetype>({pacer.ready(), kMaxSendsPerTurn, targets.size() - next});
        for (qsizetype i = 0; i < batch; ++i, ++next) {
            const qint64 written = datasource->sendTo(bytes, QHostAddress(targets.at(next)), port);
            ++(written >= 0 ? progress.sent : progress.refused);
            if (SendCount* kind = count())
                ++(written >= 0 ? kind->sent : kind->refused);
            // A refused send uses up its turn as well and is not tried again.
            pacer.sent();
        }
        if (batch > 0) {
            _announceReport.request();
            if (clock->steadyMicros() - lastTold >= kProgressIntervalMicros)
                tell();
        }
        // Leaves before the delay, so the last batch is not followed by a needless wait.
        if (next >= targets.size())
            break;
        // The division rounds down: 2500 microseconds wait 2 ms, and 400 would give 0, raised to 1
        // so the loop does not spin. Waking slightly early only costs an empty batch.
        const qint64 waitMs = std::max<qint64>(1, pacer.microsUntilReady() / kMicrosPerMilli);
        co_await delay(std::chrono::milliseconds(waitMs));
        if (alive.expired())
            co_return progress;
    }
    // Reached after a cancellation and with no targets too, so the listener gets closing figures
    // in those cases.
    tell();
    co_return progress;
}

QCoro::Task<SweepProgress> DeviceRepositoryImpl::sendRangeSweep(AddressRangeList ranges,
                                                                SweepOptions options) {
    const auto datasource = _datasource;
    _beginReport();
    const auto alive = _lifetime.watch();
    const int rate = options.ratePerSecond > 0
                         ? std::clamp(options.ratePerSecond, SendPacer::kMinRate, SendPacer::kMaxRate)
                         : _sendRate;
    // Written back so that _sendPaced uses the clamped rate the report shows.
    options.ratePerSecond = rate;
    SweepScanReport sweep;
    sweep.ranges = ranges.parts();
    sweep.addresses = ranges.count();
    sweep.ratePerSecond = rate;
    try {
        co_await datasource->initSocket();
    } catch (const SocketError& error) {
        if (!alive.expired()) {
            _report.failure = error.message();
            // Set on failure too, so the report still tells which ranges were asked for.
            _report.sweep = sweep;
            _announceReport.request();
        }
        throw;
    }
    if (alive.expired())
        co_return SweepProgress{};

    // Listed once: our own addresses are not asked, and the replies are told by adapter.
    const QList<NetworkAdapterDescription> adapters = datasource->listAdapters();
    _report.adaptersListed = !adapters.isEmpty();
    // Nothing is broadcast here; the adapters are listed so that lastScanReport can match replies
    // to them.
    for (const NetworkAdapter& adapter : selectBroadcastAdapters(adapters)) {
        AdapterScanReport listed;
        listed.name = adapter.name;
        for (const AdapterAddress& address : adapter.ipv4)
            listed.addresses.append(u"%1/%2"_s.arg(address.ip.toString()).arg(address.prefixLength));
        _report.adapters.append(std::move(listed));
        _scanAdapters.append(adapter);
    }
    const QSet<quint32> own = ownAddresses(adapters);
    QList<quint32> targets = ranges.addresses();
    const qsizetype before = targets.size();
    targets.removeIf([&own](quint32 address) { return own.contains(address); });
    // With 254 addresses of which one is our own, 253 are asked and ownSkipped is 1;
    // sweep.addresses keeps the count from before the removal.
    sweep.ownSkipped = before - targets.size();
    // The report holds its own copy, and the sends are counted there; changing `sweep` after this
    // has no effect on it.
    _report.sweep = sweep;
    _announceReport.request();

    // The followed devices the ranges do not already hold go first: they are few.
    QList<quint32> followed = _followedTargets(adapters);
    // Both ends belong to the interval. Without this step, a followed address inside a range would
    // be asked twice.
    followed.removeIf([&ranges](quint32 address) {
        return std::any_of(ranges.intervals().cbegin(), ranges.intervals().cend(),
                           [address](const AddressInterval& interval) {
                               return interval.first <= address && address <= interval.last;
                           });
    });
    if (!followed.isEmpty()) {
        // Carries no progress callback, so the caller's progress covers the ranges alone, but the
        // same cancellation stops both sendings.
        SweepOptions quiet{rate, {}, options.cancellation};
        co_await _sendPaced(std::move(followed), quiet, _counterOf(&ScanReport::followed));
        if (alive.expired())
            co_return SweepProgress{};
    }
    const quint64 generation = _reportGeneration;
    const SweepProgress progress = co_await _sendPaced(std::move(targets), options, _sweepCounter());
    // A scan begun during this sending has replaced the report, whose sweep is then another one or
    // absent.
    if (alive.expired() || generation != _reportGeneration)
        co_return progress;
    // Judged by what was left undone, not by the token: a cancellation asked for after the last
    // send leaves this false.
    _report.sweep->cancelled = progress.done() < progress.total;
    _announceReport.request();
    co_return progress;
}
