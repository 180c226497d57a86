// What following saved devices costs, with 1,000 of them.
//
// Matching: a scan of 1,000 found devices against 1,000 saved ones, by MAC address, as the scan
// table and the address offers do it: building the index of the saved list, matching every found
// device (what painting every row asks), and reviewing the offers for the whole scan. Half the
// found devices are saved where they are, a quarter were saved at another address, a quarter are
// unknown; their MACs are written in another case and with other separators than the saved ones.
//
// Reachability: the whole window as the program builds it, with "Meus Dispositivos" on screen,
// and passes of the real connection test against 127.0.0.1: half the devices reach listeners (on
// a thread of their own, accepting and closing), half a port that refuses at once, so every result
// of a pass comes back within a few milliseconds of the others. Every result is recorded in the
// device's history and redrawn. Per pass: its time, the longest stretch the event loop went
// without running a 1 ms timer (how long the window would not answer), the heap in use and the
// resident size after it, and how many history samples are held.
//
//   saved_devices_bench [--passes N] [--devices N]

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/saved_device_matcher.h"
#include "presentation/pages/discovery_tab.h"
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

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMatchRuns = 21;
constexpr int kListeners = 16;

QString macOf(int index, bool foundStyle) {
    const QString hex = u"02AB%1"_s.arg(index, 8, 16, QLatin1Char('0')).toUpper();
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs.append(hex.mid(i, 2));
    return foundStyle ? pairs.join(u'-').toLower() : pairs.join(u':');
}

} // namespace

