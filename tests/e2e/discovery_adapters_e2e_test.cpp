// The whole discovery chain as the program builds it, on a machine with two network adapters on
// two subnets of which only the first holds the default route, against simulated devices behind
// each adapter. It broadcasts and takes adapters down, so it runs only inside the private
// network namespaces that run_in_two_subnets.sh sets up.

#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "domain/repositories/device_repository.h"
#include "presentation/bindings/device_binding.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/scan_diagnosis.h"
#include "presentation/pages/main_screen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A scan lasts about 3.3 s; the rest is headroom for a loaded machine.
constexpr int kScanTimeoutMs = 20000;
constexpr int kStartTimeoutMs = 10000;
// How long a link may take to be reported up and running after it is switched on.
constexpr int kLinkTimeoutMs = 10000;
constexpr int kSimulatorLifetimeMs = 240000;
const QString kDualHomedMac = u"02:5A:E0:20:00:99"_s;
const QString kNoAdapterMessage = u"Nenhum adaptador de rede ativo"_s;

// One subnet as the namespace script built it: our adapter and address there, the namespace its
// devices live in, and their addresses (the last one is the device that is on both subnets).
struct Subnet {
    QString adapter;
    QString programAddress;
    QString deviceNamespace;
    QStringList deviceAddresses;
};

struct ExpectedDevice {
    QString mac;
    QString ip;
    const Subnet* subnet;
};

// What a simulator's destination file says: how many requests were sent to each address.
QMap<QString, int> readDestinations(const QString& path) {
    QMap<QString, int> counts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 2)
            counts.insert(QString::fromLatin1(words[0]), words[1].toInt());
    }
    return counts;
}

int readCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

bool runIp(const QStringList& arguments) {
    return QProcess::execute(u"ip"_s, arguments) == 0;
}

bool isRunning(const QString& adapter) {
    const QNetworkInterface::InterfaceFlags flags = QNetworkInterface::interfaceFromName(adapter).flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
}

} // namespace

class DiscoveryAdaptersE2eTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startDiscovery_twoSubnets_listsEveryDeviceOnceWithTheAdapterItCameBy();
    void startDiscovery_routedAdapterDown_theOtherAdapterStillListsItsDevices();
    void startDiscovery_otherAdapterDown_theRoutedAdapterStillListsItsDevices();
    void startDiscovery_everyAdapterDown_oneBannerAndTheScanEndsAsAlways();

private:
    // Runs one scan; returns the milliseconds from its start until the last new device was listed.
    qint64 scan();
    void verifyListed(const QList<const Subnet*>& reachable);
    // What each subnet's simulator heard during the last scan.
    QList<int> requestsHeardInLastScan();
    // What each subnet's simulator heard, by the address the requests were sent to, since the
    // last call.
    QList<QMap<QString, int>> destinationsInLastScan();
    // Sends a datagram to our discovery port from a device namespace, as a broken device would.
    void sendFromDevices(const Subnet& subnet, const QByteArray& payload);
    void setLink(const Subnet& subnet, bool up);

    QList<Subnet> _subnets;
    QString _simulator;
    QTemporaryDir _work;
    std::vector<std::unique_ptr<QProcess>> _simulators;
    QList<int> _requestCounts;
    QList<QMap<QString, int>> _destinationCounts;
    ServiceRegistry _registry;
    std::shared_ptr<DeviceController> _controller;
    QList<SnackbarNotice> _banners;
};

