// What the background watch costs with 1,000 saved devices: the window as it is when closed to
// the tray (hidden, "Encontrar Dispositivos" the last tab shown, "Meus Dispositivos" built once
// before), "Monitorar em segundo plano" on, and passes started by the watch's own ticker.
//
// The connection tests are real, to 127.0.0.1 only: a device that is up reaches one of a few
// listeners (on a thread of their own, accepting and closing), a device that is down a port that
// refuses at once, so every result of a pass comes back within a few milliseconds of the others:
// the hardest case for the event loop. From the third pass on, every other pass 50 more devices
// go down, so the watch has something to weigh and to tell about.
//
// Per pass: its time, the longest stretch the event loop went without running a 1 ms timer (how
// long the window, or the tray menu, would not answer), the time the watch took to weigh the
// results of the pass (the two-failure rule, the icon, the notification), the notification's
// length, and the heap in use after it.
//
//   background_monitor_bench [--passes N] [--devices N]

#include "core/browser.h"
#include "core/file_dialogs.h"
#include "core/image_loader.h"
#include "core/preference_store.h"
#include "core/service_registry.h"
#include "core/tcp_probe.h"
#include "core/ticker.h"
#include "domain/repositories/device_repository.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <ctime>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int kListeners = 16;
constexpr int kFlipBlock = 50;
// The device's own "port" in the saved list stands for the device; the probe maps it to a real
// listener or to the refusing port.
constexpr int kFirstDevicePort = 20'000;

class NoFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString, FileTypeFilter) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter) override { co_return std::nullopt; }
};

class NoBrowser final : public Browser {
public:
    QCoro::Task<bool> canOpen(QUrl) override { co_return false; }
    QCoro::Task<bool> open(QUrl) override { co_return false; }
};

class NoPictures final : public ImageLoader {
public:
    QCoro::Task<std::optional<QImage>> load(QUrl) override { co_return std::nullopt; }
};

class StandInRepository final : public DeviceRepository {
public:
    Stream<Device> onDeviceDiscovered() const override { return devices.stream(); }
    QCoro::Task<DiscoveryBroadcast> sendDiscoveryBroadcast() override { co_return {}; }
    StreamController<Device> devices;
};

