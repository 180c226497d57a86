// A /16 range sweep against a simulated subnet, through the program's real transport, repository,
// sweep controller and its bar on screen (offscreen): the datagrams per second held against the
// rate set, the longest stall of the window's thread while it runs, and the memory before and
// after.
//
// Everything happens in private network namespaces of its own: the bench starts again inside
// one (unshare -n), makes a second one for the subnet, joined by a veth pair, and routes
// 10.230.0.0/16 there, where every address of the block is local. A responder in that namespace
// answers as a device only for the addresses that hold one (one per /20, 16 in all), from that
// address, as a real subnet would. Nothing reaches the machine's own network. Linux only; needs
// root (unshare -n).
//
//   range_sweep_bench [--rates 1000,10000]

#include "core/preference_store.h"
#include "core/shared_udp_socket.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/datasources/network_adapters.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/widgets/discovery/range_sweep_bar.h"
#include "support/event_loop.h"
#include "support/figures.h"
#include "support/memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kInsideFlag = u"--inside-private-netns"_s;
const QString kResponderFlag = u"--responder"_s;
const QString kRange = u"10.230.0.0/16"_s;
constexpr int kDevices = 16;
constexpr quint32 kSubnet = 0x0AE60000U;   // 10.230.0.0
constexpr quint32 kDeviceStride = 0x1000U; // one device per /20
constexpr quint32 kDeviceHost = 77;
constexpr int kTickMs = 1;

bool sh(const QString& command) {
    return QProcess::execute(u"sh"_s, {u"-c"_s, command}) == 0;
}

// Answers as a device for each address that holds one, from that address.
int runResponder() {
    QUdpSocket socket;
    bindSharedUdpSocket(socket, QHostAddress(QHostAddress::AnyIPv4), kDiscoveryPort);
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = socket.receiveDatagram();
            const quint32 to = request.destinationAddress().toIPv4Address();
            if ((to & 0xFFFU) != kDeviceHost || !request.data().startsWith("Discovery:"))
                continue;
            const quint32 number = (to - kSubnet) / kDeviceStride + 1;
            const QByteArray reply =
                u"routed-%1\r\n02:5A:E0:50:00:%2\r\nHW 1\r\n3\r\nFW 2\r\n80"_s.arg(number)
                    .arg(number, 2, 16, QChar(u'0'))
                    .toUtf8();
            socket.writeDatagram(request.makeReply(reply));
        }
    });
    return QCoreApplication::exec();
}

struct Figures {
    int rate = 0;
    double sendSeconds = 0;
    qsizetype sent = 0;
    qsizetype refused = 0;
    int found = 0;
    qint64 longestStallMs = 0;
    long long rssBeforeKb = 0, rssAfterKb = 0, heapBefore = 0, heapAfter = 0;
};

Figures sweepOnce(int rate, const QString& storeFolder) {
    Figures figures;
    figures.rate = rate;
    figures.rssBeforeKb = bench::statusField("VmRSS:");
    figures.heapBefore = bench::heapInUse();
    {
        auto datasource = std::make_shared<DeviceUdpDatasourceImpl>(
            kDiscoveryPort, QHostAddress(QHostAddress::Broadcast), systemNetworkAdapters);
        auto repository = std::make_shared<DeviceRepositoryImpl>(datasource);
        DeviceController devices(std::make_shared<DiscoverDevices>(repository), repository);
        devices.onInit();
        RangeSweepController controller(
            repository, std::make_shared<SettingsPreferenceStore>(storeFolder + u"/preferences.ini"_s),
            systemTimeSource());
        controller.setRate(rate);
        RangeSweepBar bar(controller);
        bar.resize(900, 120);
        bar.show();

        // The window's thread as a ticker sees it: the longest gap between two ticks, less the tick.
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(kTickMs);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (sinceTick.isValid())
                figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.elapsed() - kTickMs);
            sinceTick.start();
        });
        ticker.start();

        QElapsedTimer clock;
        clock.start();
        qint64 sendingEndedMs = -1;
        QObject::connect(&controller, &RangeSweepController::progressChanged, [&] {
            if (sendingEndedMs < 0 && controller.total() > 0 && controller.done() >= controller.total())
                sendingEndedMs = clock.elapsed();
        });
        if (!controller.start(kRange).isEmpty())
            qFatal("the range was refused");
        bench::runUntil([&] { return !controller.isRunning(); }, 600'000);
        ticker.stop();
        figures.sendSeconds = double(sendingEndedMs) / 1000.0;
        const ScanReport report = repository->lastScanReport();
        figures.sent = report.sweep->sends.sent;
        figures.refused = report.sweep->sends.refused;
        figures.found = int(devices.devices().size());
        devices.onClose();
    }
    QCoreApplication::processEvents();
    figures.rssAfterKb = bench::statusField("VmRSS:");
    figures.heapAfter = bench::heapInUse();
    return figures;
}

