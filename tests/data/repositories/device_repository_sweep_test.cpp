// The repository's unicast requests: a range sweep sends each address once, but our own, from the
// transport's socket, and tells its figures; every scan also asks the followed devices that no
// broadcast reaches; a cancelled sweep stops sending and keeps what it found.

#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/sweep_address_range.h"
#include "support/await.h"
#include "support/fake_device_datasource.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    Fixture() {
        datasource = std::make_shared<FakeDeviceDatasource>();
        repository = std::make_shared<DeviceRepositoryImpl>(datasource);
        repository->setSendRate(SendPacerFastest);
        listed =
            repository->onDeviceDiscovered().listen([this](const Device& device) { found.append(device); });
    }
    SweepProgress sweep(const QString& text, SweepOptions options = {}) {
        return awaitValue(repository->sendRangeSweep(*parseAddressRanges(text).ranges, std::move(options)));
    }

    static constexpr int SendPacerFastest = 10000;
    std::shared_ptr<FakeDeviceDatasource> datasource;
    std::shared_ptr<DeviceRepositoryImpl> repository;
    Subscription listed;
    QList<Device> found;
};

QCoro::Task<> keepOutcome(QCoro::Task<SweepOutcome> sweep, std::optional<SweepOutcome>& outcome) {
    outcome = co_await std::move(sweep);
}

} // namespace

class DeviceRepositorySweepTest : public QObject {
    Q_OBJECT

private slots:
    // The fake's adapter is 10.1.0.1/16: its own address is not asked.
    void sweep_sendsEachAddressOnce_butOurOwn_andTellsItsFigures() {
        Fixture fixture;
        fixture.datasource->refusedTargets = {u"10.9.0.3"_s};
        QList<SweepProgress> told;
        SweepOptions options;
        options.onProgress = [&told](const SweepProgress& progress) { told.append(progress); };
        const SweepProgress progress =
            fixture.sweep(u"10.1.0.0/30, 10.1.0.1 10.9.0.1-3, 10.9.0.2"_s, options);

        QCOMPARE(fixture.datasource->unicastTargets,
                 (QStringList{u"10.1.0.2"_s, u"10.9.0.1"_s, u"10.9.0.2"_s}));
        QCOMPARE(progress.total, 4);
        QCOMPARE(progress.sent, 3);
        QCOMPARE(progress.refused, 1);
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last().done(), 4);

