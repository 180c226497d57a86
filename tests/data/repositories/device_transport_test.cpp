#include "data/datasources/device_udp_datasource.h"
#include "data/models/device_model.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "support/await.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
const QString kRequest = u"Discovery: Tem dispositivo zira na rede?"_s;

int loopbackIndex() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return interface.index();
    }
    return 0;
}

// The loopback adapter under a name of the test's choosing, described as an ordinary adapter
// that can broadcast: a send through it reaches 127.0.0.1 and never leaves this machine. Its
// address is given as a /32, which has no subnet broadcast, so nothing is sent anywhere else
// (the subnet broadcast is checked in the network namespace tests).
NetworkAdapterDescription loopbackAs(const QString& name) {
    return NetworkAdapterDescription{loopbackIndex(), name, true, true, true, false, {{kLoopback, 32}}};
}

// A stand-in device on 127.0.0.1 that records every request with the time and the source port.
struct RequestRecorder {
    RequestRecorder() {
        socket.bind(kLoopback, 0);
        clock.start();
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                payloads.append(datagram.data());
                sourcePorts.append(quint16(datagram.senderPort()));
                arrivals.append(clock.elapsed());
            }
        });
    }
    quint16 port() const { return socket.localPort(); }

    QUdpSocket socket;
    QElapsedTimer clock;
    QList<QByteArray> payloads;
    QList<quint16> sourcePorts;
    QList<qint64> arrivals;
};

QStringList namesOf(const QList<AdapterSends>& adapters) {
    QStringList names;
    for (const AdapterSends& sends : adapters)
        names.append(sends.adapter.name);
    return names;
}

// The resident memory of this process, or 0 where the system does not tell it this way.
qint64 residentBytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return 0;
}

// The transport and repository bound to a free loopback port, recording every device.
struct Receiver {
    explicit Receiver(quint16 discoveryPort = 0) {
        transport = std::make_shared<DeviceUdpDatasourceImpl>(0, kLoopback);
        awaitTask(transport->initSocket());
        repository = std::make_shared<DeviceRepositoryImpl>(
            transport, discoveryPort == 0 ? transport->localPort() : discoveryPort);
        subscription =
            repository->onDeviceDiscovered().listen([this](const Device& d) { devices.append(d); });
    }
    quint16 port() const { return transport->localPort(); }

    std::shared_ptr<DeviceUdpDatasourceImpl> transport;
    std::shared_ptr<DeviceRepositoryImpl> repository;
    Subscription subscription;
    QList<Device> devices;
};

} // namespace

