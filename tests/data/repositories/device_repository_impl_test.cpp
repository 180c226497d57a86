#include "data/repositories/device_repository_impl.h"

#include "domain/entities/found_device_limit.h"
#include "support/await.h"
#include "support/fake_device_datasource.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    Fixture() {
        datasource = std::make_shared<FakeDeviceDatasource>();
        repository = std::make_shared<DeviceRepositoryImpl>(datasource);
        listed = repository->onDeviceDiscovered().listen([this](const Device&) { ++handedOn; });
    }
    void scan() { awaitValue(repository->sendDiscoveryBroadcast()); }
    // Replies of the devices numbered [first, first + count).
    static QList<Datagram> replies(int first, int count,
                                   int adapterIndex = FakeDeviceDatasource::kAdapterIndex) {
        QList<Datagram> list;
        list.reserve(count);
        for (int i = first; i < first + count; ++i)
            list.append(FakeDeviceDatasource::reply(i, adapterIndex));
        return list;
    }
    void arrive(const QList<Datagram>& list) {
        QVERIFY(datasource->arrive(list));
        QCoreApplication::processEvents(); // the devices' own stream hands them on a turn later
    }

    std::shared_ptr<FakeDeviceDatasource> datasource;
    std::shared_ptr<DeviceRepositoryImpl> repository;
    Subscription listed;
    qsizetype handedOn = 0;
};

// Every reply and device of a report, whichever adapter it was counted under.
struct Totals {
    qint64 replies = 0;
    qint64 devices = 0;
    bool moreDevices = false;
};
Totals totalsOf(const ScanReport& report) {
    Totals totals;
    QList<AdapterScanReport> all = report.adapters;
    all.append(report.elsewhere);
    for (const AdapterScanReport& adapter : all) {
        totals.replies += adapter.replies;
        totals.devices += adapter.devices;
        totals.moreDevices = totals.moreDevices || adapter.moreDevices;
    }
    return totals;
}

} // namespace

class DeviceRepositoryImplTest : public QObject {
    Q_OBJECT

private slots:
    // A flood of made-up devices: every reply is counted, but past the bound of found devices
    // the devices are no longer told apart one by one, and the report says there were more.
    void report_distinctDevices_countsEveryReplyAndTellsApartAtMostTheBound_data() {
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("adapterIndex");
        QTest::addColumn<int>("expectedDevices");
        QTest::addColumn<bool>("expectedMore");
        const int bound = int(kMaxFoundDevices);
        const int adapter = FakeDeviceDatasource::kAdapterIndex;
        QTest::newRow("a few, through the adapter") << 300 << adapter << 300 << false;
        QTest::newRow("exactly the bound") << bound << adapter << bound << false;
        QTest::newRow("past the bound, through the adapter") << bound + 700 << adapter << bound << true;
        // Without an adapter index each sender gets its own tally, up to the bound of senders;
        // the rest count as through an unknown adapter. The devices stay bounded all the same.
        QTest::newRow("past the bound, each from its own sender") << bound + 700 << 0 << bound << true;
    }
    void report_distinctDevices_countsEveryReplyAndTellsApartAtMostTheBound() {
        QFETCH(int, devices);
        QFETCH(int, adapterIndex);
        QFETCH(int, expectedDevices);
        QFETCH(bool, expectedMore);
        Fixture f;
        f.scan();
        f.arrive(Fixture::replies(0, devices, adapterIndex));
        // Replies of devices already told apart, once the bound is reached, are replies still.
        f.arrive(Fixture::replies(0, 50, adapterIndex));

        const Totals totals = totalsOf(f.repository->lastScanReport());
        QCOMPARE(totals.replies, qint64(devices) + 50);
        QCOMPARE(totals.devices, qint64(expectedDevices));
        QCOMPARE(totals.moreDevices, expectedMore);
        QTRY_COMPARE(f.handedOn, qsizetype(devices) + 50); // every one is still handed on to the list

        // The next scan starts from nothing, bound included.
        f.scan();
        f.arrive(Fixture::replies(devices, 10, adapterIndex));
        const Totals next = totalsOf(f.repository->lastScanReport());
        QCOMPARE(next.replies, qint64(10));
        QCOMPARE(next.devices, qint64(10));
        QVERIFY(!next.moreDevices);
    }

    // Once the scan's time is over its figures stay as they were: what still arrives is listed,
    // and counted as late, never added to the scan's figures.
    void report_afterTheScanEnds_figuresStayAndTheRestCountsAsLate() {
        Fixture f;
        f.repository->endScanReport(); // before any scan: nothing to end
        QVERIFY(!f.repository->lastScanReport().ran);

        f.scan();
        f.arrive(Fixture::replies(0, 3));
        f.arrive({Datagram{"tres\nlinhas\naqui", u"10.1.0.9"_s, kDiscoveryPort, {}, 0, {}}});
        f.datasource->oversized = 1;
        f.repository->endScanReport();
        f.arrive(Fixture::replies(3, 4));
        f.arrive(Fixture::replies(0, 1));
        f.arrive(
            {Datagram{"Discovery: Tem dispositivo zira na rede?", u"10.1.0.9"_s, kDiscoveryPort, {}, 0, {}},
             Datagram{"tres\nlinhas\naqui", u"10.1.0.9"_s, kDiscoveryPort, {}, 0, {}}});
        f.datasource->oversized = 3;

        const ScanReport report = f.repository->lastScanReport();
        QCOMPARE(report.adapters.size(), 1);
        QCOMPARE(report.adapters.first().replies, 3);
        QCOMPARE(report.adapters.first().devices, 3);
        QCOMPARE(report.wrongLineCount, 1);
        QCOMPARE(report.requests, 0);
        QCOMPARE(report.oversized, 1);
        QCOMPARE(report.lateReplies, qint64(5));
        QCOMPARE(report.lateDatagrams, qint64(4)); // a request, three lines, two oversized
        QTRY_COMPARE(f.handedOn, qsizetype(8));    // late replies are still listed

        // A new scan counts afresh.
        f.scan();
        f.arrive(Fixture::replies(0, 2));
        const ScanReport next = f.repository->lastScanReport();
        QCOMPARE(next.adapters.first().replies, 2);
        QCOMPARE(next.lateReplies + next.lateDatagrams, qint64(0));
        QCOMPARE(next.oversized, 0);
    }

    // However many datagrams a turn of the event loop brings, whoever watches the report is told
    // once for that turn; and told when a scan starts or ends.
    void observeScanReport_toldOncePerTurnNotPerDatagram() {
        Fixture f;
        int told = 0;
        const Subscription watch = f.repository->observeScanReport([&told] { ++told; });
        f.scan();
        QTRY_VERIFY(told >= 1);
        told = 0;

        // Handed in all at once, the transport's stream passes them on a few hundred per turn.
        constexpr int kBurst = 4000;
        f.arrive(Fixture::replies(0, kBurst));
        QCoreApplication::processEvents();
        const int turns = int((kBurst + StreamController<Datagram>::kEventsPerTurn - 1) /
                              StreamController<Datagram>::kEventsPerTurn);
        QVERIFY2(told >= 1 && told <= turns + 1, qPrintable(QString::number(told)));

        told = 0;
        f.repository->endScanReport();
        QTRY_COMPARE(told, 1);
        // Nothing arrives: nothing to tell.
        QTest::qWait(50);
        QCOMPARE(told, 1);
    }
};

QTEST_GUILESS_MAIN(DeviceRepositoryImplTest)
#include "device_repository_impl_test.moc"
