#pragma once

#include "data/datasources/device_udp_datasource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

// Stands in for the UDP transport: the test hands datagrams in as the socket would, and every
// scan reports one adapter, so that the repository above can be fed any flood without a socket.
class FakeDeviceDatasource final : public DeviceUdpDatasource {
public:
    static constexpr int kAdapterIndex = 7;

    QCoro::Task<> initSocket() override { co_return; }
    QCoro::Task<BroadcastReport> sendBroadcast(QString /*message*/, quint16 /*port*/) override {
        BroadcastReport report;
        report.adaptersListed = true;
        report.limited.sent = 3;
        NetworkAdapter adapter{
            kAdapterIndex, QStringLiteral("Ethernet"), {{QHostAddress(QStringLiteral("10.1.0.1")), 16}}};
        report.adapters.append(AdapterSends{adapter, {3, 0}, {}, {}});
        co_return report;
    }
    Stream<Datagram> datagramStream() const override { return datagrams.stream(); }
    qint64 oversizedDropped() const override { return oversized; }
    // Records each unicast request; those to `refusedTargets` the system refuses.
    qint64 sendTo(const QByteArray& bytes, const QHostAddress& target, quint16 /*port*/) override {
        if (refusedTargets.contains(target.toString()))
            return -1;
        unicastTargets.append(target.toString());
        return bytes.size();
    }
    // The scan's one adapter, on 10.1.0.0/16.
    QList<NetworkAdapterDescription> listAdapters() override {
        return {{kAdapterIndex,
                 QStringLiteral("Ethernet"),
                 true,
                 true,
                 true,
                 false,
                 {{QHostAddress(QStringLiteral("10.1.0.1")), 16}}}};
    }

    // A six-line reply of the device numbered `index`, distinct for every index below 2^24,
    // through the scan's adapter or, with `adapterIndex` 0, through one the system did not name.
    static Datagram reply(int index, int adapterIndex = kAdapterIndex, const QString& sender = {}) {
        const QString mac = QStringLiteral("02:00:00:%1:%2:%3")
                                .arg((index >> 16) & 0xFF, 2, 16, QChar(u'0'))
                                .arg((index >> 8) & 0xFF, 2, 16, QChar(u'0'))
                                .arg(index & 0xFF, 2, 16, QChar(u'0'));
        const QString text = QStringLiteral("host-%1\r\n%2\r\nHW 1\r\n7\r\nFW 1\r\n80").arg(index).arg(mac);
        // Each device from an address of its own, on the adapter's network.
        const QString from = sender.isEmpty()
                                 ? QStringLiteral("10.1.%1.%2").arg(index / 250 % 250).arg(index % 250 + 2)
                                 : sender;
        return Datagram{text.toUtf8(), from, kDiscoveryPort, QStringLiteral("10.1.0.1"), adapterIndex, {}};
    }

    // Hands `list` in and turns the event loop until every listener has had all of it. False
    // when that took more than ten seconds.
    [[nodiscard]] bool arrive(const QList<Datagram>& list) {
        qsizetype seen = 0;
        const Subscription counter = datagrams.stream().listen([&seen](const Datagram&) { ++seen; });
        for (const Datagram& datagram : list)
            datagrams.add(datagram);
        const QDeadlineTimer deadline(10'000);
        while (seen < list.size() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return seen >= list.size();
    }

    StreamController<Datagram> datagrams;
    qint64 oversized = 0;
    QStringList unicastTargets;
    QStringList refusedTargets;
};
