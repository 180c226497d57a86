// What one reachability pass costs "Meus Dispositivos" while it is on screen: 1,000 saved
// devices in 20 groups, every result replacing a record and telling the view. The probe answers
// from a table after a delay of 0 to 49 ms, so the results come in over about 50 ms, in many
// small bursts, as real answers would. We report the time from the start of the pass until the
// view shows its last result, and the longest the event loop went without running a 1 ms timer:
// that gap is how long the window would not answer.

#include "core/delay.h"
#include "core/preference_store.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/event_loop.h"
#include "support/fakes.h"
#include "support/saved_devices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDevices = 1000;
constexpr int kGroups = 20;
constexpr int kSpreadMs = 50;
constexpr int kRuns = 5;
constexpr QSize kWindow(1000, 700);

QString addressOf(int index) {
    return u"10.1."_s + QString::number(index / 250) + u'.' + QString::number(index % 250);
}

struct RunFigures {
    double totalMs = 0;
    double longestStallMs = 0;
    int viewUpdates = 0;
    int rebuilds = 0;
    long long paintedRows = 0;
    bool ok = false;
};

long long paintedRows(const MyEquipmentsView& view) {
    return view.list()->paintedRows();
}

RunFigures runOnce(bool everyOther, bool withView) {
    RunFigures figures;
    QTemporaryDir folder;
    // Answers after a delay that depends on the device, from a table: every other one (or every
    // third, on the next pass) is online, so every result changes a row.
    QHash<QString, std::pair<int, bool>> table;
    for (int i = 0; i < kDevices; ++i)
        table.insert(addressOf(i), {i % kSpreadMs, everyOther ? i % 2 == 0 : i % 3 == 0});
    ConnectionProbe probe = [&table](QString host, quint16, std::chrono::milliseconds) -> QCoro::Task<bool> {
        const auto [waitMs, online] = table.value(host);
        co_await delay(std::chrono::milliseconds(waitMs));
        co_return online;
    };
    MyEquipmentsController controller(
        std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s)),
        std::make_shared<bench::NoFileDialogs>(), probe);
    controller.onInit();
    QCoreApplication::processEvents();

    QList<EquipmentGroup> groups;
    for (int g = 0; g < kGroups; ++g)
        groups.append(EquipmentGroup(u"g"_s + QString::number(g), u"Grupo "_s + QString::number(g)));
    QList<SavedEquipment> devices;
    for (int i = 0; i < kDevices; ++i)
        devices.append(
            SavedEquipment(SavedEquipmentFields{.id = QString::number(i),
                                                .customName = u"PDU "_s + QString::number(i),
                                                .ip = addressOf(i),
                                                .groupId = u"g"_s + QString::number(i % kGroups)}));
    controller.groups().reset(groups);
    controller.equipments().reset(devices);

    MyEquipmentsView view(controller, PagePalette::forTheme(true));
    const auto* online = view.findChild<StatCard*>(u"onlineCard"_s);
    view.resize(kWindow);
    if (withView)
        view.show();
    else
        view.setUpdatesEnabled(
            false); // follows the list, draws nothing: what the pass costs without a window
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QCoreApplication::processEvents();

    const int updatesBefore = view.updateCount();
    const int rebuildsBefore = view.rebuildCount();
    const long long paintsBefore = paintedRows(view);

    QElapsedTimer clock;
    bench::StallWatch watch;
    const QString expected = QString::number(everyOther ? kDevices / 2 : (kDevices + 2) / 3);
    clock.start();
    watch.start();
    bool done = false;
    auto pass = bench::runPass(controller, done);
    // Until the counter on screen shows the last result.
    while (!(done && online->valueText() == expected) && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    figures.totalMs = double(clock.nsecsElapsed()) / 1e6;
    figures.longestStallMs = watch.stop();
    figures.viewUpdates = view.updateCount() - updatesBefore;
    figures.rebuilds = view.rebuildCount() - rebuildsBefore;
    figures.ok = done && online->valueText() == expected;
    // Let the last repaint happen before counting what was painted.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 50)
        QCoreApplication::processEvents();
    figures.paintedRows = paintedRows(view) - paintsBefore;
    controller.onClose();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    initZiraResources();
    std::printf("my_equipments_view_bench: %d saved devices in %d groups on screen (%dx%d), one reachability "
                "pass, results spread over ~%d ms\n",
                kDevices, kGroups, kWindow.width(), kWindow.height(), kSpreadMs);
    std::printf("%-4s %10s %14s %12s %9s %12s %s\n", "run", "total ms", "longest stall", "view updates",
                "rebuilds", "rows painted", "");
    for (const bool withView : {true, false}) {
        std::printf("%s\n", withView ? "view shown:"
                                     : "view hidden, not painting (the pass and the counting alone):");
        for (int run = 1; run <= kRuns; ++run) {
            const RunFigures f = runOnce(run % 2 == 1, withView);
            std::printf("%-4d %10.1f %11.2f ms %12d %9d %12lld %s\n", run, f.totalMs, f.longestStallMs,
                        f.viewUpdates, f.rebuilds, f.paintedRows, f.ok ? "" : "(did not finish)");
        }
    }
    return 0;
}
