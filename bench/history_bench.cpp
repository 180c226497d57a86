// What the reachability history on disk costs with 1,000 saved devices watched for a week.
//
// 1. The week: a week of passes over 1,000 devices on a clock the bench moves, written through
//    the real store (ReachabilityHistoryStore) as the controller hands them over, one transaction
//    per pass. A tenth of the devices go down for a while every few hours, so the file holds
//    state changes as well as the per-minute figures. By default one pass every 30 simulated
//    seconds (--period 30), inside the 35 s a test counts as watching: the file holds the same
//    rows as with the program's 10 s passes, which only raise the test counts inside them;
//    --period 10 writes every pass, three times the work.
//    Printed: the time per pass on the writer, the file's size, the rows.
// 2. Passes of the real controller over the full file: 1,000 saved devices, the whole window with
//    "Meus Dispositivos" on screen, the tests answered at once by a stand-in (nothing leaves the
//    process), the history written beside the event loop. Per pass: its time and the longest
//    stretch the event loop went without running a 1 ms timer.
// 3. "Histórico" of one device opened over the full file: from the request to the dialog drawn
//    with its week, for several devices.
// 4. Starting over the full file against an empty one: a new store and controller, from the
//    first load to the first pass written and the first device's week read back.
// Then the peak resident size of the process.
//
//   history_bench [--devices N] [--days N] [--period SECONDS] [--passes N]

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "data/datasources/reachability_history_store.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/pages/page_dialogs.h"
#include "presentation/widgets/my_devices/history_dialog.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "support/arguments.h"
#include "support/event_loop.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/memory.h"
#include "support/page.h"
#include "support/saved_devices.h"
#include "tests/support/fake_device_repository.h"
#include "tests/support/manual_clock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

QCoro::Task<> readWeek(const MyEquipmentsController& controller, QString id, qint64 nowMs,
                       std::optional<ReachabilityTimeline>& week) {
    week = co_await controller.historyTimeline(std::move(id), nowMs - 7 * kDayMs, nowMs);
}

QString deviceId(int i) {
    return QString::number(1741356309000LL + i);
}

// Whether device `i` answers at `atMs`: a tenth of them are down for twenty minutes every six
// hours, each at its own time.
bool answers(int i, qint64 atMs) {
    if (i % 10 != 0)
        return true;
    const qint64 phase = (atMs / kMinuteMs + qint64(i) * 7) % (qint64(6) * 60);
    return phase >= 20;
}

qint64 connectMicros(int i, qint64 atMs) {
    return 800 + (qint64(i) * 37 + atMs / kMinuteMs * 13) % 9000;
}

qint64 fileBytes(const QString& path) {
    qint64 total = 0;
    for (const QString& suffix : {QString(), u"-wal"_s, u"-shm"_s})
        total += QFileInfo(path + suffix).size();
    return total;
}

} // namespace

