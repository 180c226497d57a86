// A flood into the discovery port from another host: the program's receiving side (transport,
// repository, controller and the discovery page, offscreen) in a private network namespace of
// its own, and a sender in a second namespace behind a veth pair, sending datagrams to port
// 30303 at a fixed rate. It prints the longest the event loop stood still while the flood came
// in, and the memory before, at its peak and after.
//
//   sudo ./build/bench/flood_bench [--rate N] [--seconds S] [--payload one-line|devices|replies]
//                                  [--diagnosis]
//
// "devices" sends two-line replies and "replies" six-line ones as devices send them, each with
// a MAC address of its own, so that every datagram is a new device. With --diagnosis
// "Diagnóstico da busca" is open throughout and a scan starts with the flood; it prints how
// often the view redrew and what the scan's report counted.
//
// Nothing leaves the two namespaces: both are made here and vanish with the processes. Without
// root (unshare -n) it says so and stops.

#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/common/snackbar_host.h"
#include "support/bench_replies.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/kernel_counters.h"
#include "support/memory.h"
#include "support/page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using bench::grouped;

namespace {

const char* const kReceiverEnd = "zflood-rcv";
const char* const kSenderEnd = "zflood-snd";
const char* const kReceiverAddress = "10.88.0.1";
const char* const kSenderAddress = "10.88.0.2";

struct Options {
    int rate = 100000;
    int seconds = 10;
    QString payload = u"one-line"_s;
    bool diagnosis = false;
};

Options parse(const QStringList& args) {
    Options options;
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rate"_s)
            options.rate = args[i + 1].toInt();
        else if (args[i] == u"--seconds"_s)
            options.seconds = args[i + 1].toInt();
        else if (args[i] == u"--payload"_s)
            options.payload = args[i + 1];
    }
    options.diagnosis = args.contains(u"--diagnosis"_s);
    return options;
}

bool sh(const QString& command) {
    const int status = QProcess::execute(u"sh"_s, {u"-c"_s, command});
    if (status != 0)
        std::fprintf(stderr, "failed (%d): %s\n", status, qPrintable(command));
    return status == 0;
}

// The sending side: waits for its end of the pair, then sends at the rate, paced per
// millisecond, and prints how many it sent.
int runSender(const Options& options) {
    for (int i = 0; i < 500 && !QFile::exists(u"/sys/class/net/"_s + QString::fromLatin1(kSenderEnd)); ++i)
        usleep(10000);
    if (!sh(u"ip link set lo up && ip addr add %1/24 dev %2 && ip link set %2 up"_s.arg(
            QString::fromLatin1(kSenderAddress), QString::fromLatin1(kSenderEnd))))
        return 1;
    usleep(1500000); // the receiver settles and measures its idle state first
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kDiscoveryPort);
    ::inet_pton(AF_INET, kReceiverAddress, &target.sin_addr);
    const bool devices = options.payload == u"devices"_s;
    const bool replies = options.payload == u"replies"_s;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    long long sent = 0;
    const long long total = static_cast<long long>(options.rate) * options.seconds;
    char buffer[128];
    while (sent < total) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
        const long long due = std::min(total, static_cast<long long>(elapsed * options.rate) + 1);
        for (; sent < due; ++sent) {
            int length = 0;
            if (devices)
                length = std::snprintf(buffer, sizeof buffer, "flood-%lld\n%s", sent,
                                       qPrintable(bench::macFor(int(sent % (1 << 24)))));
            else if (replies)
                length = std::snprintf(
                    buffer, sizeof buffer, "flood-%lld\r\n%s\r\nHW 2.1\r\n%lld\r\nFW 3.4.1\r\n80", sent,
                    qPrintable(bench::macFor(int(sent % (1 << 24)))), sent % bench::kModelIdCount + 1);
            else
                length = std::snprintf(buffer, sizeof buffer, "flood %lld", sent);
            ::sendto(fd, buffer, std::size_t(length), 0, reinterpret_cast<const sockaddr*>(&target),
                     sizeof target);
        }
        usleep(200);
    }
    std::printf("%lld\n", sent);
    return 0;
}

class MemoryPreferenceStore final : public PreferenceStore {
public:
    std::optional<QVariant> value(const QString&) const override { return std::nullopt; }
    void setValue(const QString&, const QVariant&) override {}
    void remove(const QStringList&) override {}
    QStringList keys() const override { return {}; }
};