int runInside(const QString& self, const QList<int>& rates) {
    // The subnet's namespace, held by a sleeping process, with the whole /16 local to it.
    QProcess holder;
    holder.start(u"unshare"_s, {u"-n"_s, u"sleep"_s, u"900"_s});
    holder.waitForStarted();
    const QString pid = QString::number(holder.processId());
    QThread::msleep(100);
    const QString inSubnet = u"nsenter --net=/proc/%1/ns/net "_s.arg(pid);
    const bool made = sh(u"ip link set lo up && ip link add zsw-prg type veth peer name zsw-dev && "
                         "ip link set zsw-dev netns %1 && ip addr add 10.231.0.1/24 dev zsw-prg && ip link "
                         "set zsw-prg up && "
                         "ip route add 10.230.0.0/16 via 10.231.0.2"_s.arg(pid)) &&
                      sh(inSubnet + u"sh -c 'ip link set lo up && ip addr add 10.231.0.2/24 dev zsw-dev && "
                                    "ip link set zsw-dev up && ip route add local 10.230.0.0/16 dev lo'"_s);
    if (!made) {
        std::printf("skipped: the namespaces could not be set up\n");
        holder.kill();
        holder.waitForFinished();
        return 0;
    }
    QProcess responder;
    responder.setProcessChannelMode(QProcess::ForwardedChannels);
    responder.start(u"nsenter"_s, {u"--net=/proc/%1/ns/net"_s.arg(pid), self, kResponderFlag});
    responder.waitForStarted();
    QThread::msleep(500); // its socket is bound

    QTemporaryDir store;
    std::printf("sweep of %s (65,534 addresses, %d devices) through the real transport, repository, "
                "controller and bar\n\n",
                qPrintable(kRange), kDevices);
    std::printf("%8s %10s %12s %10s %8s %8s %12s %14s %14s\n", "rate/s", "sent", "sending s", "held/s",
                "held %", "devices", "stall ms", "RSS kB b/a", "heap kB b/a");
    for (const int rate : rates) {
        const Figures f = sweepOnce(rate, store.path());
        const double held = f.sendSeconds > 0 ? double(f.sent + f.refused) / f.sendSeconds : 0;
        std::printf("%8d %10s %12.2f %10.0f %7.1f%% %8d %12lld %7lld/%-7lld %6lld/%-7lld\n", f.rate,
                    bench::grouped(f.sent).c_str(), f.sendSeconds, held, 100.0 * held / f.rate, f.found,
                    f.longestStallMs, f.rssBeforeKb, f.rssAfterKb, f.heapBefore / 1024, f.heapAfter / 1024);
        std::fflush(stdout);
    }
    responder.kill();
    responder.waitForFinished();
    holder.kill();
    holder.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QString self = QFile::decodeName(argv[0]);
    if (args.contains(kResponderFlag)) {
        QCoreApplication app(argc, argv);
        return runResponder();
    }
    QList<int> rates{1000, 10000};
    if (const qsizetype at = args.indexOf(u"--rates"_s); at >= 0 && at + 1 < args.size()) {
        rates.clear();
        for (const QString& rate : args.at(at + 1).split(u','))
            rates.append(rate.toInt());
    }
    if (!args.contains(kInsideFlag)) {
        if (QProcess::execute(u"unshare"_s, {u"-n"_s, u"true"_s}) != 0) {
            std::printf("skipped: making a network namespace needs root (unshare -n)\n");
            return 0;
        }
        QCoreApplication app(argc, argv);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(u"unshare"_s, QStringList{u"-n"_s, self, kInsideFlag} + args);
        child.waitForFinished(-1);
        return child.exitCode();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::warnIfUnoptimised();
    return runInside(self, rates);
}
