// What sorting and searching cost the discovery tab once it lists many devices. The whole page
// is built as the program builds it (control bar, table, search field) and shown at 1000 x 600
// on the offscreen platform unless QT_QPA_PLATFORM names another. Replies enter through a
// stand-in repository's stream, as parsed replies would, so the controller's merge, the
// stream's slicing into turns, the table model and the paints are the real ones. Nothing touches
// the network.
//
// For each way of showing the table (arrival order untouched; sorted by address or by name with
// a search active) it prints, as medians of the runs:
//   - a burst of 10,000 replies (a rescan) over 10,000 listed devices: the time until the view has caught
//     up, and the longest stall of the event loop while it came in, paints included, seen as
//     the longest gap between two ticks of a 1 ms timer;
//   - one keystroke in the search field: from the key to the repainted page, the longest and
//     the median over a word typed and erased letter by letter;
//   - the click on a column title that sorts the 10,000 rows.
//
// Each figure is taken twice in the same run: with the card's one-column list, and with a real
// table (QTableView over the same model, support/table_view_trial.h) in its place.

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "core/stream.h"
#include "data/datasources/device_udp_datasource.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/pages/main_screen.h"
#include "presentation/widgets/discovery/device_search_field.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "support/bench_replies.h"
#include "support/event_loop.h"
#include "support/fakes.h"
#include "support/figures.h"
#include "support/page.h"
#include "support/table_view_trial.h"
#include "tests/support/fake_device_repository.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using bench::grouped;

