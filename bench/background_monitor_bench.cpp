// What the background watch costs with 1,000 saved devices: the window as it is when closed to
// the tray (hidden, "Encontrar Dispositivos" the last tab shown, "Meus Dispositivos" built once
// before), "Monitorar em segundo plano" on, and passes started by the scheduler's ticker.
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

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "core/tcp_probe.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "support/arguments.h"
#include "support/event_loop.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/listeners.h"
#include "support/memory.h"
#include "support/page.h"
#include "support/saved_devices.h"
#include "tests/support/fake_device_repository.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/recording_tray.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kListeners = 16;
constexpr int kFlipBlock = 50;
// The device's own "port" in the saved list stands for the device; the probe maps it to a real
// listener or to the refusing port.
constexpr int kFirstDevicePort = 20'000;
// Longer than any pass may take; a wait that reaches it goes on with what there is.
constexpr qint64 kWaitLimitMs = 60'000;

} // namespace

int main(int argc, char* argv[]) {
    bench::PageApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int devices = std::clamp(bench::intArgument(args, u"--devices"_s, 1000), 100, 20'000);
    const int passes = std::clamp(bench::intArgument(args, u"--passes"_s, 20), 4, 1000);

    const bench::Listeners listeners(kListeners);
    const bench::RefusingPort refused;
    if (listeners.ports().empty() || refused.port() == 0) {
        std::fprintf(stderr, "could not listen on 127.0.0.1\n");
        return 1;
    }
    const std::vector<quint16>& ports = listeners.ports();
    std::vector<bool> up(std::size_t(devices), true);
    const ConnectionProbe probe = [&](QString host, quint16 port, std::chrono::milliseconds timeout) {
        const int index = int(port) - kFirstDevicePort;
        const bool isUp = index >= 0 && index < devices && up[std::size_t(index)];
        const quint16 target = isUp ? ports[std::size_t(index) % ports.size()] : refused.port();
        return canConnect(std::move(host), target, timeout);
    };

    QTemporaryDir folder;
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    bench::storeSavedList(*store, bench::savedListJson(devices, [](int i) {
        return bench::SavedEntry{.id = QString::number(i),
                                 .mac = QString(),
                                 .ip = u"127.0.0.1"_s,
                                 .port = QString::number(kFirstDevicePort + i),
                                 .groupId = u"g"_s + QString::number(i % 10)};
    }));

    ServiceRegistry registry;
    auto repository = std::make_shared<FakeDeviceRepository>();
    bench::registerDiscovery(registry, repository);
    // The passes' ticker, moved by the benchmark a period at a time.
    auto ownedTicker = std::make_unique<ManualTicker>();
    ManualTicker* ticker = ownedTicker.get();
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(
            store, std::make_shared<bench::NoFileDialogs>(), probe, systemTimeSource(), nullptr,
            ReachabilityScheduler::Settings{.ticker = std::move(ownedTicker)});
    });
    auto tray = std::make_shared<RecordingTray>();
    auto monitor = std::make_shared<BackgroundMonitor>(
        store, [&] { return registry.find<MyEquipmentsController>(); }, tray);
    registry.put(monitor);
    MainScreen page(registry, bench::quietPageServices());
    page.resize(1000, 700);
    page.show();

    // The user opened the list once, turned the watch on, went back and closed the window.
    page.activeTab().set(MainScreen::kMyDevicesTab);
    auto saved = registry.find<MyEquipmentsController>();
    bench::runUntil([&] { return saved->equipments().size() == devices; }, kWaitLimitMs);
    bench::runUntil([&] { return page.findChild<MyEquipmentsView*>(u"myEquipmentsView"_s) != nullptr; },
                    kWaitLimitMs);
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
    bench::StallWatch watch;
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
        const qint64 cpuStart = bench::threadCpuNs();
        timer.start();
        ticker->advanceMs(ticker->periodMs());
        bench::runUntil([&] { return passesDone > before; }, kWaitLimitMs);
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = double(bench::threadCpuNs() - cpuStart) / 1e6;
        const double stallMs = watch.stop();
        worstStall = std::max(worstStall, stallMs);
        worstWeigh = std::max(worstWeigh, double(weighNs) / 1e6);
        passMs.push_back(ms);
        int down = 0;
        for (const auto& equipment : saved->equipments().items())
            down += equipment.isOnline() ? 0 : 1;
        const qsizetype lastLength = tray->messages.isEmpty() ? 0 : tray->messages.last().message.size();
        std::printf("  %4d %7.1f %8.1f %10.2f %10.3f %6d %9lld (%5lld) %13lld\n", pass, ms, cpuMs, stallMs,
                    double(weighNs) / 1e6, down, static_cast<long long>(tray->messages.size()),
                    static_cast<long long>(lastLength), bench::heapInUse());
    }
    std::printf("\n  median pass %.1f ms; longest stall over all passes %.2f ms; longest weighing %.3f ms\n",
                bench::median(passMs), worstStall, worstWeigh);
    std::printf("  notifications %lld over %d passes; peak resident %lld kB\n",
                static_cast<long long>(tray->messages.size()), passes, bench::statusField("VmHWM:"));
    return 0;
}