void DiscoveryAdaptersE2eTest::initTestCase() {
    if (qEnvironmentVariable("ZIRA_E2E_NETNS") != u"1"_s)
        QSKIP("Broadcasts and takes adapters down: run it through run_in_two_subnets.sh "
              "(ctest -R discovery_adapters_e2e)");

    const QStringList adapters = qEnvironmentVariable("ZIRA_E2E_ADAPTERS").split(u' ', Qt::SkipEmptyParts);
    const QStringList programAddresses =
        qEnvironmentVariable("ZIRA_E2E_PROGRAM_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    const QStringList namespaces =
        qEnvironmentVariable("ZIRA_E2E_DEVICE_NAMESPACES").split(u' ', Qt::SkipEmptyParts);
    const QStringList deviceAddresses =
        qEnvironmentVariable("ZIRA_E2E_DEVICE_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    _simulator = qEnvironmentVariable("ZIRA_DEVICE_SIMULATOR");
    QVERIFY2(adapters.size() == 2 && programAddresses.size() == 2 && namespaces.size() == 2 &&
                 deviceAddresses.size() == 2,
             "the namespace script names two adapters, our two addresses and two device namespaces");
    QVERIFY2(QFileInfo(_simulator).isExecutable(), qPrintable(u"no simulator at \"%1\""_s.arg(_simulator)));
    for (int i = 0; i < 2; ++i) {
        _subnets.append(Subnet{adapters[i], programAddresses[i], namespaces[i],
                               deviceAddresses[i].split(u',', Qt::SkipEmptyParts)});
        QVERIFY(_subnets.last().deviceAddresses.size() >= 2);
    }

    // The flag alone is not trusted: an address the namespace script did not hand out means this
    // is somebody's real network, and nothing may be broadcast or switched off on it.
    const QSet<QString> allowed(programAddresses.cbegin(), programAddresses.cend());
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            if (!allowed.contains(ip.toString()))
                QFAIL(qPrintable(u"%1 has %2, which is not the test namespace's; refusing to go on"_s.arg(
                    interface.name(), ip.toString())));
        }
    }

    QVERIFY(_work.isValid());
    for (int side = 0; side < _subnets.size(); ++side) {
        const Subnet& subnet = _subnets[side];
        const QString readyFile = _work.filePath(u"ready-%1"_s.arg(side));
        QStringList arguments{u"--net="_s + subnet.deviceNamespace, u"--"_s, _simulator};
        arguments << u"--listen-port"_s << QString::number(kDiscoveryPort);
        arguments << u"--ready-file"_s << readyFile;
        arguments << u"--count-file"_s << _work.filePath(u"count-%1"_s.arg(side));
        arguments << u"--destination-file"_s << _work.filePath(u"destinations-%1"_s.arg(side));
        arguments << u"--quit-after-ms"_s << QString::number(kSimulatorLifetimeMs);
        for (int i = 0; i < subnet.deviceAddresses.size(); ++i) {
            const bool dualHomed = i == subnet.deviceAddresses.size() - 1;
            const QString mac =
                dualHomed ? kDualHomedMac : u"02:5A:E0:2%1:00:%2"_s.arg(side).arg(i + 1, 2, 10, QChar(u'0'));
            const QString host =
                dualHomed ? u"fonte-dois-lados"_s : u"pdu-%1-%2"_s.arg(subnet.adapter).arg(i + 1);
            arguments << u"--device"_s
                      << u"ip=%1,host=%2,mac=%3,model=%4,port=80,lines=6"_s.arg(
                             subnet.deviceAddresses[i], host, mac, QString::number(i + 2));
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(u"nsenter"_s, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(readyFile) || process->state() == QProcess::NotRunning,
                                 kStartTimeoutMs);
        QCOMPARE(process->state(), QProcess::Running);
        _simulators.push_back(std::move(process));
        _requestCounts.append(0);
        _destinationCounts.append(QMap<QString, int>());
    }

    DeviceBinding(_registry).dependencies();
    _controller = _registry.find<DeviceController>();
    QObject::connect(_controller.get(), &DeviceController::noticeRequested,
                     [this](const SnackbarNotice& notice) { _banners.append(notice); });
}

void DiscoveryAdaptersE2eTest::cleanupTestCase() {
    for (const auto& process : _simulators) {
        process->kill();
        process->waitForFinished();
    }
}

qint64 DiscoveryAdaptersE2eTest::scan() {
    QSet<QString> seen;
    qint64 lastNewDevice = -1;
    QElapsedTimer clock;
    const Subscription listening =
        _registry.find<DeviceRepository>()->onDeviceDiscovered().listen([&](const Device& device) {
            if (!seen.contains(device.mac())) {
                seen.insert(device.mac());
                lastNewDevice = clock.elapsed();
            }
        });
    clock.start();
    auto running = _controller->startDiscovery();
    if (!_controller->isScanning().value())
        return -1;
    // Whether it ended in time is checked by the callers.
    (void)QTest::qWaitFor([&] { return !_controller->isScanning().value(); }, kScanTimeoutMs);
    return lastNewDevice;
}

QList<int> DiscoveryAdaptersE2eTest::requestsHeardInLastScan() {
    QList<int> heard;
    for (int side = 0; side < _subnets.size(); ++side) {
        const int total = readCount(_work.filePath(u"count-%1"_s.arg(side)));
        heard.append(total - _requestCounts[side]);
        _requestCounts[side] = total;
    }
    return heard;
}

QList<QMap<QString, int>> DiscoveryAdaptersE2eTest::destinationsInLastScan() {
    QList<QMap<QString, int>> heard;
    for (int side = 0; side < _subnets.size(); ++side) {
        const QMap<QString, int> total = readDestinations(_work.filePath(u"destinations-%1"_s.arg(side)));
        QMap<QString, int> since;
        for (auto count = total.cbegin(); count != total.cend(); ++count) {
            if (const int added = count.value() - _destinationCounts[side].value(count.key()); added > 0)
                since.insert(count.key(), added);
        }
        heard.append(since);
        _destinationCounts[side] = total;
    }
    return heard;
}

void DiscoveryAdaptersE2eTest::sendFromDevices(const Subnet& subnet, const QByteArray& payload) {
    // Bash's /dev/udp sends one datagram from the device namespace; the payload travels as a file.
    QFile file(_work.filePath(u"payload"_s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(payload), qint64(payload.size()));
    file.close();
    const QString script =
        u"cat '%1' > /dev/udp/%2/%3"_s.arg(file.fileName(), subnet.programAddress).arg(kDiscoveryPort);
    QCOMPARE(QProcess::execute(u"nsenter"_s,
                               {u"--net="_s + subnet.deviceNamespace, u"--"_s, u"bash"_s, u"-c"_s, script}),
             0);
}

void DiscoveryAdaptersE2eTest::setLink(const Subnet& subnet, bool up) {
    QVERIFY(runIp({u"link"_s, u"set"_s, subnet.adapter, up ? u"up"_s : u"down"_s}));
    if (up) {
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(subnet.adapter), kLinkTimeoutMs);
        // Taking a link down drops its routes; the first adapter gets its default route back.
        if (&subnet == &_subnets.first())
            QVERIFY(runIp({u"route"_s, u"replace"_s, u"default"_s, u"dev"_s, subnet.adapter}));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(subnet.adapter), kLinkTimeoutMs);
    }
}