namespace {

constexpr int kListed = 10'000;
// The found list holds at most DeviceController::kMaxFoundDevices (10,000) devices, so the burst
// is a rescan: every listed device answers again, half of them under a new host name (which moves
// their rows in a sort by name) and one in ten on a new address.
constexpr int kBurst = 10'000;
static_assert(kListed <= DeviceController::kMaxFoundDevices);
constexpr int kRuns = 5;
constexpr QSize kWindow(1000, 600);
const QString kTyped = u"sensenode"_s;

// As device_table_bench: every fiftieth device shares its address with the one before, and
// `moved` puts it on an address of its own. Host names carry accents, so the name sort has
// real collation work to do.
Device deviceFor(int index, const QString& hostSuffix = {}, bool moved = false) {
    static const QStringList rooms{u"Sala Técnica"_s, u"Câmara Fria"_s, u"Área Externa"_s,
                                   u"escritório"_s,   u"Elétrica"_s,    u"Portaria"_s};
    constexpr int kMovedAddresses = 1 << 20;
    const int address = (index % 50 == 49 ? index - 1 : index) + (moved ? kMovedAddresses : 0);
    return Device(
        DeviceFields{.host = rooms.at(index % rooms.size()) + u' ' + QString::number(index) + hostSuffix,
                     .mac = bench::macFor(index),
                     .ip = u"10."_s + QString::number((address >> 16) & 0xFF) + u'.' +
                           QString::number((address >> 8) & 0xFF) + u'.' + QString::number(address & 0xFF),
                     .modelo = QString::number(index % bench::kModelIdCount + 1),
                     .ziraOs = u"FW 3.4.1"_s,
                     .hardware = u"HW 2.1"_s});
}

enum class View { Untouched, SortedByAddressSearching, SortedByNameSearching };

const char* viewName(View view) {
    switch (view) {
    case View::Untouched:
        return "arrival order, no search (untouched)";
    case View::SortedByAddressSearching:
        return "sorted by address (descending), search \"sensenode\"";
    case View::SortedByNameSearching:
        return "sorted by host name, search \"sensenode\"";
    }
    return "";
}

struct RunFigures {
    double burstMs = 0;
    double burstStallMs = 0;
    int rowsAfter = 0;
    std::vector<double> keystrokeMs;
    double sortClickMs = 0;
    bool ok = false;
};

RunFigures runOnce(View view, bool asTable) {
    RunFigures figures;
    ServiceRegistry registry;
    auto repository = std::make_shared<FakeDeviceRepository>();
    bench::registerDiscovery(registry, repository);
    // An empty saved list: the page still asks it about every row it paints.
    QTemporaryDir folder;
    auto store = std::make_shared<SettingsPreferenceStore>(folder.filePath(u"store.ini"_s));
    registry.lazyPut<MyEquipmentsController>([&] {
        return std::make_shared<MyEquipmentsController>(store, std::make_shared<bench::NoFileDialogs>());
    });
    MainScreen page(registry, bench::quietPageServices(std::make_shared<bench::NoFileDialogs>()));
    page.resize(kWindow);
    page.show();
    auto controller = registry.find<DeviceController>();
    auto* card = page.findChild<DeviceTableCard*>(u"deviceTableCard"_s);
    auto* search = page.findChild<DeviceSearchField*>(u"deviceSearchField"_s);
    auto* model = card->findChild<DeviceTableModel*>(u"deviceTableModel"_s);
    if (asTable) {
        // The table takes the list's and the titles' place in the card, over the card's model.
        auto* list = card->findChild<QListView*>(u"deviceList"_s);
        auto* delegate = card->findChild<DeviceTableDelegate*>(u"deviceTableDelegate"_s);
        auto* table = new bench::TrialTable(*model, *delegate, list->parentWidget());
        list->parentWidget()->layout()->addWidget(table);
        list->hide();
        card->findChild<QWidget*>(u"deviceTableHeader"_s)->hide();
        table->show();
    }
    const auto settled = [&](qsizetype devices) {
        return controller->devices().size() == devices && !model->hasPendingChanges();
    };

    for (int i = 0; i < kListed; ++i)
        repository->devices.add(deviceFor(i));
    if (!bench::runUntil([&] { return settled(kListed); }))
        return figures;
    if (view != View::Untouched) {
        controller->setSearchText(kTyped);
        controller->cycleSort(view == View::SortedByNameSearching ? DeviceSortColumn::Host
                                                                  : DeviceSortColumn::Ip);
        if (view == View::SortedByAddressSearching)
            controller->cycleSort(DeviceSortColumn::Ip);
        if (!bench::runUntil([&] { return settled(kListed); }))
            return figures;
    }
    page.repaint(); // the list as it stands before the burst is on screen

    // The burst: every device again, in the order a rescan brings them. The replies are made
    // before the clock starts: making them is this benchmark's work, not the program's.
    std::vector<Device> burst;
    burst.reserve(kBurst);
    for (int k = 0; k < kBurst; ++k)
        burst.push_back(deviceFor(k, k % 2 == 1 ? u" again"_s : QString(), k % 10 == 0));
    bench::StallWatch watch;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    // They come in as the transport hands them on: a slice of datagrams per turn of the loop.
    std::size_t added = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const std::size_t end =
            std::min(burst.size(), added + std::size_t(DeviceUdpDatasourceImpl::kDatagramsPerSlice));
        for (; added < end; ++added)
            repository->devices.add(burst[added]);
        if (added == burst.size())
            feeder.stop();
    });
    feeder.start(0);
    // The burst is in once its last reply, renamed, is.
    const QString lastMac = bench::macFor(kBurst - 1);
    const auto lastApplied = [&] {
        const auto& devices = controller->devices().items();
        const auto last = std::find_if(devices.crbegin(), devices.crend(),
                                       [&](const Device& device) { return device.mac() == lastMac; });
        return last != devices.crend() && last->host().endsWith(u" again"_s);
    };
    if (!bench::runUntil([&] { return lastApplied() && settled(kListed); }))
        return figures;
    // The paint that shows the end of the burst belongs to it.
    QCoreApplication::processEvents();
    figures.burstMs = double(clock.nsecsElapsed()) / 1e6;
    figures.burstStallMs = watch.stop();
    figures.rowsAfter = model->rowCount();

    // Keystrokes: the word typed into an empty field letter by letter, then erased the same way.
    // Each is timed from the key to the repainted page.
    if (view != View::Untouched) {
        controller->setSearchText(QString());
        search->showSearch(QString());
        bench::runUntil([&] { return !model->hasPendingChanges(); });
        page.repaint();
    }
    search->setFocus();
    const auto keystroke = [&](int key, const QString& text) {
        QElapsedTimer keyClock;
        keyClock.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(search, &press);
        bench::runUntil([&] { return !model->hasPendingChanges(); });
        page.repaint();
        figures.keystrokeMs.push_back(double(keyClock.nsecsElapsed()) / 1e6);
    };
    for (QChar letter : kTyped)
        keystroke(Qt::Key_A + (letter.toUpper().unicode() - u'A'), QString(letter));
    for (qsizetype i = 0; i < kTyped.size(); ++i)
        keystroke(Qt::Key_Backspace, QString());

    if (view != View::Untouched) {
        // A click on a title that sorts every row by another column.
        QElapsedTimer sortClock;
        sortClock.start();
        emit card->sortRequested(view == View::SortedByNameSearching ? DeviceSortColumn::Ip
                                                                     : DeviceSortColumn::Host);
        bench::runUntil([&] { return !model->hasPendingChanges(); });
        page.repaint();
        figures.sortClickMs = double(sortClock.nsecsElapsed()) / 1e6;
    }
    figures.ok = true;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::PageApplication app(argc, argv);

    std::printf("Discovery tab, %d x %d, %s devices listed; burst of %s replies (a rescan: "
                "every device again, half renamed, one in ten moved); median of %d runs\n\n",
                kWindow.width(), kWindow.height(), grouped(kListed).c_str(), grouped(kBurst).c_str(), kRuns);

    for (View view : {View::Untouched, View::SortedByAddressSearching, View::SortedByNameSearching}) {
        struct Series {
            std::vector<double> burst, stall, keyLongest, keyMedian, sortClick;
            int rows = 0;
        } series[2];
        for (int run = 0; run < kRuns; ++run) {
            for (int shape = 0; shape < 2; ++shape) {
                const RunFigures figures = runOnce(view, shape == 1);
                if (!figures.ok) {
                    std::fprintf(stderr, "a run did not finish within two minutes\n");
                    return 1;
                }
                Series& s = series[shape];
                s.burst.push_back(figures.burstMs);
                s.stall.push_back(figures.burstStallMs);
                s.keyLongest.push_back(
                    *std::max_element(figures.keystrokeMs.cbegin(), figures.keystrokeMs.cend()));
                s.keyMedian.push_back(bench::median(figures.keystrokeMs));
                s.sortClick.push_back(figures.sortClickMs);
                s.rows = figures.rowsAfter;
            }
        }
        const auto line = [&](const char* what, auto pick) {
            std::printf("  %-52s %10.2f %10.2f ms\n", what, bench::median(pick(series[0])),
                        bench::median(pick(series[1])));
        };
        std::printf("%s\n", viewName(view));
        std::printf("  %-52s %10s %10s\n", "", "list", "QTableView");
        line("burst until the view has caught up", [](Series& s) { return s.burst; });
        line("longest event-loop stall during the burst", [](Series& s) { return s.stall; });
        std::printf("  %-52s %10d %10d\n", "rows shown after the burst", series[0].rows, series[1].rows);
        line("keystroke to repainted page, longest of 18", [](Series& s) { return s.keyLongest; });
        line("keystroke to repainted page, median of 18", [](Series& s) { return s.keyMedian; });
        if (view != View::Untouched)
            line("click that sorts the 10,000 rows by another column", [](Series& s) { return s.sortClick; });
        std::printf("\n");
    }
    return 0;
}
