// The whole discovery chain as the program builds it, with the real limited broadcast on the
// real discovery port, against simulated devices. It broadcasts, so it runs only inside the
// private network namespace that run_in_netns.sh sets up.

#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "presentation/bindings/device_binding.h"
#include "presentation/controllers/device_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A scan lasts about 3.3 s; the rest is headroom for a loaded machine.
constexpr int kScanTimeoutMs = 20000;
constexpr int kStartTimeoutMs = 10000;
// Long enough for the test, short enough that a crashed test leaves nothing running for long.
constexpr int kSimulatorLifetimeMs = 60000;
const QByteArray kRequestMarker = "Discovery:";

struct SimulatedDeviceCase {
    int addressIndex; // into the device addresses the namespace was given
    QString host;
    QString mac;
    QString model;
    QString port;
    int lines;
    QString expectedPort;
};

int readCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

} // namespace

class DiscoveryE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startDiscovery_devicesAnswerTheBroadcast_listsEachOnceAndFlagsTheSharedAddress();

private:
    QString _programAddress;
    QStringList _deviceAddresses;
    QString _simulator;
};

void DiscoveryE2eTest::initTestCase() {
    if (qEnvironmentVariable("ZIRA_E2E_NETNS") != u"1"_s)
        QSKIP("Broadcasts on the discovery port: run it through run_in_netns.sh (ctest -R discovery_e2e)");

    _programAddress = qEnvironmentVariable("ZIRA_E2E_PROGRAM_ADDRESS");
    _deviceAddresses = qEnvironmentVariable("ZIRA_E2E_DEVICE_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    _simulator = qEnvironmentVariable("ZIRA_DEVICE_SIMULATOR");
    QVERIFY2(!_programAddress.isEmpty() && _deviceAddresses.size() >= 3,
             "the namespace script names the program's address and three device addresses");
    QVERIFY2(QFileInfo(_simulator).isExecutable(), qPrintable(u"no simulator at \"%1\""_s.arg(_simulator)));

    // The flag alone is not trusted: an address the namespace script did not hand out means
    // this is somebody's real network, and the broadcast must not go out on it.
    QSet<QString> allowed(_deviceAddresses.cbegin(), _deviceAddresses.cend());
    allowed.insert(_programAddress);
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            if (!allowed.contains(ip.toString()))
                QFAIL(qPrintable(u"%1 has %2, which is not the test namespace's; refusing to broadcast"_s.arg(
                    interface.name(), ip.toString())));
        }
    }
}

void DiscoveryE2eTest::startDiscovery_devicesAnswerTheBroadcast_listsEachOnceAndFlagsTheSharedAddress() {
    // The first two answer from one address; the last one sends a four-line reply, which names
    // no web port.
    const QList<SimulatedDeviceCase> cases = {
        {0, u"pdu-rack-norte"_s, u"02:5A:E0:10:00:01"_s, u"2"_s, u"8080"_s, 6, u"8080"_s},
        {0, u"sensor-estação"_s, u"02:5A:E0:10:00:02"_s, u"5"_s, u"8081"_s, 6, u"8081"_s},
        {1, u"fonte-24v"_s, u"02:5A:E0:10:00:03"_s, u"7"_s, u"8443"_s, 6, u"8443"_s},
        {2, u"painel-poe"_s, u"02:5A:E0:10:00:04"_s, u"1"_s, u"9000"_s, 4, kDefaultWebPort},
    };
    const QString sharedAddress = _deviceAddresses.at(0);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString readyFile = work.filePath(u"ready"_s);
    const QString countFile = work.filePath(u"count"_s);
    // Bound to the limited broadcast address, the simulator shares the discovery port without
    // taking the unicast replies meant for the program.
    QStringList arguments;
    arguments << u"--listen-address"_s << u"255.255.255.255"_s;
    arguments << u"--listen-port"_s << QString::number(kDiscoveryPort);
    arguments << u"--ready-file"_s << readyFile << u"--count-file"_s << countFile;
    arguments << u"--quit-after-ms"_s << QString::number(kSimulatorLifetimeMs);
    for (const SimulatedDeviceCase& device : cases) {
        arguments << u"--device"_s
                  << u"ip=%1,host=%2,mac=%3,model=%4,port=%5,lines=%6"_s.arg(
                         _deviceAddresses.at(device.addressIndex), device.host, device.mac, device.model,
                         device.port, QString::number(device.lines));
    }
    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedChannels);
    simulator.start(_simulator, arguments);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(readyFile) || simulator.state() == QProcess::NotRunning,
                             kStartTimeoutMs);
    QCOMPARE(simulator.state(), QProcess::Running);

    ServiceRegistry registry;
    DeviceBinding(registry).dependencies();
    const auto controller = registry.find<DeviceController>();
    QList<Datagram> heard;
    const Subscription listening = registry.find<DeviceUdpDatasource>()->datagramStream().listen(
        [&](const Datagram& datagram) { heard.append(datagram); });

    auto scan = controller->startDiscovery();
    QVERIFY(controller->isScanning().value());
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isScanning().value(), kScanTimeoutMs);

    const QList<Device> devices = controller->devices().items();
    QCOMPARE(devices.size(), cases.size());
    for (const SimulatedDeviceCase& expected : cases) {
        const auto found = std::find_if(devices.cbegin(), devices.cend(),
                                        [&](const Device& device) { return device.mac() == expected.mac; });
        QVERIFY2(found != devices.cend(), qPrintable(u"%1 is not listed"_s.arg(expected.mac)));
        QCOMPARE(found->ip(), _deviceAddresses.at(expected.addressIndex));
        QCOMPARE(found->host(), expected.host);
        QCOMPARE(found->modelo(), expected.model);
        QCOMPARE(found->porta(), expected.expectedPort);
    }

    QVERIFY(controller->hasIpConflict(sharedAddress));
    for (const QString& address : {_deviceAddresses.at(1), _deviceAddresses.at(2), _programAddress})
        QVERIFY2(!controller->hasIpConflict(address), qPrintable(address));
    QCOMPARE(controller->ipConflictCount(), 1);

    // The program hears its own request on the port it broadcasts to; that must never be listed.
    const bool heardOwnRequest = std::any_of(heard.cbegin(), heard.cend(), [&](const Datagram& datagram) {
        return datagram.senderAddress == _programAddress && datagram.payload.contains(kRequestMarker);
    });
    QVERIFY2(heardOwnRequest, "the request did not loop back to the program's own socket");
    for (const Device& device : devices)
        QVERIFY2(device.ip() != _programAddress, qPrintable(device.host()));

    // Three rounds, each the limited broadcast and one copy through each of the namespace's two
    // adapters (both ends of the pair are adapters of this namespace).
    QCOMPARE(readCount(countFile), 9);

    simulator.kill();
    simulator.waitForFinished();
}

QTEST_GUILESS_MAIN(DiscoveryE2eTest)
#include "discovery_e2e_test.moc"
