// Devices on a subnet of their own behind a router: the broadcast stops at the router, so a normal
// scan lists none of them; a range sweep's unicast requests cross it and every device is listed,
// with the adapter its reply came through; and once saved, a normal scan finds them again. It
// starts nothing itself (run_behind_router.sh starts the devices), so the Windows build runs it
// too, under Wine.

#include "data/datasources/device_udp_datasource.h"
#include "data/datasources/network_adapters.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "domain/usecases/sweep_address_range.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/scan_diagnosis.h"
#include "support/await.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Replies cross two veth pairs in microseconds; the rest is headroom for a loaded machine and Wine.
constexpr int kRepliesTimeoutMs = 20000;
// How long a normal scan is given to list a device behind the router, which it must not.
constexpr int kNoReplyWaitMs = 1000;

} // namespace

class DiscoveryRouterE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void devicesBehindARouter_sweptAndFollowed();

private:
    QString _programAddress;
    QString _subnet;
    QString _deviceAddress;
    int _devices = 0;
};

void DiscoveryRouterE2eTest::initTestCase() {
    if (qEnvironmentVariable("ZIRA_E2E_NETNS") != u"1"_s)
        QSKIP("Broadcasts on the discovery port: run it through run_behind_router.sh "
              "(ctest -R discovery_router_e2e)");
    _programAddress = qEnvironmentVariable("ZIRA_E2E_PROGRAM_ADDRESS");
    _subnet = qEnvironmentVariable("ZIRA_E2E_ROUTED_SUBNET");
    _deviceAddress = qEnvironmentVariable("ZIRA_E2E_ROUTED_DEVICE");
    _devices = qEnvironmentVariableIntValue("ZIRA_E2E_ROUTED_DEVICES");
    QVERIFY2(!_programAddress.isEmpty() && !_subnet.isEmpty() && !_deviceAddress.isEmpty() && _devices > 0,
             "the namespace script names our address, the routed subnet, its device address and devices");
    // The flag alone is not trusted: an address the namespace script did not hand out means this
    // is somebody's real network, and nothing may be sent on it.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            if (ip.toString() != _programAddress)
                QFAIL(qPrintable(u"%1 has %2, which is not the test namespace's; refusing to send"_s.arg(
                    interface.humanReadableName(), ip.toString())));
        }
    }
}

void DiscoveryRouterE2eTest::devicesBehindARouter_sweptAndFollowed() {
    auto datasource = std::make_shared<DeviceUdpDatasourceImpl>(
        kDiscoveryPort, QHostAddress(QHostAddress::Broadcast), systemNetworkAdapters);
    auto repository = std::make_shared<DeviceRepositoryImpl>(datasource);
    DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository);
    controller.onInit();
    // The adapter the program's requests leave by, which the replies come back through.
    QString routedAdapter;
    for (const NetworkAdapterDescription& adapter : systemNetworkAdapters()) {
        for (const AdapterAddress& address : adapter.addresses) {
            if (address.ip.toString() == _programAddress)
                routedAdapter = adapter.name;
        }
    }
    QVERIFY(!routedAdapter.isEmpty());
    const auto macOf = [](int number) { return u"02:5A:E0:40:00:%1"_s.arg(number, 2, 10, QChar(u'0')); };
    const auto everyDeviceListed = [&] {
        const QList<Device> rows = controller.devices().items();
        if (rows.size() != _devices)
            return false;
        for (int number = 1; number <= _devices; ++number) {
            const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const Device& device) {
                return device.mac() == macOf(number);
            });
            if (row == rows.cend() || row->ip() != _deviceAddress || row->adapterName() != routedAdapter)
                return false;
        }
        return true;
    };

    // A normal scan: the broadcast never crosses the router.
    awaitValue(repository->sendDiscoveryBroadcast());
    QTest::qWait(kNoReplyWaitMs);
    qInfo("%s", qPrintable(scanDiagnosisText(repository->lastScanReport(), FirewallRuleState::NotChecked)));
    QCOMPARE(controller.devices().size(), 0);

    // A sweep of the routed subnet, as a console program would run it.
    SweepOptions options;
    options.ratePerSecond = 1000;
    const SweepOutcome outcome = awaitValue(SweepAddressRange(repository).execute(_subnet, options));
    const ScanReport swept = repository->lastScanReport();
    qInfo("%s", qPrintable(scanDiagnosisText(swept, FirewallRuleState::NotChecked)));
    QVERIFY(!outcome.cancelled);
    QCOMPARE(outcome.progress.total, qsizetype(254));
    QCOMPARE(outcome.progress.done(), qsizetype(254));
    QVERIFY(swept.sweep);
    QCOMPARE(swept.sweep->sends.sent + swept.sweep->sends.refused, 254);
    QVERIFY2(everyDeviceListed(), "every device behind the router, through the adapter the replies came by");
    int replies = swept.elsewhere.replies;
    for (const AdapterScanReport& adapter : swept.adapters)
        replies += adapter.replies;
    QCOMPARE_GE(replies, _devices);

    // Saved, they are asked by unicast at every scan: a normal scan lists them again.
    controller.clearDevices();
    repository->setFollowedAddresses([this] { return QStringList{_deviceAddress}; });
    awaitValue(repository->sendDiscoveryBroadcast());
    QTRY_VERIFY_WITH_TIMEOUT(everyDeviceListed(), kRepliesTimeoutMs);
    const ScanReport followed = repository->lastScanReport();
    qInfo("%s", qPrintable(scanDiagnosisText(followed, FirewallRuleState::NotChecked)));
    QCOMPARE(followed.followed.sent, 1);
    controller.onClose();
}

QTEST_GUILESS_MAIN(DiscoveryRouterE2eTest)
#include "discovery_router_e2e_test.moc"