int main(int argc, char* argv[]) {
    bench::PageApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int devices = std::max(10, bench::intArgument(args, u"--devices"_s, 1000));
    const int passes = std::max(11, bench::intArgument(args, u"--passes"_s, 30));

    const bench::Listeners listeners(kListeners);
    const bench::RefusingPort refused;
    if (listeners.ports().empty() || refused.port() == 0) {
        std::fprintf(stderr, "could not listen on 127.0.0.1\n");
        return 1;
    }
    // Every other device refuses: half of the list through each port kind.
    std::vector<quint16> interleaved;
    for (const quint16 port : listeners.ports()) {
        interleaved.push_back(port);
        interleaved.push_back(refused.port());
    }

    QTemporaryDir folder;
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    bench::storeSavedList(*store, bench::savedListJson(devices, [&](int i) {
        return bench::SavedEntry{.id = QString::number(i),
                                 .mac = macOf(i, false),
                                 .ip = u"127.0.0.1"_s,
                                 .port = QString::number(interleaved[std::size_t(i) % interleaved.size()]),
                                 .groupId = u"g"_s + QString::number(i % 10)};
    }));

    ServiceRegistry registry;
    auto repository = std::make_shared<FakeDeviceRepository>();
    bench::registerDiscovery(registry, repository);
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<bench::NoFileDialogs>());
    });
    MainScreen page(registry, bench::quietPageServices());
    page.resize(1000, 700);
    page.show();

    // ---- matching ----
    auto found = registry.find<DeviceController>();
    for (int i = 0; i < devices; ++i) {
        const int kind = i % 4; // 0, 1: saved where it is; 2: saved elsewhere; 3: unknown
        const int savedIndex = kind == 3 ? devices + i : i;
        const QString port = QString::number(interleaved[std::size_t(i) % interleaved.size()]);
        repository->devices.add(Device(DeviceFields{.host = u"d%1"_s.arg(i),
                                                    .mac = macOf(savedIndex, true),
                                                    .ip = kind == 2 ? u"127.0.0.2"_s : u"127.0.0.1"_s,
                                                    .modelo = u"2"_s,
                                                    .porta = port}));
    }
    bench::runUntil([&] { return found->devices().size() == devices; });
    // The first found device is what makes the page read the saved list.
    auto saved = registry.find<MyEquipmentsController>();
    bench::runUntil(
        [&] { return page.discoveryTab().savedDeviceMatcher() && saved->equipments().size() == devices; });
    bench::runUntil([&] { return saved->addressOffers().size() == devices / 4; }, 5'000);
    SavedDeviceMatcher& matcher = *page.discoveryTab().savedDeviceMatcher();

    std::vector<double> indexMs, matchMs, offersMs, scanMs, scanCpuMs;
    int savedRows = 0;
    int movedRows = 0;
    for (int run = 0; run < kMatchRuns; ++run) {
        QElapsedTimer timer;
        saved->equipments().refresh(); // as after a load or an import: the index is built again
        const qint64 cpuStart = bench::threadCpuNs();
        timer.start();
        matcher.match(found->devices().at(0));
        indexMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        savedRows = movedRows = 0;
        for (const Device& device : found->devices().items()) {
            const auto match = matcher.match(device);
            savedRows += match.isSaved() ? 1 : 0;
            movedRows += match.hasMoved() ? 1 : 0;
        }
        matchMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        matcher.reviewOffers();
        offersMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        scanMs.push_back(indexMs.back() + matchMs.back() + offersMs.back());
        scanCpuMs.push_back(double(bench::threadCpuNs() - cpuStart) / 1e6);
        QCoreApplication::processEvents();
    }
    std::printf("Matching %d found devices against %d saved ones (median of %d runs)\n", devices, devices,
                kMatchRuns);
    std::printf("  index of the saved list      %8.3f ms\n", bench::median(indexMs));
    std::printf("  match every found device     %8.3f ms   (%d saved, %d of them moved)\n",
                bench::median(matchMs), savedRows, movedRows);
    std::printf("  offers for the whole scan    %8.3f ms   (%lld offers)\n", bench::median(offersMs),
                static_cast<long long>(saved->addressOffers().size()));
    std::printf(
        "  per scan, all three          %8.3f ms   (best run %.3f ms, worst %.3f ms; CPU time %.3f ms)\n\n",
        bench::median(scanMs), *std::min_element(scanMs.begin(), scanMs.end()),
        *std::max_element(scanMs.begin(), scanMs.end()), bench::median(scanCpuMs));

    // ---- reachability passes with history ----
    page.activeTab().set(MainScreen::kMyDevicesTab);
    bench::runUntil([&] { return page.findChild<MyEquipmentsView*>(u"myEquipmentsView"_s) != nullptr; });
    // The pass that opening the tab starts, then a quiet moment.
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::printf("Reachability passes over %d saved devices, \"Meus Dispositivos\" on screen\n", devices);
    std::printf(
        "  pass      ms   CPU ms   stall ms (CPU)   online  offline   samples   heap in use   resident kB\n");
    bench::StallWatch watch;
    std::vector<long long> heap;
    std::vector<long long> resident;
    double worstStall = 0;
    double worstCpuStall = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        bool done = false;
        QElapsedTimer timer;
        watch.start();
        const qint64 cpuStart = bench::threadCpuNs();
        timer.start();
        auto task = bench::runPass(*saved, done);
        bench::runUntil([&] { return done; });
        // The view catches up on the turn after the last result.
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = double(bench::threadCpuNs() - cpuStart) / 1e6;
        watch.stop();
        worstStall = std::max(worstStall, watch.wallMs());
        worstCpuStall = std::max(worstCpuStall, watch.cpuMs());
        int online = 0;
        long long samples = 0;
        for (const auto& equipment : saved->equipments().items()) {
            online += equipment.isOnline() ? 1 : 0;
            if (const auto* history = saved->reachabilityHistory(equipment.id()))
                samples += history->size();
        }
        heap.push_back(bench::heapInUse());
        resident.push_back(bench::statusField("VmRSS:"));
        std::printf("  %4d %7.1f %8.1f %8.2f (%5.2f) %8d %8d %9lld %13lld %13lld\n", pass, ms, cpuMs,
                    watch.wallMs(), watch.cpuMs(), online, devices - online, samples, heap.back(),
                    resident.back());
    }
    const auto perPass = [&](const std::vector<long long>& values) {
        return double(values.back() - values[9]) / double(values.size() - 10);
    };
    std::printf("\n  longest stall over all passes   %.2f ms (CPU time in it %.2f ms)\n", worstStall,
                worstCpuStall);
    std::printf("  growth per pass after pass 10   heap %.0f bytes, resident %.1f kB\n", perPass(heap),
                perPass(resident));
    return 0;
}
