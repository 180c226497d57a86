// Discovery on a machine with two network adapters on two subnets, of which only the first holds
// the default route, with devices behind each: every device of both is listed. It takes no
// adapter down and starts nothing itself (run_in_two_subnets.sh --devices starts the devices),
// so the Windows build runs it too, under Wine, where a request pinned to an adapter leaves by
// the routed one whatever index it carries and only the subnet broadcast reaches the second
// network.

#include "core/service_registry.h"
#include "data/datasources/network_adapters.h"
#include "presentation/bindings/device_binding.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/scan_diagnosis.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A scan lasts about 3.3 s; the rest is headroom for a loaded machine and for Wine.
constexpr int kScanTimeoutMs = 30000;

} // namespace

class DiscoveryTwoSubnetsE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startDiscovery_devicesBehindBothAdapters_everyOneListed();

private:
    QStringList _programAddresses;
    QStringList _deviceAddresses; // one per subnet: every device of a subnet answers from it
    int _devicesPerSubnet = 0;
};

void DiscoveryTwoSubnetsE2eTest::initTestCase() {
    if (qEnvironmentVariable("ZIRA_E2E_NETNS") != u"1"_s)
        QSKIP("Broadcasts on the discovery port: run it through run_in_two_subnets.sh --devices "
              "(ctest -R discovery_two_subnets_e2e)");
    _programAddresses = qEnvironmentVariable("ZIRA_E2E_PROGRAM_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    _deviceAddresses = qEnvironmentVariable("ZIRA_E2E_DEVICE_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    _devicesPerSubnet = qEnvironmentVariableIntValue("ZIRA_E2E_DEVICES_PER_SUBNET");
    QVERIFY2(_programAddresses.size() == 2 && _deviceAddresses.size() == 2 && _devicesPerSubnet > 0,
             "the namespace script names our two addresses, one device address per subnet and the number "
             "of devices behind each");

    // The flag alone is not trusted: an address the namespace script did not hand out means this
    // is somebody's real network, and nothing may be broadcast on it.
    const QSet<QString> allowed(_programAddresses.cbegin(), _programAddresses.cend());
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            if (!allowed.contains(ip.toString()))
                QFAIL(qPrintable(u"%1 has %2, which is not the test namespace's; refusing to broadcast"_s.arg(
                    interface.humanReadableName(), ip.toString())));
        }
    }
}

void DiscoveryTwoSubnetsE2eTest::startDiscovery_devicesBehindBothAdapters_everyOneListed() {
    ServiceRegistry registry;
    DeviceBinding(registry).dependencies();
    const auto controller = registry.find<DeviceController>();

    auto scan = controller->startDiscovery();
    QVERIFY(controller->isScanning().value());
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isScanning().value(), kScanTimeoutMs);

    // What the scan sent and heard, adapter by adapter, for whoever reads the log.
    const ScanReport report = controller->lastScanReport();
    qInfo("%s", qPrintable(scanDiagnosisText(report, FirewallRuleState::NotChecked)));
    for (const NetworkAdapterDescription& adapter : systemNetworkAdapters()) {
        QStringList addresses;
        for (const AdapterAddress& address : adapter.addresses)
            addresses.append(u"%1/%2"_s.arg(address.ip.toString()).arg(address.prefixLength));
        qInfo("adapter listed by the system: %d \"%s\" up %d running %d broadcast %d loopback %d: %s",
              adapter.index, qPrintable(adapter.name), int(adapter.isUp), int(adapter.isRunning),
              int(adapter.canBroadcast), int(adapter.isLoopback), qPrintable(addresses.join(u", "_s)));
    }

    // The MAC addresses the namespace script gives the devices of each subnet.
    QList<int> foundPerSubnet{0, 0};
    const QList<Device> devices = controller->devices().items();
    for (int subnet = 0; subnet < 2; ++subnet) {
        for (int number = 1; number <= _devicesPerSubnet; ++number) {
            const QString mac = u"02:5A:E0:3%1:00:%2"_s.arg(subnet).arg(number, 2, 10, QChar(u'0'));
            const auto found = std::find_if(devices.cbegin(), devices.cend(),
                                            [&](const Device& device) { return device.mac() == mac; });
            if (found == devices.cend())
                continue;
            ++foundPerSubnet[subnet];
            QCOMPARE(found->ip(), _deviceAddresses[subnet]);
        }
    }
    qInfo("devices listed per LAN: %d behind %s (routed), %d behind %s; %d rows in all", foundPerSubnet[0],
          qPrintable(_programAddresses[0]), foundPerSubnet[1], qPrintable(_programAddresses[1]),
          int(devices.size()));
    QCOMPARE(foundPerSubnet, (QList<int>{_devicesPerSubnet, _devicesPerSubnet}));
    QCOMPARE(devices.size(), qsizetype(2 * _devicesPerSubnet));

    // The diagnosis tells which adapter each network's replies came in by.
    QCOMPARE(report.adapters.size(), 2);
    for (int subnet = 0; subnet < 2; ++subnet) {
        const auto adapter =
            std::find_if(report.adapters.cbegin(), report.adapters.cend(), [&](const AdapterScanReport& a) {
                return a.addresses.contains(_programAddresses[subnet] + u"/24"_s);
            });
        QVERIFY2(adapter != report.adapters.cend(), qPrintable(_programAddresses[subnet]));
        QCOMPARE(adapter->directedTargets, QStringList{u"10.210.%1.255"_s.arg(subnet + 1)});
        QCOMPARE(adapter->devices, _devicesPerSubnet);
        qInfo("adapter %s: pinned %d sent, directed %d sent, %d replies", qPrintable(adapter->name),
              adapter->pinned.sent, adapter->directed.sent, adapter->replies);
    }
}

QTEST_GUILESS_MAIN(DiscoveryTwoSubnetsE2eTest)
#include "discovery_two_subnets_e2e_test.moc"