class DeviceTransportTest : public QObject {
    Q_OBJECT

private slots:
    void execute_sendsThree40ByteRequests100msApart() {
        QUdpSocket device;
        QVERIFY(device.bind(kLoopback, 0));
        Receiver receiver(device.localPort());

        QList<qint64> arrivals;
        QList<QByteArray> payloads;
        QElapsedTimer clock;
        connect(&device, &QUdpSocket::readyRead, this, [&] {
            while (device.hasPendingDatagrams()) {
                payloads.append(device.receiveDatagram().data());
                arrivals.append(clock.elapsed());
            }
        });
        DiscoverDevices discover(receiver.repository);
        clock.start();
        awaitValue(discover.execute());
        const qint64 took = clock.elapsed();
        QTRY_COMPARE(payloads.size(), 3);

        const QByteArray request = "Discovery: Tem dispositivo zira na rede?";
        QCOMPARE(request.size(), 40);
        for (const auto& payload : payloads)
            QCOMPARE(payload, request);
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = arrivals[i] - arrivals[i - 1];
            QVERIFY2(gap >= 90 && gap < 300, qPrintable(u"gap %1 ms"_s.arg(gap)));
        }
        QVERIFY2(took >= 300, qPrintable(u"%1 ms"_s.arg(took)));
        QTest::qWait(150);
        QCOMPARE(payloads.size(), 3);
    }

    void ownRequestHeardBack_isDropped_whileRepliesAreListed() {
        Receiver receiver; // requests go to its own port, as a broadcast comes back to the sender
        awaitValue(DiscoverDevices(receiver.repository).execute());

        QUdpSocket device;
        QVERIFY(device.bind(kLoopback, 0));
        device.writeDatagram("node-1\r\nAA:BB:CC:DD:EE:01", kLoopback, receiver.port());
        device.writeDatagram("node-2\nAA:BB\nDiscovery: later line", kLoopback, receiver.port());
        QTRY_COMPARE(receiver.devices.size(), 1);
        QTest::qWait(100);
        QCOMPARE(receiver.devices.size(), 1);
        QCOMPARE(receiver.devices[0].host(), u"node-1"_s);
        QCOMPARE(receiver.devices[0].ip(), u"127.0.0.1"_s);
    }

    void initSocket_calledAgain_keepsTheOneSocket() {
        DeviceUdpDatasourceImpl transport(0, kLoopback);
        auto first = transport.initSocket();
        auto second = transport.initSocket();
        auto third = transport.initSocket();
        awaitTask(std::move(first));
        const quint16 port = transport.localPort();
        QVERIFY(port != 0);
        awaitTask(std::move(second));
        awaitTask(std::move(third));
        QCOMPARE(transport.localPort(), port);
    }

    // Whatever arrives, the repository passes on exactly the valid replies and keeps going.
    void hostileDatagrams_noCrashNoHang_onlyValidRepliesPassed() {
        Receiver receiver;
        QUdpSocket sender;
        QVERIFY(sender.bind(kLoopback, 0));
        sender.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 1 << 20);

        QRandomGenerator random(20261215);
        QList<QByteArray> payloads;
        QStringList expectedHosts;
        for (int i = 0; i < 50; ++i) {
            QByteArray noise(int(random.bounded(1, 1500)), Qt::Uninitialized);
            for (auto& byte : noise)
                byte = char(random.bounded(256));
            noise.replace("Discovery:", "");
            // Random bytes are only a device when they happen to form two or more lines.
            payloads.append(noise);
            const auto parsed = DeviceModel::fromPayload(QString::fromUtf8(noise), u"127.0.0.1"_s);
            if (parsed.isValidDiscoveryResponse())
                expectedHosts.append(parsed.host());
        }

        // Datagrams longer than any reply are dropped by the transport, whatever they hold.
        QByteArray largest(65507, 'x');
        largest[60000] = '\n';
        payloads.append(largest);
        QByteArray justTooLong(int(kMaxDatagramPayload) + 1, 'y');
        justTooLong[10] = '\n';
        payloads.append(justTooLong);
        QByteArray longest(int(kMaxDatagramPayload), 'z');
        longest[int(kMaxDatagramPayload) - 6] = '\n';
        payloads.append(longest);
        expectedHosts.append(QString(int(kMaxDatagramPayload) - 6, u'z'));

        QByteArray manyLines;
        for (int i = 0; i < 5000; ++i)
            manyLines += "line\n";
        payloads.append(manyLines);

        payloads.append(QByteArray("nul\0host\n\0MAC\0", 14));
        expectedHosts.append(u"nulhost"_s);
        payloads.append("lone\rcr\rmac");
        payloads.append("bad\xff\xfe utf8\n\xc3(\n\x80x\n7");
        expectedHosts.append(u"bad\uFFFD\uFFFD utf8"_s);
        payloads.append(QByteArray(10000, 'h') + "\nAA:00");
        payloads.append("last\nFF:FF");
        expectedHosts.append(u"last"_s);

        for (const auto& payload : payloads) {
            QCOMPARE(sender.writeDatagram(payload, kLoopback, receiver.port()), qint64(payload.size()));
            QCoreApplication::processEvents(); // keeps the burst within the receive buffer
        }
        QTRY_COMPARE_WITH_TIMEOUT(receiver.devices.size(), expectedHosts.size(), 5000);
        QStringList hosts;
        for (const auto& d : receiver.devices)
            hosts.append(d.host());
        QCOMPARE(hosts, expectedHosts);
        const Device& invalidUtf8 = receiver.devices[expectedHosts.indexOf(u"bad\uFFFD\uFFFD utf8"_s)];
        QCOMPARE(invalidUtf8.mac(), u"\uFFFD("_s);
    }

    // A sustained flood into the port never holds the event loop, the datagrams waiting for the
    // listeners stay bounded, and the memory the flood took goes back once it ends.
    void flood_eventLoopKeepsTurning_queueBounded_memoryComesBack() {
        Receiver receiver;
        QCoreApplication::processEvents();
        const qint64 residentBefore = residentBytes();

        std::atomic<bool> stop{false};
        std::atomic<qint64> sent{0};
        const quint16 port = receiver.port();
        // Two senders, each as fast as it can: more than one reader can take.
        std::vector<std::thread> senders;
        senders.reserve(2);
        for (int t = 0; t < 2; ++t) {
            senders.emplace_back([&, t] {
                QUdpSocket socket;
                const QByteArray payload = QByteArray("flood-") + QByteArray::number(t);
                while (!stop.load(std::memory_order_relaxed)) {
                    if (socket.writeDatagram(payload, kLoopback, port) > 0)
                        sent.fetch_add(1, std::memory_order_relaxed);
                }
            });
        }

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        int ticks = 0;
        std::size_t mostQueued = 0;
        qint64 residentPeak = residentBefore;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestStall = std::max(longestStall, now - lastTick);
            lastTick = now;
            ++ticks;
            mostQueued = std::max(mostQueued, receiver.transport->queuedDatagrams());
            residentPeak = std::max(residentPeak, residentBytes());
        });
        ticker.start(5);
        QTimer::singleShot(2000, [&] { stop = true; });
        QTRY_VERIFY_WITH_TIMEOUT(stop.load(), 30000);
        longestStall = std::max(longestStall, clock.elapsed() - lastTick);
        for (auto& sender : senders)
            sender.join();
        ticker.stop();
        QTest::qWait(1000); // the queue drains

        const qint64 residentAfter = residentBytes();
        qInfo("sent %lld datagrams; %d ticks, longest stall %lld ms; most queued %zu; resident %lld -> peak "
              "%lld "
              "-> %lld kB",
              qint64(sent), ticks, longestStall, mostQueued, residentBefore / 1024, residentPeak / 1024,
              residentAfter / 1024);
        QVERIFY2(sent > 10000, "the flood did not get going");
        // Liveness, not speed: without slices the read handler keeps the loop for the whole flood.
        QVERIFY2(longestStall < 1000, qPrintable(QString::number(longestStall)));
        QVERIFY(mostQueued <= DeviceUdpDatasourceImpl::kMaxQueuedDatagrams);
        QCOMPARE(receiver.transport->queuedDatagrams(), std::size_t(0));
        // AddressSanitizer keeps freed memory in quarantine, so the resident size says nothing
        // under it; the bounded queue above still holds there.
        if (residentBefore > 0 && !kAddressSanitizer) {
            // Generous: a queue that grew with the flood and kept its memory passes this by far.
            QVERIFY2(residentAfter - residentBefore < qint64(32) * 1024 * 1024,
                     qPrintable(QString::number((residentAfter - residentBefore) / 1024)));
        }
        // And the transport still works.
        QUdpSocket device;
        device.writeDatagram("after\nAA:BB:CC:00:00:01", kLoopback, port);
        QTRY_VERIFY(!receiver.devices.isEmpty() && receiver.devices.last().host() == u"after"_s);
    }

    void sendBroadcast_eachRoundAlsoGoesThroughEveryAdapter() {
        QVERIFY(loopbackIndex() > 0);
        RequestRecorder device;
        NetworkAdapterDescription down = loopbackAs(u"Ethernet 3"_s);
        down.isUp = false;
        DeviceUdpDatasourceImpl transport(0, kLoopback, [&] {
            return QList<NetworkAdapterDescription>{loopbackAs(u"Ethernet 2"_s), down,
                                                    loopbackAs(u"Wi-Fi"_s)};
        });
        awaitTask(transport.initSocket());

        QElapsedTimer clock;
        clock.start();
        const BroadcastReport report = awaitValue(transport.sendBroadcast(kRequest, device.port()));
        QVERIFY2(clock.elapsed() >= 300, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
        QVERIFY(report.adaptersListed);
        QCOMPARE(namesOf(report.adapters), (QStringList{u"Ethernet 2"_s, u"Wi-Fi"_s}));
        QCOMPARE(report.datagramsSent, 9); // 3 rounds of the target and two adapters
        QCOMPARE(report.sendsRefused, 0);

        QTRY_COMPARE(device.payloads.size(), 9);
        for (const QByteArray& payload : std::as_const(device.payloads))
            QCOMPARE(payload, kRequest.toUtf8());
        // Devices answer to the port a request came from: every copy leaves from the bound port.
        for (quint16 port : std::as_const(device.sourcePorts))
            QCOMPARE(port, transport.localPort());
        // Three copies per round, the rounds 100 ms apart.
        for (qsizetype round = 1; round < 3; ++round) {
            const qint64 gap = device.arrivals[round * 3] - device.arrivals[round * 3 - 1];
            QVERIFY2(gap >= 90 && gap < 300, qPrintable(u"gap %1 ms"_s.arg(gap)));
        }
    }

    void sendBroadcast_anAdapterThatRefuses_isSkippedAndTheScanGoesOn() {
        RequestRecorder device;
        // An index no adapter has: the adapter went away between the listing and the send.
        NetworkAdapterDescription gone = loopbackAs(u"Ethernet 9"_s);
        gone.index = 0x7ffffff0;
        DeviceUdpDatasourceImpl transport(0, kLoopback, [&] {
            return QList<NetworkAdapterDescription>{gone, loopbackAs(u"Ethernet 2"_s)};
        });

        QElapsedTimer clock;
        clock.start();
        const BroadcastReport report = awaitValue(transport.sendBroadcast(kRequest, device.port()));
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(report.sendsRefused, 3);
        QCOMPARE(report.datagramsSent, 6);
        // Counted per kind and adapter, as the scan's diagnosis shows them.
        QCOMPARE(report.limited.sent, 3);
        QCOMPARE(report.adapters[0].pinned.refused, 3);
        QCOMPARE(report.adapters[0].pinned.sent, 0);
        QCOMPARE(report.adapters[1].pinned.sent, 3);
        QCOMPARE(report.adapters[1].directed.sent + report.adapters[1].directed.refused, 0);
        QTRY_COMPARE(device.payloads.size(), 6);
    }

    void sendBroadcast_listsTheAdaptersAgainAtEachScan() {
        RequestRecorder device;
        QList<NetworkAdapterDescription> present{loopbackAs(u"Ethernet 2"_s)};
        int listings = 0;
        DeviceUdpDatasourceImpl transport(0, kLoopback, [&] {
            ++listings;
            return present;
        });

        QCOMPARE(awaitValue(transport.sendBroadcast(kRequest, device.port())).datagramsSent, 6);
        present.append(loopbackAs(u"VPN do cliente"_s)); // a VPN connected between two scans
        BroadcastReport report = awaitValue(transport.sendBroadcast(kRequest, device.port()));
        QCOMPARE(namesOf(report.adapters), (QStringList{u"Ethernet 2"_s, u"VPN do cliente"_s}));
        QCOMPARE(report.datagramsSent, 9);
        present.clear(); // every adapter down: the target alone, and the scan says so
        report = awaitValue(transport.sendBroadcast(kRequest, device.port()));
        QVERIFY(report.adaptersListed);
        QVERIFY(report.adapters.isEmpty());
        QCOMPARE(listings, 3);
        QTRY_COMPARE(device.payloads.size(), 6 + 9 + 3);
    }

    void replies_carryOurAddressAndTheAdapterTheyCameBy() {
        int listings = 0;
        QList<NetworkAdapterDescription> present{loopbackAs(u"Ethernet 2"_s)};
        auto transport = std::make_shared<DeviceUdpDatasourceImpl>(0, kLoopback, [&] {
            ++listings;
            return present;
        });
        awaitTask(transport->initSocket());
        auto repository = std::make_shared<DeviceRepositoryImpl>(transport, transport->localPort());
        QList<Datagram> datagrams;
        QList<Device> devices;
        const Subscription heard =
            transport->datagramStream().listen([&](const Datagram& d) { datagrams.append(d); });
        const Subscription found =
            repository->onDeviceDiscovered().listen([&](const Device& d) { devices.append(d); });

        QUdpSocket device;
        QVERIFY(device.bind(kLoopback, 0));
        device.writeDatagram("pdu-1\r\nAA:BB:CC:DD:EE:01", kLoopback, transport->localPort());
        QTRY_COMPARE(devices.size(), 1);
        QCOMPARE(devices[0].adapterName(), u"Ethernet 2"_s);
        QCOMPARE(devices[0].localAddress(), u"127.0.0.1"_s);
        QCOMPARE(datagrams[0].adapterIndex, loopbackIndex());
        QCOMPARE(listings, 1); // an adapter not listed yet (no scan so far) is looked up once

        // An adapter the system does not list: looked up once more, then named by nothing, however
        // many datagrams come in by it; our address is still known from the datagram itself.
        awaitValue(transport->sendBroadcast(kRequest, device.localPort()));
        QCOMPARE(listings, 2);
        present.clear();
        awaitValue(transport->sendBroadcast(kRequest, device.localPort()));
        QCOMPARE(listings, 3);
        datagrams.clear();
        for (int i = 0; i < 20; ++i)
            device.writeDatagram("pdu-2\r\nAA:BB:CC:DD:EE:02", kLoopback, transport->localPort());
        QTRY_COMPARE(datagrams.size(), 20);
        QCOMPARE(listings, 4);
        QTRY_COMPARE(devices.size(), 21);
        QCOMPARE(devices.last().adapterName(), QString());
        QCOMPARE(devices.last().localAddress(), u"127.0.0.1"_s);
    }

    // The figures of a scan's diagnosis, against datagrams whose every reason is known.
    void lastScanReport_countsRepliesPerAdapterAndDropsPerReason() {
        RequestRecorder standIn;
        auto transport = std::make_shared<DeviceUdpDatasourceImpl>(
            0, kLoopback, [] { return QList<NetworkAdapterDescription>{loopbackAs(u"Ethernet 2"_s)}; });
        awaitTask(transport->initSocket());
        auto repository = std::make_shared<DeviceRepositoryImpl>(transport, standIn.port());
        QList<Device> devices;
        const Subscription found =
            repository->onDeviceDiscovered().listen([&](const Device& d) { devices.append(d); });
        QUdpSocket device;
        QVERIFY(device.bind(kLoopback, 0));
        const auto send = [&](const QByteArray& payload) {
            QCOMPARE(device.writeDatagram(payload, kLoopback, transport->localPort()),
                     qint64(payload.size()));
        };

        // Before any scan there is nothing to report, and replies then are not counted.
        QVERIFY(!repository->lastScanReport().ran);
        send("antes\nAA:BB:CC:DD:EE:09");
        QTRY_COMPARE(devices.size(), 1);

        auto scan = repository->sendDiscoveryBroadcast();
        send("pdu-1\nAA:BB:CC:DD:EE:01");
        send("pdu-1\nAA:BB:CC:DD:EE:01");
        send("novo\n00:00:00:00:00:00");
        send("Discovery: Tem dispositivo zira na rede?");
        send("tres\nlinhas\naqui");
        send(QByteArray(kMaxDatagramPayload + 1, 'x'));
        send("sem-mac\n \nhw\n7");
        QTRY_COMPARE(devices.size(), 4);
        awaitValue(std::move(scan));
        QTRY_COMPARE(repository->lastScanReport().invalidText, 1);

        const ScanReport report = repository->lastScanReport();
        QVERIFY(report.ran);
        QVERIFY(report.adaptersListed);
        QCOMPARE(report.limited.sent, 3);
        QCOMPARE(report.adapters.size(), 1);
        const AdapterScanReport& adapter = report.adapters.first();
        QCOMPARE(adapter.name, u"Ethernet 2"_s);
        QCOMPARE(adapter.addresses, QStringList{u"127.0.0.1/32"_s});
        QCOMPARE(adapter.pinned.sent, 3);
        QCOMPARE(adapter.directedTargets, QStringList{});
        QCOMPARE(adapter.replies, 3);
        QCOMPARE(adapter.devices, 2);
        QVERIFY(adapter.firstReplyMs >= 0 && adapter.firstReplyMs <= adapter.lastReplyMs);
        QCOMPARE(report.elsewhere.replies, 0);
        QCOMPARE(report.requests, 1);
        QCOMPARE(report.wrongLineCount, 1);
        QCOMPARE(report.oversized, 1);
        QCOMPARE(report.invalidText, 1);

        // The next scan starts its own figures.
        awaitValue(repository->sendDiscoveryBroadcast());
        const ScanReport next = repository->lastScanReport();
        QCOMPARE(next.adapters.first().replies, 0);
        QCOMPARE(next.requests + next.wrongLineCount + next.oversized + next.invalidText, 0);
    }

    void transportWithoutAdapters_sendsToTheTargetAlone() {
        RequestRecorder device;
        DeviceUdpDatasourceImpl transport(0, kLoopback);
        const BroadcastReport report = awaitValue(transport.sendBroadcast(kRequest, device.port()));
        QVERIFY(!report.adaptersListed);
        QCOMPARE(report.datagramsSent, 3);
        QTRY_COMPARE(device.payloads.size(), 3);
    }
};

QTEST_GUILESS_MAIN(DeviceTransportTest)
#include "device_transport_test.moc"
