// The console program's scan, run as a user runs it, with the real limited broadcast on the real
// discovery port, against simulated devices. It broadcasts, so it runs only inside the private
// network namespace that run_in_netns.sh sets up.

#include "data/datasources/device_udp_datasource.h"
#include "data/exports/device_list_export.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for one run of the program: run() stops waiting after it and kills the process, so a
// hung scan can't block the whole suite.
constexpr int kRunTimeoutMs = 60000;
constexpr int kStartTimeoutMs = 10000;
// Handed to the simulator as --quit-after-ms, so it ends by itself even if the test dies before
// cleanupTestCase(). It has to outlast the three scans made after the simulator starts.
constexpr int kSimulatorLifetimeMs = 120000;

// Standard output stays as raw bytes because the JSON and CSV are compared byte for byte. Standard
// error is decoded, since its messages are searched for accented text.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run run(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ZIRA_SCAN_PROGRAM), arguments);
    if (!process.waitForFinished(kRunTimeoutMs))
        process.kill();
    // A crashed program is reported as -1, which none of the tests expects: they look for 0
    // (listed), 2 (bad usage) and 3 (port not available).
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

// The devices of the JSON output, as the export reads them back.
QList<Device> devicesOf(const QByteArray& json) {
    // Text that doesn't parse gives an empty document and so an empty list, which the caller's
    // size check then reports. A missing key reads as an empty string.
    QList<Device> devices;
    for (const auto& value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        // The values are passed by position, so their order here has to follow the order of the
        // members of DeviceFields.
        devices.append(Device(DeviceFields{
            object[u"host"_s].toString(), object[u"mac"_s].toString(), object[u"ip"_s].toString(),
            object[u"modelo"_s].toString(), object[u"porta"_s].toString(), object[u"ziraOs"_s].toString(),
            object[u"hardware"_s].toString(), object[u"adaptador"_s].toString(),
            object[u"enderecoLocal"_s].toString()}));
    }
    return devices;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the order matters here: the test that
// needs the port free comes before the one that starts the simulator. That simulator then stays up
// until cleanupTestCase().
class ZiraScanE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // First, while nothing else holds the port.
    void scan_portHeldWithoutSharing_saysSoAndFails();
    void scan_eachFormat_listsTheSimulatedDevices();
    void scan_unknownAdapter_isBadUsage();

private:
    void _startSimulator();

    QString _simulatorPath;
    QString _programAddress;
    QStringList _deviceAddresses;
    QProcess _simulator;
    QTemporaryDir _work;
};

// A skip or failure here keeps all the test slots from running, so nothing is broadcast unless
// both the variables and the interfaces have been checked.
void ZiraScanE2eTest::initTestCase() {
    if (qEnvironmentVariable("ZIRA_E2E_NETNS") != u"1"_s)
        QSKIP("Broadcasts on the discovery port: run it through run_in_netns.sh (ctest -R zira_scan_e2e)");
    _programAddress = qEnvironmentVariable("ZIRA_E2E_PROGRAM_ADDRESS");
    _deviceAddresses = qEnvironmentVariable("ZIRA_E2E_DEVICE_ADDRESSES").split(u' ', Qt::SkipEmptyParts);
    _simulatorPath = qEnvironmentVariable("ZIRA_DEVICE_SIMULATOR");
    // _startSimulator() gives one address to each of its three devices with at(0) to at(2), which
    // requires at least three entries.
    QVERIFY(!_programAddress.isEmpty() && _deviceAddresses.size() >= 3);
    QVERIFY(QFileInfo(QStringLiteral(ZIRA_SCAN_PROGRAM)).isFile());
    // The flag alone is not trusted: an address the namespace script did not hand out means this
    // is somebody's real network, and the broadcast must not go out on it.
    QSet<QString> allowed(_deviceAddresses.cbegin(), _deviceAddresses.cend());
    // The simulator is a child process in this same namespace, so the device addresses may sit on
    // its interfaces beside the program's own.
    allowed.insert(_programAddress);
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // IPv6 addresses are passed over because the limited broadcast exists in IPv4 alone,
            // and loopback because it leads to no network.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() &&
                !allowed.contains(ip.toString()))
                QFAIL(qPrintable(
                    u"%1 is not the test namespace's; refusing to broadcast"_s.arg(ip.toString())));
        }
    }
}