        const ScanReport report = fixture.repository->lastScanReport();
        QVERIFY(report.ran);
        QVERIFY(report.sweep);
        QCOMPARE(report.sweep->ranges,
                 (QStringList{u"10.1.0.0/30"_s, u"10.1.0.1"_s, u"10.9.0.1-3"_s, u"10.9.0.2"_s}));
        QCOMPARE(report.sweep->addresses, 5);
        QCOMPARE(report.sweep->ownSkipped, 1);
        QCOMPARE(report.sweep->sends.sent, 3);
        QCOMPARE(report.sweep->sends.refused, 1);
        QCOMPARE(report.sweep->ratePerSecond, Fixture::SendPacerFastest);
        QVERIFY(!report.sweep->cancelled);
        // The replies are told by the adapter they came through, as a broadcast's are.
        QCOMPARE(report.adapters.size(), 1);
        QCOMPARE(report.adapters.first().name, u"Ethernet"_s);
    }

    // A reply to a sweep is parsed and listed as a broadcast's, with the adapter it came through.
    void sweep_repliesListedAndCountedAsABroadcasts() {
        Fixture fixture;
        fixture.sweep(u"10.9.0.0/24"_s);
        QVERIFY(fixture.datasource->arrive(
            {FakeDeviceDatasource::reply(1, FakeDeviceDatasource::kAdapterIndex, u"10.9.0.20"_s)}));
        QTRY_COMPARE(fixture.found.size(), 1);
        QCOMPARE(fixture.found.first().ip(), u"10.9.0.20"_s);
        const ScanReport report = fixture.repository->lastScanReport();
        QCOMPARE(report.adapters.first().replies, 1);
        QCOMPARE(report.adapters.first().devices, 1);
    }

    // Only followed addresses outside every adapter's subnet are asked, each once, and only
    // addresses a device can have.
    void everyScan_asksTheFollowedDevicesNoBroadcastReaches() {
        Fixture fixture;
        fixture.repository->setFollowedAddresses([] {
            return QStringList{u"10.1.5.5"_s,  u"10.50.0.7"_s,      u" 10.50.0.7 "_s,
                               QString(),      u"not an address"_s, u"127.0.0.1"_s,
                               u"224.0.0.1"_s, u"10.60.0.8"_s,      u"10.60.0.0/24"_s};
        });
        awaitValue(fixture.repository->sendDiscoveryBroadcast());
        QCOMPARE(fixture.datasource->unicastTargets, (QStringList{u"10.50.0.7"_s, u"10.60.0.8"_s}));
        QCOMPARE(fixture.repository->lastScanReport().followed.sent, 2);

        // A sweep asks them too, once, and whichever the ranges hold only as part of them.
        fixture.datasource->unicastTargets.clear();
        fixture.sweep(u"10.60.0.8-9"_s);
        QCOMPARE(fixture.datasource->unicastTargets,
                 (QStringList{u"10.50.0.7"_s, u"10.60.0.8"_s, u"10.60.0.9"_s}));
        const ScanReport report = fixture.repository->lastScanReport();
        QCOMPARE(report.followed.sent, 1);
        QCOMPARE(report.sweep->sends.sent, 2);
    }

    // Without the adapters known, nothing tells which devices a broadcast misses: none is asked.
    void everyScan_noAdapterList_noFollowedRequests() {
        auto datasource = std::make_shared<DeviceUdpDatasourceImpl>(0, QHostAddress(QHostAddress::LocalHost));
        DeviceRepositoryImpl repository(datasource, datasource->localPort());
        repository.setFollowedAddresses([] { return QStringList{u"10.50.0.7"_s}; });
        awaitValue(repository.sendDiscoveryBroadcast());
        QCOMPARE(repository.lastScanReport().followed.sent, 0);
    }

    // Cancelled, the sweep sends no more, says so in its report, and what answered stays listed.
    void sweep_cancelled_stopsSendingAndKeepsWhatItFound() {
        Fixture fixture;
        auto cancellation = std::make_shared<SweepCancellation>();
        SweepOptions options;
        options.ratePerSecond = 50; // a /24 takes five seconds
        options.cancellation = cancellation;
        SweepAddressRange sweep(fixture.repository);
        std::optional<SweepOutcome> outcome;
        auto running = keepOutcome(sweep.execute(u"10.9.0.0/24"_s, options), outcome);
        QTRY_VERIFY(fixture.datasource->unicastTargets.size() >= 3);
        QVERIFY(fixture.datasource->arrive(
            {FakeDeviceDatasource::reply(1, FakeDeviceDatasource::kAdapterIndex, u"10.9.0.1"_s)}));
        cancellation->cancel();
        const qsizetype sentWhenCancelled = fixture.datasource->unicastTargets.size();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 1000); // well before the replies' 3 s
        QVERIFY(outcome->cancelled);
        QCOMPARE(fixture.datasource->unicastTargets.size(), sentWhenCancelled);
        QCOMPARE_LT(outcome->progress.done(), qsizetype(254));
        QCOMPARE(outcome->progress.total, qsizetype(254));
        QVERIFY(fixture.repository->lastScanReport().sweep->cancelled);
        QCOMPARE(fixture.found.size(), 1);
    }

    // A text that is no range sends nothing.
    void sweep_refusedText_sendsNothing() {
        Fixture fixture;
        SweepAddressRange sweep(fixture.repository);
        QVERIFY_THROWS_EXCEPTION(RangeRefused, awaitValue(sweep.execute(u"10.9.0.0/8"_s)));
        QVERIFY(fixture.datasource->unicastTargets.isEmpty());
        QVERIFY(!fixture.repository->lastScanReport().ran);
    }
};

QTEST_MAIN(DeviceRepositorySweepTest)
#include "device_repository_sweep_test.moc"
