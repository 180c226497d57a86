// How long "Meus Dispositivos" takes to open with a large store: the lists are loaded (as after
// a start-up), then the tab's view is made, shown and painted for the first time, as a click on
// the tab does. We report the time to build the view, the time to its first painted frame, and
// what a keystroke in the search and the folding of one group cost afterwards. The goals: under
// 100 ms to open with 1,000 groups and 10,000 devices, under 1 s with 100,000 devices.

#include "core/preference_store.h"
#include "presentation/app/zira_resources.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/my_devices/my_equipments_view.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/fakes.h"
#include "support/figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 5;
constexpr QSize kWindow(1000, 700);

struct Figures {
    double buildMs = 0;
    double firstPaintMs = 0;
    double searchMs = 0;
    double foldMs = 0;
};

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the list has painted more rows than `before`.
void untilPainted(const MyEquipmentsView& view, long long before) {
    QElapsedTimer limit;
    limit.start();
    while (view.list()->paintedRows() <= before && limit.elapsed() < 30'000)
        QCoreApplication::processEvents();
}

Figures runOnce(int groups, int devices) {
    QTemporaryDir folder;
    MyEquipmentsController controller(
        std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s)),
        std::make_shared<bench::NoFileDialogs>(), bench::noDeviceAnswers);
    QList<EquipmentGroup> groupList;
    for (int g = 0; g < groups; ++g)
        groupList.append(EquipmentGroup(u"g"_s + QString::number(g), u"Grupo "_s + QString::number(g)));
    QList<SavedEquipment> deviceList;
    deviceList.reserve(devices);
    for (int i = 0; i < devices; ++i)
        deviceList.append(SavedEquipment(
            SavedEquipmentFields{.id = QString::number(i),
                                 .customName = u"PDU "_s + QString::number(i),
                                 .mac = u"AA:BB:CC:%1:%2:%3"_s.arg(i >> 16 & 0xFF, 2, 16, QChar(u'0'))
                                            .arg(i >> 8 & 0xFF, 2, 16, QChar(u'0'))
                                            .arg(i & 0xFF, 2, 16, QChar(u'0')),
                                 .ip = u"10."_s + QString::number(i >> 16) + u'.' +
                                       QString::number(i >> 8 & 0xFF) + u'.' + QString::number(i & 0xFF),
                                 .groupId = u"g"_s + QString::number(i % groups),
                                 .isOnline = i % 3 == 0}));
    controller.groups().reset(groupList);
    controller.equipments().reset(deviceList);
    // Half the groups folded, as a user with many groups keeps them.
    for (int g = 0; g < groups; g += 2)
        controller.expandedGroups().insert(u"g"_s + QString::number(g), false);
    QCoreApplication::processEvents();

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    MyEquipmentsView view(controller, PagePalette::forTheme(true));
    view.resize(kWindow);
    figures.buildMs = msSince(clock);
    view.show();
    untilPainted(view, 0);
    figures.firstPaintMs = msSince(clock);

    auto* search = view.findChild<QLineEdit*>(u"searchField"_s);
    long long painted = view.list()->paintedRows();
    clock.restart();
    search->setText(u"pdu 1"_s);
    QCoreApplication::processEvents();
    untilPainted(view, painted);
    figures.searchMs = msSince(clock);
    search->clear();
    QCoreApplication::processEvents();
    untilPainted(view, view.list()->paintedRows());

    painted = view.list()->paintedRows();
    clock.restart();
    controller.expandedGroups().insert(u"g1"_s, false);
    QCoreApplication::processEvents();
    untilPainted(view, painted);
    figures.foldMs = msSince(clock);
    return figures;
}

// A group and a device whose names are ten million characters long, as a store edited by hand
// may hold: the first paint, then what a click on the row (press, release, the repaint of its
// hover) costs once the names have been elided.
void longNames() {
    QTemporaryDir folder;
    MyEquipmentsController controller(
        std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s)),
        std::make_shared<bench::NoFileDialogs>(), bench::noDeviceAnswers);
    const QString huge = u"Nome "_s + QString(10'000'000, u'x');
    controller.groups().reset({EquipmentGroup(u"g"_s, huge)});
    controller.equipments().reset({SavedEquipment(
        SavedEquipmentFields{.id = u"1"_s, .customName = huge, .ip = u"10.0.0.1"_s, .groupId = u"g"_s})});
    QElapsedTimer clock;
    clock.start();
    MyEquipmentsView view(controller, PagePalette::forTheme(true));
    view.resize(kWindow);
    view.show();
    untilPainted(view, 0);
    const double firstPaintMs = msSince(clock);
    QWidget* viewport = view.list()->viewport();
    const QPointF point = view.list()->rowRect(u"g"_s, 0).center() + QPoint(0, 0);
    constexpr int kClicks = 20;
    clock.restart();
    for (int i = 0; i < kClicks; ++i) {
        const long long painted = view.list()->paintedRows();
        const QPointF at = point + QPointF(i % 2 == 0 ? 0 : 40, 0);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, {}, {});
        QCoreApplication::sendEvent(viewport, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, {},
                            {});
        QCoreApplication::sendEvent(viewport, &release);
        viewport->update();
        untilPainted(view, painted);
    }
    std::printf("names of 10,000,000 characters: first paint %.1f ms, a click with its repaint %.2f ms\n",
                firstPaintMs, msSince(clock) / kClicks);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    initZiraResources();
    std::printf("my_devices_tab_bench: the \"Meus Dispositivos\" view made, shown and painted (%dx%d), "
                "platform %s; median of %d runs\n",
                kWindow.width(), kWindow.height(), qPrintable(QGuiApplication::platformName()), kRuns);
    std::printf("%8s %8s %10s %16s %12s %10s\n", "groups", "devices", "build ms", "first paint ms",
                "search ms", "fold ms");
    const std::pair<int, int> sizes[] = {{20, 1000}, {1000, 10'000}, {1000, 100'000}};
    for (const auto& [groups, devices] : sizes) {
        std::vector<Figures> runs;
        runs.reserve(kRuns);
        for (int run = 0; run < kRuns; ++run)
            runs.push_back(runOnce(groups, devices));
        const auto median = [&](double Figures::*field) {
            std::vector<double> values;
            values.reserve(runs.size());
            for (const auto& f : runs)
                values.push_back(f.*field);
            return bench::median(std::move(values));
        };
        std::printf("%8d %8d %10.1f %16.1f %12.1f %10.1f\n", groups, devices, median(&Figures::buildMs),
                    median(&Figures::firstPaintMs), median(&Figures::searchMs), median(&Figures::foldMs));
    }
    longNames();
    return 0;
}