void ZiraScanE2eTest::_startSimulator() {
    const QString readyFile = _work.filePath(u"ready"_s);
    // On Linux a UDP socket bound to the broadcast address receives datagrams sent to that
    // address, so replies sent to the program's own address are not taken by the simulator.
    QStringList arguments{u"--listen-address"_s, u"255.255.255.255"_s,
                          u"--listen-port"_s,    QString::number(kDiscoveryPort),
                          u"--ready-file"_s,     readyFile,
                          u"--quit-after-ms"_s,  QString::number(kSimulatorLifetimeMs)};
    arguments << u"--device"_s
              << u"ip=%1,host=pdu-rack,mac=02:5A:E0:20:00:01,model=2,port=8080"_s.arg(_deviceAddresses.at(0));
    // The accented host checks that text outside ASCII survives the table, the JSON and the CSV.
    arguments << u"--device"_s
              << u"ip=%1,host=sensor-estação,mac=02:5A:E0:20:00:02,model=5,port=80"_s.arg(
                     _deviceAddresses.at(1));
    arguments << u"--device"_s
              << u"ip=%1,host=novo,mac=00:00:00:00:00:00,model=7,port=80"_s.arg(_deviceAddresses.at(2));
    // The simulator's output goes straight to the test's log, so what it printed can be read
    // beside a failure.
    _simulator.setProcessChannelMode(QProcess::ForwardedChannels);
    _simulator.start(_simulatorPath, arguments);
    // The wait also ends when the process stops, so a simulator that refuses its arguments fails
    // at the next check at once instead of after ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(readyFile) || _simulator.state() == QProcess::NotRunning,
                             kStartTimeoutMs);
    QCOMPARE(_simulator.state(), QProcess::Running);
}

void ZiraScanE2eTest::cleanupTestCase() {
    // With no simulator running, both calls return without doing anything.
    _simulator.kill();
    _simulator.waitForFinished();
}

void ZiraScanE2eTest::scan_eachFormat_listsTheSimulatedDevices() {
    _startSimulator();
    // A failed check inside _startSimulator() returns from that function alone, so the failure has
    // to be looked for here before scanning.
    if (QTest::currentTestFailed())
        return;
    // No command and no format: the program then scans and prints the table. The later runs name
    // the command, and between them the three use both "--wait 2" and "--wait=2".
    const Run table = run({u"--wait"_s, u"2"_s});
    QCOMPARE(table.exitCode, 0);
    const QStringList lines = QString::fromUtf8(table.out).split(u'\n', Qt::SkipEmptyParts);
    // One header line and three devices; the empty part after the last newline is dropped.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith(u"HOST"_s));
    for (const QString& host : {u"pdu-rack"_s, u"sensor-estação"_s, u"novo"_s})
        QVERIFY2(table.out.contains(host.toUtf8()), table.out.constData());

    const Run json = run({u"scan"_s, u"--format=json"_s, u"--wait=2"_s});
    QCOMPARE(json.exitCode, 0);
    QList<Device> devices = devicesOf(json.out);
    QCOMPARE(devices.size(), 3);
    QVERIFY(json.out.endsWith(']'));
    // Writing the parsed devices again must give the same bytes, so a member lost or changed on
    // the way shows up here.
    QCOMPARE(DeviceListExport::json(devices), json.out);

    const Run csv = run({u"scan"_s, u"--format"_s, u"csv"_s, u"--wait"_s, u"2"_s});
    QCOMPARE(csv.exitCode, 0);
    // Two scans may hear the devices in another order: the JSON's devices are put in the CSV's
    // order, and then "Exportar Lista" must write exactly the CSV's bytes.
    const QList<QByteArray> rows = csv.out.split('\n');
    // Devices are ordered by the index of the first CSV row containing their host. With the rows
    // header, novo, pdu-rack, sensor-estação the indexes are 1, 2 and 3. This works because no
    // host is part of another. A host absent from the CSV gets rows.size(), sorts last and makes
    // the comparison below fail.
    std::sort(devices.begin(), devices.end(), [&](const Device& a, const Device& b) {
        const auto rowOf = [&](const Device& device) {
            return std::find_if(rows.cbegin(), rows.cend(),
                                [&](const QByteArray& row) { return row.contains(device.host().toUtf8()); }) -
                   rows.cbegin();
        };
        return rowOf(a) < rowOf(b);
    });
    // The separator follows the locale, so the test and the program must run under the same one;
    // the child process inherits this environment.
    QCOMPARE(csv.out, DeviceListExport::csv(devices, DeviceListExport::csvSeparator(QLocale())));
}

void ZiraScanE2eTest::scan_unknownAdapter_isBadUsage() {
    const Run unknown = run({u"--adapter"_s, u"não-existe"_s});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.err.contains(u"adaptador desconhecido: \"não-existe\""_s), qPrintable(unknown.err));
    // The error goes to standard error alone, so a script reading the output gets no half-made
    // list.
    QVERIFY(unknown.out.isEmpty());
}

void ZiraScanE2eTest::scan_portHeldWithoutSharing_saysSoAndFails() {
    // Another program holding the discovery port for itself alone: the scan cannot listen.
    QUdpSocket holder;
    // If the bind fails, the port is already in use and the exclusive hold can't be set up. The
    // socket is closed when the test returns, which frees the port for the simulator.
    if (!holder.bind(QHostAddress::AnyIPv4, kDiscoveryPort, QAbstractSocket::DontShareAddress))
        QSKIP("the port is shared here already");
    const Run held = run({u"--wait=1"_s});
    QCOMPARE(held.exitCode, 3);
    QVERIFY2(held.err.contains(u"não foi possível usar a porta UDP 30303"_s), qPrintable(held.err));
    QVERIFY(held.out.isEmpty());
}

QTEST_GUILESS_MAIN(ZiraScanE2eTest)
#include "zira_scan_e2e_test.moc"
