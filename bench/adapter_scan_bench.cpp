// What sending through every adapter costs a scan: for 1, 2 and 4 adapters, the datagrams one
// scan sends, and the time from the scan's start until the last device is listed, through the
// program's real transport, repository, use case and controller.
//
// The adapters are stand-ins: each is described as an ordinary adapter that can broadcast, but
// all of them are the loopback interface, and the target is 127.0.0.1, so every request reaches a
// stand-in device on this machine and nothing leaves it. Their address is given as 127.0.0.1/32,
// which has no subnet broadcast; with --netns the program runs again in a private network
// namespace that holds loopback alone, and there gives 127.0.0.1/8, so that each round also
// sends the subnet broadcast (127.255.255.255) as on a real network, inside that namespace only.
// The only look at the real adapters is a listing (no send) to time what a scan's start pays for
// it.

#include "core/shared_udp_socket.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/datasources/network_adapters.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "support/bench_replies.h"
#include "support/figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
constexpr int kDevicesPerAdapter = 10;
constexpr int kListings = 200;
const QString kNetnsFlag = u"--netns"_s;
const QString kInsideFlag = u"--inside-private-netns"_s;

int loopbackIndex() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return interface.index();
    }
    return 0;
}

// `prefixLength` 32 outside a private namespace: no subnet broadcast at all; 8 inside one.
QList<NetworkAdapterDescription> standInAdapters(int count, int prefixLength) {
    QList<NetworkAdapterDescription> adapters;
    for (int i = 0; i < count; ++i)
        adapters.append({loopbackIndex(),
                         u"Adaptador %1"_s.arg(i + 1),
                         true,
                         true,
                         true,
                         false,
                         {{kLoopback, prefixLength}}});
    return adapters;
}

// Stand-in devices on a thread of their own: every request is answered by all of them, as every
// device on a network answers every copy it hears.
class Responder {
public:
    explicit Responder(int devices)
        : _payloads(bench::distinctPayloads(devices)) {
        _thread.reset(QThread::create([this] { _serve(); }));
        _thread->start();
        while (_port.load() == 0)
            QThread::yieldCurrentThread();
    }
    ~Responder() {
        _stop = true;
        _thread->wait();
    }
    quint16 port() const { return _port.load(); }
    int requests() const { return _requests.load(); }

private:
    void _serve() {
        QUdpSocket socket;
        socket.bind(kLoopback, 0);
        _port = socket.localPort();
        while (!_stop) {
            if (!socket.waitForReadyRead(20))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = socket.receiveDatagram();
                ++_requests;
                for (const QByteArray& payload : _payloads)
                    socket.writeDatagram(payload, request.senderAddress(), quint16(request.senderPort()));
            }
        }
    }

    std::vector<QByteArray> _payloads;
    std::unique_ptr<QThread> _thread;
    std::atomic<quint16> _port{0};
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
};

struct ScanFigures {
    int requestsHeard = 0;
    int datagramsSent = 0;
    double firstDeviceMs = -1;
    double lastDeviceMs = -1;
    int listed = 0;
};

