// What a burst of replies costs the found-devices card once it already lists many devices: how
// many signals the table model sends the view for the burst, how long the burst takes to reach
// the view, and what the one repaint after it costs, counting the rows the delegate paints.
// Replies enter through a stand-in repository's stream, as parsed replies would, so the
// controller's merge and the stream's slicing into turns are the real ones. The same burst is
// also shown by a real table (QTableView over the same model, support/table_view_trial.h) in
// place of the card's list, in the same run, with the longest stall of the event loop for both.

#include "core/stream.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "support/bench_replies.h"
#include "support/event_loop.h"
#include "support/figures.h"
#include "support/page.h"
#include "support/table_view_trial.h"
#include "tests/support/fake_device_repository.h"

#include <QElapsedTimer>
#include <QLayout>
#include <QListView>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using bench::grouped;

namespace {

constexpr int kListed = 10'000;
constexpr int kReplaced = 5'000;
constexpr int kNew = 5'000;
constexpr int kRuns = 5;
constexpr QSize kWindow(1000, 600);

// Counts the rows painted; otherwise the card's own delegate.
class CountingDelegate final : public DeviceTableDelegate {
public:
    using DeviceTableDelegate::DeviceTableDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++paints;
        DeviceTableDelegate::paint(painter, option, index);
    }
    mutable long long paints = 0;
};

// A found device as a reply would describe it. Every fiftieth shares its address with the one
// before, so the table has conflict tags to keep current; `moved` puts it on an address of its own.
Device deviceFor(int index, const QString& hostSuffix = {}, bool moved = false) {
    constexpr int kMovedAddresses = 1 << 20;
    const int address = (index % 50 == 49 ? index - 1 : index) + (moved ? kMovedAddresses : 0);
    return Device(DeviceFields{.host = u"host-"_s + QString::number(index) + hostSuffix,
                               .mac = bench::macFor(index),
                               .ip = u"10."_s + QString::number((address >> 16) & 0xFF) + u'.' +
                                     QString::number((address >> 8) & 0xFF) + u'.' +
                                     QString::number(address & 0xFF),
                               .modelo = QString::number(index % bench::kModelIdCount + 1),
                               .ziraOs = u"FW 3.4.1"_s,
                               .hardware = u"HW 2.1"_s});
}

struct RunFigures {
    double burstMs = 0;   // first reply added .. the view told about the last one
    double repaintMs = 0; // one repaint of the card after the burst
    long long repaintRows = 0;
    long long burstPaints = 0; // rows painted while the burst was coming in
    double stallMs = 0;        // the longest gap between two ticks of the loop during the burst
    int inserts = 0;
    int changes = 0;
    int resets = 0;
    int removals = 0;
    int conflicts = 0;
    bool ok = false;
};

enum class Follower { None, ModelOnly, Card, Table };