// Every device of the reachable subnets is listed once, from the address it answered from, with
// the adapter it came in by and our address there; the device on both subnets is one row.
void DiscoveryAdaptersE2eTest::verifyListed(const QList<const Subnet*>& reachable) {
    QList<ExpectedDevice> expected;
    for (const Subnet* subnet : reachable) {
        const int side = int(subnet - _subnets.constData());
        for (int i = 0; i + 1 < subnet->deviceAddresses.size(); ++i)
            expected.append({u"02:5A:E0:2%1:00:%2"_s.arg(side).arg(i + 1, 2, 10, QChar(u'0')),
                             subnet->deviceAddresses[i], subnet});
    }
    QVERIFY2(!_controller->isScanning().value(), "the scan did not end");
    const QList<Device> devices = _controller->devices().items();
    QCOMPARE(devices.size(), expected.size() + 1);
    for (const ExpectedDevice& want : expected) {
        const auto found = std::find_if(devices.cbegin(), devices.cend(),
                                        [&](const Device& device) { return device.mac() == want.mac; });
        QVERIFY2(found != devices.cend(), qPrintable(u"%1 is not listed"_s.arg(want.mac)));
        QCOMPARE(found->ip(), want.ip);
        QCOMPARE(found->adapterName(), want.subnet->adapter);
        QCOMPARE(found->localAddress(), want.subnet->programAddress);
    }
    const auto dual = std::find_if(devices.cbegin(), devices.cend(),
                                   [](const Device& device) { return device.mac() == kDualHomedMac; });
    QVERIFY2(dual != devices.cend(), "the device on both subnets is not listed");
    // Whichever subnet its latest reply came from, address and adapter belong together.
    const auto through = std::find_if(reachable.cbegin(), reachable.cend(), [&](const Subnet* subnet) {
        return subnet->deviceAddresses.last() == dual->ip();
    });
    QVERIFY2(through != reachable.cend(), qPrintable(dual->ip()));
    QCOMPARE(dual->adapterName(), (*through)->adapter);
    QCOMPARE(dual->localAddress(), (*through)->programAddress);
}