// A tray that draws nothing and keeps the length of what it was told.
class CountingTray final : public SystemTray {
public:
    bool isAvailable() const override { return true; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
    void setStatus(Status s, const QString&) override { status = s; }
    void showMessage(const QString&, const QString& message, bool) override {
        ++messages;
        lastLength = message.size();
    }
    bool shown = false;
    Status status = Status::AllOnline;
    int messages = 0;
    qsizetype lastLength = 0;
};

// The watch's ticker, moved by the benchmark.
class HandTicker final : public Ticker {
public:
    void start(std::chrono::milliseconds, std::function<void()> onTick) override { tick = std::move(onTick); }
    void stop() override { tick = nullptr; }
    bool isActive() const override { return static_cast<bool>(tick); }
    std::function<void()> tick;
};

QString savedJson(int count) {
    QStringList objects;
    for (int i = 0; i < count; ++i)
        objects.append(u"{\"id\":\"%1\",\"customName\":\"Dispositivo %1\",\"mac\":\"\",\"ip\":\"127.0.0.1\","
                       "\"porta\":\"%2\",\"groupId\":\"g%3\",\"createdAt\":\"2025-03-07T14:05:09.120\","
                       "\"updatedAt\":\"2025-03-07T14:05:09.120\"}"_s.arg(i)
                           .arg(kFirstDevicePort + i)
                           .arg(i % 10));
    return u'[' + objects.join(u',') + u']';
}

qint64 threadCpuNs() {
#if defined(Q_OS_UNIX)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    return -1;
#endif
}

long long heapInUse() {
#if defined(__GLIBC__)
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

long long residentKb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Accepts and closes every connection, on a thread of its own.
class Listeners : public QObject {
public:
    explicit Listeners(int count) {
        thread.start();
        QMetaObject::invokeMethod(
            &thread.worker,
            [this, count] {
                for (int i = 0; i < count; ++i) {
                    auto* server = new QTcpServer(&thread.worker);
                    server->listen(QHostAddress::LocalHost, 0);
                    server->setMaxPendingConnections(4096);
                    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
                        while (QTcpSocket* socket = server->nextPendingConnection()) {
                            socket->abort();
                            socket->deleteLater();
                        }
                    });
                    ports.push_back(server->serverPort());
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~Listeners() override {
        QMetaObject::invokeMethod(
            &thread.worker, [this] { qDeleteAll(thread.worker.children()); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    std::vector<quint16> ports;

private:
    struct WorkerThread : QThread {
        QObject worker;
        WorkerThread() { worker.moveToThread(this); }
    } thread;
};

quint16 refusingPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

struct StallWatch {
    QTimer timer;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestNs = 0;
    StallWatch() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void tick() {
        const qint64 now = clock.nsecsElapsed();
        longestNs = std::max(longestNs, now - lastNs);
        lastNs = now;
    }
    void start() {
        clock.start();
        lastNs = 0;
        longestNs = 0;
        timer.start();
    }
    void stop() {
        tick();
        timer.stop();
    }
    double ms() const { return double(longestNs) / 1e6; }
};

void waitUntil(const std::function<bool()>& condition, int limitMs = 60'000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int argument(const QStringList& args, const QString& name, int fallback) {
    const auto at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initZiraResources();
#if !defined(NDEBUG)
    std::printf("warning: not an optimised build; the figures are not the program's\n");
#endif
    const QStringList args = app.arguments();
    const int devices = std::clamp(argument(args, u"--devices"_s, 1000), 100, 20'000);
    const int passes = std::clamp(argument(args, u"--passes"_s, 20), 4, 1000);

    Listeners listeners(kListeners);
    const quint16 refused = refusingPort();
    std::vector<bool> up(std::size_t(devices), true);
    const ConnectionProbe probe = [&](QString host, quint16 port, std::chrono::milliseconds timeout) {
        const int index = int(port) - kFirstDevicePort;
        const bool isUp = index >= 0 && index < devices && up[std::size_t(index)];
        const quint16 target = isUp ? listeners.ports[std::size_t(index) % listeners.ports.size()] : refused;
        return canConnect(std::move(host), target, timeout);
    };

    QTemporaryDir folder;
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    QStringList groups;
    for (int g = 0; g < 10; ++g)
        groups.append(u"{\"id\":\"g%1\",\"name\":\"Grupo %1\"}"_s.arg(g));
    store->setValue(u"saved_groups_v1"_s, u'[' + groups.join(u',') + u']');
    store->setValue(u"saved_equipments_v1"_s, savedJson(devices));

    ServiceRegistry registry;
    auto repository = std::make_shared<StandInRepository>();
    registry.lazyPut<DeviceController>([&] {
        return std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    });
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<NoFileDialogs>(), probe);
    });
    auto tray = std::make_shared<CountingTray>();
    auto ownedTicker = std::make_unique<HandTicker>();
    HandTicker* ticker = ownedTicker.get();
    auto monitor = std::make_shared<BackgroundMonitor>(
        store, [&] { return registry.find<MyEquipmentsController>(); }, tray, std::move(ownedTicker));
    registry.put(monitor);
    MainScreen page(registry,
                    PageServices{std::make_shared<NoBrowser>(), std::make_shared<NoPictures>(), nullptr});
    page.resize(1000, 700);
    page.show();

    // The user opened the list once, turned the watch on, went back and closed the window.
    page.activeTab().set(MainScreen::kMyDevicesTab);
    auto saved = registry.find<MyEquipmentsController>();
    waitUntil([&] { return saved->equipments().size() == devices; });
    waitUntil([&] { return page.findChild<MyEquipmentsView*>(u"myEquipmentsView"_s) != nullptr; });
    monitor->setEnabled(true);
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    page.activeTab().set(MainScreen::kDiscoveryTab);
    page.hide();

    // The time the watch spends on the results of a pass: between a callback connected before
    // its own and one connected after it.
    qint64 weighStartNs = 0;
    qint64 weighNs = 0;
    QElapsedTimer weighClock;
    weighClock.start();
    monitor->setEnabled(false);
    Subscription weighFirst =
        saved->passFinished().connect([&] { weighStartNs = weighClock.nsecsElapsed(); });
    monitor->setEnabled(true);
    Subscription weighLast =
        saved->passFinished().connect([&] { weighNs = weighClock.nsecsElapsed() - weighStartNs; });
    int passesDone = 0;
    Subscription counted = saved->passFinished().connect([&] { ++passesDone; });

    std::printf("Background passes over %d saved devices, window hidden, watch on\n", devices);
    std::printf("  pass      ms   CPU ms   stall ms   weigh ms   down   notices (chars)   heap in use\n");
    StallWatch watch;
    double worstStall = 0;
    double worstWeigh = 0;
    std::vector<double> passMs;
    for (int pass = 1; pass <= passes; ++pass) {
        // Every other pass the next block of devices goes down.
        if (pass > 2 && pass % 2 == 1) {
            const int block = ((pass - 3) / 2) % (devices / kFlipBlock);
            for (int i = block * kFlipBlock; i < (block + 1) * kFlipBlock; ++i)
                up[std::size_t(i)] = !up[std::size_t(i)];
        }
        const int before = passesDone;
        QElapsedTimer timer;
        watch.start();
        const qint64 cpuStart = threadCpuNs();
        timer.start();
        ticker->tick();
        waitUntil([&] { return passesDone > before; });
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = double(threadCpuNs() - cpuStart) / 1e6;
        watch.stop();
        worstStall = std::max(worstStall, watch.ms());
        worstWeigh = std::max(worstWeigh, double(weighNs) / 1e6);
        passMs.push_back(ms);
        int down = 0;
        for (const auto& equipment : saved->equipments().items())
            down += equipment.isOnline() ? 0 : 1;
        std::printf("  %4d %7.1f %8.1f %10.2f %10.3f %6d %9d (%5lld) %13lld\n", pass, ms, cpuMs, watch.ms(),
                    double(weighNs) / 1e6, down, tray->messages, static_cast<long long>(tray->lastLength),
                    heapInUse());
    }
    std::sort(passMs.begin(), passMs.end());
    std::printf("\n  median pass %.1f ms; longest stall over all passes %.2f ms; longest weighing %.3f ms\n",
                passMs[passMs.size() / 2], worstStall, worstWeigh);
    std::printf("  notifications %d over %d passes; peak resident %lld kB\n", tray->messages, passes,
                residentKb());
    return 0;
}