RunFigures runOnce(Follower follower) {
    const bool withCard = follower == Follower::Card || follower == Follower::Table;
    RunFigures figures;
    auto repository = std::make_shared<FakeDeviceRepository>();
    // The found list is bounded at 10,000 devices; this burst adds 5,000 to 10,000, so the bound
    // is raised to fit: what is measured is the cost of replacing and adding rows at that size.
    DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository, kListed + kNew);
    controller.onInit();
    CountingDelegate delegate; // outlives the card, whose list paints with it
    std::unique_ptr<DeviceTableCard> card;
    if (withCard) {
        card = std::make_unique<DeviceTableCard>(controller);
        delegate.setPalette(card->pagePalette());
        auto* list = card->findChild<QListView*>(u"deviceList"_s);
        list->setItemDelegate(&delegate);
        if (follower == Follower::Table) {
            // The table takes the list's and the titles' place in the card, over the card's model.
            auto* rows = card->findChild<DeviceTableModel*>(u"deviceTableModel"_s);
            auto* table = new bench::TrialTable(*rows, delegate, list->parentWidget());
            list->parentWidget()->layout()->addWidget(table);
            list->hide();
            card->findChild<QWidget*>(u"deviceTableHeader"_s)->hide();
        }
        card->resize(kWindow);
        card->show();
    }
    std::unique_ptr<DeviceTableModel> bareModel;
    if (follower == Follower::ModelOnly)
        bareModel = std::make_unique<DeviceTableModel>(controller);
    const DeviceTableModel* model =
        card ? card->findChild<DeviceTableModel*>(u"deviceTableModel"_s) : bareModel.get();
    auto settled = [&](qsizetype rows) {
        return controller.devices().size() == rows && (!model || !model->hasPendingChanges());
    };

    for (int i = 0; i < kListed; ++i)
        repository->devices.add(deviceFor(i));
    if (!bench::runUntil([&] { return settled(kListed); }))
        return figures;
    if (card)
        card->repaint(); // the list as it stands before the burst is on screen

    int inserts = 0, changes = 0, resets = 0, removals = 0;
    std::vector<QMetaObject::Connection> counters;
    if (model) {
        counters.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; }));
        counters.push_back(QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changes; }));
        counters.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; }));
        counters.push_back(QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; }));
    }
    const int conflictsBefore = controller.ipConflictCount();
    delegate.paints = 0;

    // Repeated and new MACs interleaved, as the replies of a scan arrive.
    bench::StallWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < kReplaced; ++k) {
        const bool moved = k % 10 == 0; // one in ten answers from a new address
        repository->devices.add(deviceFor(2 * k, u"-again"_s, moved));
        repository->devices.add(deviceFor(kListed + k));
    }
    if (!bench::runUntil([&] { return settled(kListed + kNew); }))
        return figures;
    figures.burstMs = double(clock.nsecsElapsed()) / 1e6;
    figures.stallMs = watch.stop();
    figures.burstPaints = delegate.paints;
    figures.inserts = inserts;
    figures.changes = changes;
    figures.resets = resets;
    figures.removals = removals;
    figures.conflicts = controller.ipConflictCount() - conflictsBefore;
    for (const auto& counter : counters)
        QObject::disconnect(counter);

    if (card) {
        delegate.paints = 0;
        clock.restart();
        card->repaint();
        figures.repaintMs = double(clock.nsecsElapsed()) / 1e6;
        figures.repaintRows = delegate.paints;
    }
    figures.ok = true;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::PageApplication app(argc, argv);

    std::printf(
        "Found-devices card, %d x %d, %s devices listed; burst of %s replies (%s repeated MACs, %s new), "
        "median of %d runs\n\n",
        kWindow.width(), kWindow.height(), grouped(kListed).c_str(), grouped(kReplaced + kNew).c_str(),
        grouped(kReplaced).c_str(), grouped(kNew).c_str(), kRuns);

    std::vector<double> bare, modelOnly, burst, repaint, stall, tableBurst, tableRepaint, tableStall;
    RunFigures last, lastTable;
    for (int run = 0; run < kRuns; ++run) {
        const RunFigures without = runOnce(Follower::None);
        const RunFigures justModel = runOnce(Follower::ModelOnly);
        const RunFigures with = runOnce(Follower::Card);
        const RunFigures table = runOnce(Follower::Table);
        if (!without.ok || !justModel.ok || !with.ok || !table.ok) {
            std::fprintf(stderr, "a run did not finish within two minutes\n");
            return 1;
        }
        bare.push_back(without.burstMs);
        modelOnly.push_back(justModel.burstMs);
        burst.push_back(with.burstMs);
        repaint.push_back(with.repaintMs);
        stall.push_back(with.stallMs);
        tableBurst.push_back(table.burstMs);
        tableRepaint.push_back(table.repaintMs);
        tableStall.push_back(table.stallMs);
        last = with;
        lastTable = table;
    }

    std::printf("  %-58s %10.2f ms\n", "burst into the controller alone (no card)", bench::median(bare));
    std::printf("  %-58s %10.2f ms\n", "burst with the table model alone (no view)",
                bench::median(modelOnly));
    std::printf("  %-58s %10s %10s\n", "", "list", "QTableView");
    std::printf("  %-58s %10.2f %10.2f ms\n", "burst with the card shown and following it",
                bench::median(burst), bench::median(tableBurst));
    std::printf("  %-58s %10.2f %10.2f ms\n", "longest event-loop stall during the burst",
                bench::median(stall), bench::median(tableStall));
    std::printf("  %-58s %10.2f %10.2f ms\n", "one repaint of the card after the burst",
                bench::median(repaint), bench::median(tableRepaint));
    std::printf("  %-58s %10lld %10lld\n", "delegate paints in that repaint (rows, or cells)",
                last.repaintRows, lastTable.repaintRows);
    std::printf("  %-58s %10lld %10lld\n", "delegate paints while the burst came in", last.burstPaints,
                lastTable.burstPaints);
    std::printf("  %-58s %10d\n", "turns the stream spread the burst over",
                int((kReplaced + kNew + StreamController<Device>::kEventsPerTurn - 1) /
                    StreamController<Device>::kEventsPerTurn));
    std::printf(
        "  model signals for the burst: %d rowsInserted, %d dataChanged, %d modelReset, %d rowsRemoved\n",
        last.inserts, last.changes, last.resets, last.removals);
    std::printf("  conflicting addresses added by the burst: %d\n", last.conflicts);
    return 0;
}