int main(int argc, char* argv[]) {
    bench::PageApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int devices = bench::intArgument(arguments, u"--devices"_s, 1000);
    const int days = bench::intArgument(arguments, u"--days"_s, 7);
    const int periodSeconds = std::max(1, bench::intArgument(arguments, u"--period"_s, 30));
    // At least one, so that the longest and the median stall have a pass to come from.
    const int controllerPasses = std::max(1, bench::intArgument(arguments, u"--passes"_s, 20));

    QTemporaryDir folder;
    const QString fullPath = folder.filePath(u"full/"_s + ReachabilityHistoryStore::kFileName);
    auto clock = std::make_shared<ManualClock>();
    const qint64 weekStart = clock->wallMs;

    // ---- 1. the week ----
    {
        ReachabilityHistoryStore store(fullPath);
        const qint64 passes = qint64(days) * kDayMs / (periodSeconds * kSecondMs);
        std::printf("A simulated week: %d devices, %lld passes %d s apart over %d days\n", devices,
                    static_cast<long long>(passes), periodSeconds, days);
        QElapsedTimer total;
        total.start();
        QElapsedTimer hour;
        hour.start();
        qint64 passesThisHour = 0;
        for (qint64 pass = 0; pass < passes; ++pass) {
            QList<ReachabilityRecord> batch;
            batch.reserve(devices);
            for (int i = 0; i < devices; ++i) {
                const bool online = answers(i, clock->wallMs);
                batch.append({deviceId(i),
                              {.atMs = clock->wallMs + i, // a pass's results come in over a few ms
                               .online = online,
                               .connectMicros = online ? connectMicros(i, clock->wallMs) : -1}});
            }
            store.record(std::move(batch));
            clock->wallMs += periodSeconds * kSecondMs;
            ++passesThisHour;
            // The writer keeps pace with the passes, as it must in the program.
            if (pass % 60 == 59) {
                store.waitForWrites();
                if (pass % (24 * 3600 / periodSeconds) < 60)
                    std::printf("  day %lld written: %.1f s so far, %.1f ms per pass, file %.1f MB\n",
                                static_cast<long long>(pass * periodSeconds * kSecondMs / kDayMs + 1),
                                double(total.elapsed()) / 1000.0,
                                double(hour.nsecsElapsed()) / 1e6 / double(passesThisHour),
                                double(fileBytes(fullPath)) / 1e6);
                hour.restart();
                passesThisHour = 0;
            }
        }
        store.waitForWrites();
        std::printf("  the week written in %.1f s: %.2f ms per pass of %d results on the writer thread\n",
                    double(total.elapsed()) / 1000.0, double(total.elapsed()) / double(passes), devices);
    }
    std::printf("  history file after the week: %.1f MB (%.0f bytes per device and day, %.1f KB per device "
                "for the %d days)\n",
                double(fileBytes(fullPath)) / 1e6, double(fileBytes(fullPath)) / devices / days,
                double(fileBytes(fullPath)) / 1024.0 / devices, days);
    std::printf("  resident %lld kB, peak %lld kB\n\n", bench::statusField("VmRSS:"),
                bench::statusField("VmHWM:"));

    // ---- 2. the controller's passes over the full file, with the window ----
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    bench::storeSavedList(*store, bench::savedListJson(devices, [](int i) {
        return bench::SavedEntry{.id = deviceId(i),
                                 .mac = std::nullopt,
                                 .ip = u"10.1.%1.%2"_s.arg(i / 250).arg(i % 250 + 1),
                                 .port = u"80"_s,
                                 .groupId = u"g"_s + QString::number(i % 10)};
    }));
    const auto probe = [clock](QString host, quint16, std::chrono::milliseconds) -> QCoro::Task<bool> {
        const int i = (host.section(u'.', 2, 2).toInt() * 250) + host.section(u'.', 3, 3).toInt() - 1;
        const bool online = answers(i, clock->wallMs);
        clock->steady += online ? connectMicros(i, clock->wallMs) : 0;
        co_return online;
    };
    auto history = std::make_shared<ReachabilityHistoryStore>(fullPath);
    ServiceRegistry registry;
    auto repository = std::make_shared<FakeDeviceRepository>();
    bench::registerDiscovery(registry, repository);
    registry.lazyPut<ReachabilityHistoryRepository>(
        [&]() -> std::shared_ptr<ReachabilityHistoryRepository> { return history; });
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<bench::NoFileDialogs>(),
                                                        probe, clock, history);
    });
    MainScreen page(registry, bench::quietPageServices(std::make_shared<bench::NoFileDialogs>()));
    page.resize(1000, 700);
    page.show();
    page.activeTab().set(MainScreen::kMyDevicesTab);
    auto saved = registry.find<MyEquipmentsController>();
    bench::runUntil([&] { return saved->equipments().size() == devices; });
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    history->waitForWrites();

    std::printf("Passes of the controller over %d devices, the full history file, the tab on screen\n",
                devices);
    std::printf("  pass      ms   stall ms (CPU ms)   until written ms\n");
    bench::StallWatch watch;
    std::vector<double> stalls;
    for (int pass = 0; pass < controllerPasses; ++pass) {
        clock->wallMs += 10 * kSecondMs;
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        watch.start();
        auto running = bench::runPass(*saved, done);
        bench::runUntil([&] { return done; });
        const double passMs = double(timer.nsecsElapsed()) / 1e6;
        // The writer's transaction runs meanwhile; the loop turns as between two real passes,
        // the watch still running, for long enough that the writer is done.
        QElapsedTimer writer;
        writer.start();
        while (writer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        watch.stop();
        history->waitForWrites();
        stalls.push_back(watch.wallMs());
        std::printf("  %4d %7.2f %10.2f (%.2f) %10.2f\n", pass + 1, passMs, watch.wallMs(), watch.cpuMs(),
                    double(writer.nsecsElapsed()) / 1e6);
    }
    std::printf("  longest stall %.2f ms, median %.2f ms\n\n",
                *std::max_element(stalls.begin(), stalls.end()), bench::median(stalls));

    // ---- 3. "Histórico" opened over the full file ----
    std::printf("\"Histórico\" opened over the full file (request to the dialog drawn with its week)\n");
    std::vector<double> opens;
    for (int k = 0; k < 10; ++k) {
        const int index = (k * 97) % devices;
        const SavedEquipment device = saved->equipments().at(index);
        QElapsedTimer timer;
        timer.start();
        page.dialogs().showHistory(&page, *saved, device);
        auto* dialog = page.findChild<ReachabilityHistoryDialog*>();
        bench::runUntil([&] { return dialog && dialog->isLoaded(); });
        dialog->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        opens.push_back(ms);
        std::printf("  device %4d  %7.2f ms  (%lld minutes, %s)\n", index, ms,
                    static_cast<long long>(dialog->rangeTimeline().minutes().size()),
                    qPrintable(dialog->weekAvailabilityLabel()->text()));
        dialog->dismiss();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::printf("  median %.2f ms, worst %.2f ms\n\n", bench::median(opens),
                *std::max_element(opens.begin(), opens.end()));

    // ---- 4. starting over a full file against an empty one ----
    std::printf(
        "Starting a store and controller: from the load to the first pass written and one week read\n");
    int emptyFiles = 0;
    for (const bool full : {false, true, false, true}) {
        const QString path =
            full ? fullPath
                 : folder.filePath(u"empty-%1/"_s.arg(++emptyFiles) + ReachabilityHistoryStore::kFileName);
        QElapsedTimer timer;
        timer.start();
        auto fresh = std::make_shared<ReachabilityHistoryStore>(path);
        MyEquipmentsController controller(store, std::make_shared<bench::NoFileDialogs>(), probe, clock,
                                          fresh);
        controller.onInit();
        bench::runUntil([&] { return controller.reachabilityHistory(deviceId(devices - 1)) != nullptr; });
        const double loadedMs = double(timer.nsecsElapsed()) / 1e6;
        fresh->waitForWrites();
        const double writtenMs = double(timer.nsecsElapsed()) / 1e6;
        std::optional<ReachabilityTimeline> week;
        auto reading = readWeek(controller, deviceId(0), clock->wallMs, week);
        bench::runUntil([&] { return week.has_value(); });
        std::printf("  %-5s file: first pass in %7.2f ms, written by %7.2f ms, a week read by %7.2f ms\n",
                    full ? "full" : "empty", loadedMs, writtenMs, double(timer.nsecsElapsed()) / 1e6);
        controller.onClose();
    }
    std::printf("\nPeak resident size %lld kB (week written, window built, dialogs opened)\n",
                bench::statusField("VmHWM:"));
    std::printf("(the week began at %lld ms)\n", static_cast<long long>(weekStart));
    return 0;
}