void DiscoveryAdaptersE2eTest::startDiscovery_twoSubnets_listsEveryDeviceOnceWithTheAdapterItCameBy() {
    // Datagrams that are no device, sent while the scan listens: the diagnosis counts each by its
    // reason.
    QTimer::singleShot(1000, [this] {
        sendFromDevices(_subnets[1], "only\nthree\nlines");
        sendFromDevices(_subnets[1], QByteArray(3000, 'x'));
        sendFromDevices(_subnets[0], "host-sem-mac\n\nhw\n7");
    });
    const qint64 lastDeviceMs = scan();
    verifyListed({&_subnets[0], &_subnets[1]});
    // Each round: the routed subnet hears the limited broadcast, the copy pinned to its adapter
    // and its own subnet's broadcast; the other one hears the copy pinned to its adapter and its
    // subnet's broadcast, which the routing table sends out by that adapter whatever the system
    // does with the pinned copy.
    const QList<int> heard = requestsHeardInLastScan();
    QCOMPARE(heard, (QList<int>{9, 6}));
    const QList<QMap<QString, int>> destinations = destinationsInLastScan();
    QCOMPARE(destinations[0], (QMap<QString, int>{{u"255.255.255.255"_s, 6}, {u"10.210.1.255"_s, 3}}));
    QCOMPARE(destinations[1], (QMap<QString, int>{{u"255.255.255.255"_s, 3}, {u"10.210.2.255"_s, 3}}));
    QVERIFY(_banners.isEmpty());

    // The diagnosis of the same scan, figure by figure.
    const ScanReport report = _controller->lastScanReport();
    QVERIFY(report.ran);
    QVERIFY(!report.failure);
    QCOMPARE(report.limited.sent, 3);
    QCOMPARE(report.limited.refused, 0);
    QCOMPARE(report.adapters.size(), 2);
    const int devicesPerSubnet = int(_subnets[0].deviceAddresses.size());
    for (int side = 0; side < 2; ++side) {
        const AdapterScanReport& adapter = report.adapters[side];
        QCOMPARE(adapter.name, _subnets[side].adapter);
        QCOMPARE(adapter.addresses, QStringList{_subnets[side].programAddress + u"/24"_s});
        QCOMPARE(adapter.pinned.sent, 3);
        QCOMPARE(adapter.directed.sent, 3);
        QCOMPARE(adapter.directedTargets, QStringList{u"10.210.%1.255"_s.arg(side + 1)});
        // Every device answers every request it hears, through the adapter it heard it by.
        QCOMPARE(adapter.replies, heard[side] * devicesPerSubnet);
        QCOMPARE(adapter.devices, devicesPerSubnet);
        QVERIFY(adapter.firstReplyMs >= 0 && adapter.firstReplyMs <= adapter.lastReplyMs);
    }
    QCOMPARE(report.elsewhere.replies, 0);
    QCOMPARE(report.wrongLineCount, 1);
    QCOMPARE(report.oversized, 1);
    QCOMPARE(report.invalidText, 1);
    // Our own requests come back to us: every one that left, once per adapter it left by.
    QVERIFY2(report.requests >= 15, qPrintable(QString::number(report.requests)));

    const QString text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
    for (const QString& line :
         {u"Adaptador \"zira-a\""_s, u"  Endereço(s): 10.210.1.1/24"_s,
          u"  Difusão da sub-rede (10.210.2.255): 3 enviado(s)"_s,
          u"  Respostas recebidas: %1, de 4 dispositivo(s)"_s.arg(heard[0] * devicesPerSubnet),
          u"  Número de linhas errado: 1"_s, u"  Grande demais para uma resposta: 1"_s,
          u"  Texto inválido (sem nome ou sem MAC): 1"_s})
        QVERIFY2(text.contains(line + u'\n'), qPrintable(line + u"\n---\n"_s + text));
    QVERIFY(!text.contains(u"Nenhuma resposta"_s));
    qInfo("two adapters: %d devices, requests heard per subnet %d and %d, datagrams sent %d, last device "
          "listed %lld ms after the scan started; own requests heard back %d",
          int(_controller->devices().size()), heard[0], heard[1],
          report.limited.sent + report.adapters[0].pinned.sent + report.adapters[0].directed.sent +
              report.adapters[1].pinned.sent + report.adapters[1].directed.sent,
          lastDeviceMs, report.requests);
}