// The receiving side, in its own namespace: the program's chain and page, the pair's other end
// moved into the sender's namespace, and a 1 ms timer that measures the loop.
int runReceiver(const Options& options, const QString& self) {
    if (!sh(u"ip link set lo up"_s))
        return 1;
    initZiraResources();
    auto transport = std::make_shared<DeviceUdpDatasourceImpl>();
    auto repository = std::make_shared<DeviceRepositoryImpl>(transport);
    ServiceRegistry registry;
    bench::registerDiscovery(registry, repository);
    registry.put(std::make_shared<ThemeController>(std::make_shared<MemoryPreferenceStore>()));
    // Device replies are matched against the saved devices, as in the program: none are saved
    // here, and no saved device is ever tested.
    registry.lazyPut<MyEquipmentsController>([] {
        return std::make_shared<MyEquipmentsController>(std::make_shared<MemoryPreferenceStore>(),
                                                        std::make_shared<bench::NoFileDialogs>(),
                                                        bench::noDeviceAnswers);
    });
    int banners = 0;
    QString lastBanner;
    MainScreen page(registry, bench::quietPageServices());
    QObject::connect(page.findChild<SnackbarHost*>(u"snackbarHost"_s), &SnackbarHost::enqueued,
                     [&](const SnackbarNotice& notice) {
                         ++banners;
                         lastBanner = notice.title + u" / "_s + notice.message;
                     });
    page.resize(1000, 600);
    page.show();
    auto controller = registry.find<DeviceController>();
    long long delivered = 0;
    const Subscription counting = transport->datagramStream().listen([&](const Datagram&) { ++delivered; });
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();

    // The diagnosis, open over the page as the user opens it, its redraws counted; the scan
    // starts with the flood, so that its first seconds fall within the scan's time.
    std::optional<QCoro::Task<>> scan;
    int diagnosisRedraws = 0;
    if (options.diagnosis) {
        page.findChild<QToolButton*>(u"scanDiagnosisButton"_s)->click();
        auto* text = page.findChild<QTextEdit*>(u"scanDiagnosisText"_s);
        if (!text) {
            std::printf("cannot open the diagnosis\n");
            return 1;
        }
        QObject::connect(text, &QTextEdit::textChanged, [&diagnosisRedraws] { ++diagnosisRedraws; });
    }

    QProcess sender;
    sender.start(u"unshare"_s,
                 {u"-n"_s, self, u"--sender"_s, u"--rate"_s, QString::number(options.rate), u"--seconds"_s,
                  QString::number(options.seconds), u"--payload"_s, options.payload});
    if (!sender.waitForStarted()) {
        std::printf("cannot start the sender\n");
        return 1;
    }
    if (!sh(u"ip link add %1 type veth peer name %2 && ip link set %2 netns %3 && ip addr add %4/24 dev %1 "
            u"&& "
            "ip link set %1 up"_s.arg(QString::fromLatin1(kReceiverEnd), QString::fromLatin1(kSenderEnd))
                .arg(sender.processId())
                .arg(QString::fromLatin1(kReceiverAddress))))
        return 1;

    // Phases by what the transport sees: idle until the first datagram, flood while they come,
    // then three seconds of quiet.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 floodStart = -1;
    qint64 floodEnd = -1;
    qint64 longestIdle = 0;
    qint64 longestFlood = 0;
    qint64 longestAfter = 0;
    long long ticks = 0;
    const long long rssStart = bench::statusField("VmRSS:");
    long long rssPeak = rssStart;
    long long lastDelivered = 0;
    qint64 lastArrival = 0;
    const long long dropsBefore = bench::kernelCounter("/proc/net/snmp", "Udp:", "RcvbufErrors");
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 gap = now - last;
        last = now;
        ++ticks;
        if (delivered != lastDelivered) {
            lastDelivered = delivered;
            lastArrival = now;
            if (floodStart < 0) {
                floodStart = now;
                if (options.diagnosis)
                    scan.emplace(controller->startDiscovery());
            }
        }
        if (floodStart < 0)
            longestIdle = std::max(longestIdle, gap);
        else if (floodEnd < 0)
            longestFlood = std::max(longestFlood, gap);
        else
            longestAfter = std::max(longestAfter, gap);
        if (ticks % 20 == 0)
            rssPeak = std::max(rssPeak, bench::statusField("VmRSS:"));
    });
    ticker.start(1);
    QByteArray sentText;
    bool senderDone = false;
    QObject::connect(&sender, &QProcess::finished, [&] {
        senderDone = true;
        sentText = sender.readAllStandardOutput().trimmed();
    });
    while (!senderDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    floodEnd = std::max(clock.nsecsElapsed(), lastArrival);
    const int redrawsInFlood = diagnosisRedraws;
    const qint64 quietUntil = clock.nsecsElapsed() + 3000000000LL;
    while (clock.nsecsElapsed() < quietUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    const long long rssFinal = bench::statusField("VmRSS:");

    const double floodSeconds = floodStart >= 0 ? double(lastArrival - floodStart) / 1e9 : 0;
    std::printf(
        "flood: %s datagrams/s for %d s, payload %s; receiver in its own namespace, sender in another\n",
        grouped(options.rate).c_str(), options.seconds, qPrintable(options.payload));
    std::printf(
        "sent %s; handed to the listeners %s (%.0f/s over %.1f s); dropped by the kernel (RcvbufErrors) %s\n",
        sentText.constData(), grouped(delivered).c_str(), floodSeconds > 0 ? delivered / floodSeconds : 0.0,
        floodSeconds,
        grouped(bench::kernelCounter("/proc/net/snmp", "Udp:", "RcvbufErrors") - dropsBefore).c_str());
    std::printf("found devices listed %s; banners %d%s%s\n", grouped(controller->devices().size()).c_str(),
                banners, banners ? ": " : "", qPrintable(lastBanner));
    std::printf("longest event-loop stall: before %.1f ms, during the flood %.1f ms, after %.1f ms (%s ticks "
                "of 1 ms)\n",
                double(longestIdle) / 1e6, double(longestFlood) / 1e6, double(longestAfter) / 1e6,
                grouped(ticks).c_str());
    std::printf("memory VmRSS: start %s kB, peak %s kB (+%.1f %%), 3 s after %s kB (%+.1f %% of the start)\n",
                grouped(rssStart).c_str(), grouped(rssPeak).c_str(),
                100.0 * double(rssPeak - rssStart) / double(rssStart), grouped(rssFinal).c_str(),
                100.0 * double(rssFinal - rssStart) / double(rssStart));
    if (options.diagnosis) {
        const double floodWall = double(floodEnd - std::max<qint64>(floodStart, 0)) / 1e9;
        std::printf(
            "diagnosis open throughout: %d redraws while the flood came (%.1f/s over %.1f s), %d in the "
            "3 s after\n",
            redrawsInFlood, floodWall > 0 ? redrawsInFlood / floodWall : 0.0, floodWall,
            diagnosisRedraws - redrawsInFlood);
        const ScanReport report = controller->lastScanReport();
        qint64 replies = 0;
        qint64 devicesTold = 0;
        for (const AdapterScanReport& adapter : report.adapters) {
            replies += adapter.replies;
            devicesTold += adapter.devices;
        }
        replies += report.elsewhere.replies;
        devicesTold += report.elsewhere.devices;
        std::printf("scan report: %s replies from %s devices told apart during the scan, %s late replies\n",
                    grouped(replies).c_str(), grouped(devicesTold).c_str(),
                    grouped(report.lateReplies).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const Options options = parse(args);
    if (args.contains(u"--sender"_s)) {
        QCoreApplication app(argc, argv);
        return runSender(options);
    }
    const QString self = QFile::decodeName(argv[0]);
    if (!args.contains(u"--inside"_s)) {
        // Start again inside a network namespace of our own; nothing of the flood touches the
        // machine's own network.
        if (QProcess::execute(u"unshare"_s, {u"-n"_s, u"true"_s}) != 0) {
            std::printf("skipped: making a network namespace needs root (unshare -n)\n");
            return 0;
        }
        QStringList inner{u"-n"_s, self, u"--inside"_s};
        inner.append(args);
        QCoreApplication app(argc, argv);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(u"unshare"_s, inner);
        child.waitForFinished(-1);
        return child.exitCode();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::warnIfUnoptimised();
    return runReceiver(options, self);
}