ScanFigures runScan(int adapterCount, int prefixLength) {
    const int devices = kDevicesPerAdapter * adapterCount;
    Responder responder(devices);
    auto transport = std::make_shared<DeviceUdpDatasourceImpl>(
        0, kLoopback, [adapterCount, prefixLength] { return standInAdapters(adapterCount, prefixLength); });
    auto repository = std::make_shared<DeviceRepositoryImpl>(transport, responder.port());
    auto controller =
        std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    controller->onInit();
    QCoro::waitFor(transport->initSocket());

    ScanFigures figures;
    QElapsedTimer clock;
    const auto watcher = repository->onDeviceDiscovered().listen([&](const Device&) {
        if (figures.firstDeviceMs < 0)
            figures.firstDeviceMs = double(clock.nsecsElapsed()) / 1e6;
        if (controller->devices().size() == devices && figures.lastDeviceMs < 0)
            figures.lastDeviceMs = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    QCoro::waitFor(controller->startDiscovery());
    figures.requestsHeard = responder.requests();
    figures.listed = int(controller->devices().size());
    // The transport's own count, from one more send with the same adapters.
    figures.datagramsSent =
        QCoro::waitFor(transport->sendBroadcast(DeviceRepositoryImpl::kDiscoveryRequest, responder.port()))
            .datagramsSent;
    return figures;
}

// What reading a datagram with the address it was sent to and the adapter it came by costs,
// beside reading its bytes and sender alone: a backlog of replies queued on a socket bound as
// the program binds its own, drained by each way in turn. Microseconds per datagram.
struct ReadCosts {
    double bytesOnly = 0;
    double withArrival = 0;
};

ReadCosts measureReads(int backlog, int runs) {
    QUdpSocket receiver;
    bindSharedUdpSocket(receiver, kLoopback, 0);
    QUdpSocket sender;
    sender.bind(kLoopback, 0);
    const std::vector<QByteArray> payloads = bench::distinctPayloads(backlog);
    const auto queue = [&] {
        for (const QByteArray& payload : payloads) {
            while (sender.writeDatagram(payload, kLoopback, receiver.localPort()) < 0)
                QThread::yieldCurrentThread();
        }
        // Loopback hands a datagram over within the send; give the last ones a moment anyway.
        QThread::msleep(20);
    };
    std::vector<double> bytesOnly, withArrival;
    QByteArray buffer(65536, Qt::Uninitialized);
    for (int run = 0; run < runs; ++run) {
        queue();
        QElapsedTimer clock;
        clock.start();
        int read = 0;
        QHostAddress from;
        quint16 port = 0;
        while (receiver.hasPendingDatagrams()) {
            const qint64 size = receiver.readDatagram(buffer.data(), buffer.size(), &from, &port);
            if (size < 0)
                break;
            const QByteArray copy(buffer.constData(), size);
            read += copy.isEmpty() ? 0 : 1;
        }
        bytesOnly.push_back(double(clock.nsecsElapsed()) / 1e3 / std::max(read, 1));

        queue();
        clock.restart();
        read = 0;
        while (receiver.hasPendingDatagrams()) {
            // As the transport reads: into room for the largest datagram, then copied to its size.
            const QNetworkDatagram datagram = receiver.receiveDatagram(buffer.size());
            if (!datagram.isValid())
                break;
            const QByteArray copy(datagram.data().constData(), datagram.data().size());
            read += datagram.interfaceIndex() > 0 && !datagram.destinationAddress().isNull() ? 1 : 0;
        }
        withArrival.push_back(double(clock.nsecsElapsed()) / 1e3 / std::max(read, 1));
    }
    return {bench::median(bytesOnly), bench::median(withArrival)};
}

} // namespace

// Whether this process is in a network namespace with loopback as its only adapter.
bool aloneWithLoopback() {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.cbegin(), interfaces.cend(), [](const QNetworkInterface& interface) {
        return interface.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
}

// Runs this program again inside `unshare -n` with loopback up; returns its exit code.
int runInPrivateNamespace(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList words{u"-n"_s,
                      u"sh"_s,
                      u"-c"_s,
                      u"ip link set lo up && exec \"$0\" \"$@\""_s,
                      QCoreApplication::applicationFilePath(),
                      kInsideFlag};
    for (const QString& argument : arguments.mid(1)) {
        if (argument != kNetnsFlag)
            words.append(argument);
    }
    child.start(u"unshare"_s, words);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("--netns: could not run in a private network namespace (unshare -n needs root)\n");
        return 1;
    }
    return 0;
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(kNetnsFlag))
        return runInPrivateNamespace(arguments);
    int prefixLength = 32;
    if (arguments.removeAll(kInsideFlag) > 0) {
        if (!aloneWithLoopback()) {
            std::printf("not alone with loopback in this network namespace: refusing to broadcast\n");
            return 1;
        }
        prefixLength = 8;
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    bench::warnIfUnoptimised();
    std::printf("Stand-in adapters at 127.0.0.1/%d: %s\n", prefixLength,
                prefixLength == 8
                    ? "each round also sends the subnet broadcast 127.255.255.255 (private namespace)"
                    : "no subnet broadcast (run with --netns as root to count it too)");

    std::printf(
        "Scans through stand-in adapters (all of them loopback), %d devices per adapter, %d runs each "
        "(a scan lasts about 3.3 s)\n\n",
        kDevicesPerAdapter, runs);
    std::printf("%8s %14s %14s %8s %16s %16s\n", "adapters", "sent per scan", "heard by devs", "listed",
                "first device ms", "last device ms");
    for (const int adapters : {1, 2, 4}) {
        std::vector<double> first, last;
        ScanFigures figures;
        for (int run = 0; run < runs; ++run) {
            figures = runScan(adapters, prefixLength);
            first.push_back(figures.firstDeviceMs);
            last.push_back(figures.lastDeviceMs);
        }
        std::printf("%8d %14d %14d %8d %16.2f %16.2f\n", adapters, figures.datagramsSent,
                    figures.requestsHeard, figures.listed, bench::median(first), bench::median(last));
    }

    const int backlog = 5000;
    const ReadCosts reads = measureReads(backlog, 5);
    std::printf("\nReading a backlog of %d replies (median of 5): bytes and sender %.2f us per datagram, "
                "with our address and the adapter %.2f us per datagram\n",
                backlog, reads.bytesOnly, reads.withArrival);

    // What a scan's start pays to find the adapters, on this machine's real ones (listed only).
    std::vector<double> listing;
    qsizetype listed = 0, selected = 0;
    for (int i = 0; i < kListings; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QList<NetworkAdapterDescription> adapters = systemNetworkAdapters();
        const QList<NetworkAdapter> chosen = selectBroadcastAdapters(adapters);
        listing.push_back(double(clock.nsecsElapsed()) / 1e3);
        listed = adapters.size();
        selected = chosen.size();
    }
    std::printf("\nListing this machine's adapters and choosing among them: median %.1f us over %d listings "
                "(%lld adapters, %lld chosen)\n",
                bench::median(listing), kListings, static_cast<long long>(listed),
                static_cast<long long>(selected));
    return 0;
}