void DiscoveryAdaptersE2eTest::startDiscovery_routedAdapterDown_theOtherAdapterStillListsItsDevices() {
    setLink(_subnets[0], false);
    // Without the default route the limited broadcast has nowhere to go; the copy sent through
    // the second adapter still does.
    const qint64 lastDeviceMs = scan();
    verifyListed({&_subnets[1]});
    QCOMPARE(requestsHeardInLastScan(), (QList<int>{0, 6}));
    destinationsInLastScan();
    // The diagnosis says the limited broadcast had no route.
    const ScanReport report = _controller->lastScanReport();
    QCOMPARE(report.limited.refused, 3);
    QCOMPARE(report.adapters.size(), 1);
    QCOMPARE(report.adapters[0].replies, 6 * int(_subnets[1].deviceAddresses.size()));
    QVERIFY(_banners.isEmpty());
    qInfo("routed adapter down: last device listed %lld ms after the scan started", lastDeviceMs);
    setLink(_subnets[0], true);
}

void DiscoveryAdaptersE2eTest::startDiscovery_otherAdapterDown_theRoutedAdapterStillListsItsDevices() {
    setLink(_subnets[1], false);
    scan();
    verifyListed({&_subnets[0]});
    QCOMPARE(requestsHeardInLastScan(), (QList<int>{9, 0}));
    destinationsInLastScan();
    QVERIFY(_banners.isEmpty());
    setLink(_subnets[1], true);
}

void DiscoveryAdaptersE2eTest::startDiscovery_everyAdapterDown_oneBannerAndTheScanEndsAsAlways() {
    setLink(_subnets[0], false);
    setLink(_subnets[1], false);
    QElapsedTimer clock;
    clock.start();
    scan();
    QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!_controller->isScanning().value());
    QVERIFY(_controller->devices().isEmpty());
    QCOMPARE(requestsHeardInLastScan(), (QList<int>{0, 0}));
    destinationsInLastScan();
    QCOMPARE(_banners.size(), 1);
    QCOMPARE(_banners[0].message, kNoAdapterMessage);
    QVERIFY(_banners[0].isError);
}

QTEST_GUILESS_MAIN(DiscoveryAdaptersE2eTest)
#include "discovery_adapters_e2e_test.moc"
