#include "presentation/controllers/reachability_scheduler.h"

#include "support/controller_fixture.h"
#include "support/manual_ticker.h"

#include <QHash>
#include <QSet>

#include <coroutine>
#include <deque>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the network: every attempt is held until the test lets it go, so that the test
// sees how many are under way at once. Nothing leaves the process.
struct HeldProbe {
    ~HeldProbe() {
        // Whatever is still held ends, so that no suspended test outlives the test case.
        while (!held.empty())
            releaseAll();
    }

    ConnectionProbe probe() {
        return [this](QString host, quint16 port, std::chrono::milliseconds) -> QCoro::Task<bool> {
            const QString target = host + u':' + QString::number(port);
            ++attempts[target];
            order.append(target);
            peak = std::max(peak, ++inFlight);
            co_await Hold{held};
            --inFlight;
            co_return online.contains(target);
        };
    }

    // Lets go of every attempt held now; those that follow are held in their turn.
    void releaseAll() {
        const auto batch = std::exchange(held, {});
        for (const auto handle : batch)
            handle.resume();
    }

    struct Hold {
        std::deque<std::coroutine_handle<>>& queue;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { queue.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::deque<std::coroutine_handle<>> held;
    QHash<QString, int> attempts; // "host:port" -> attempts so far
    QStringList order;            // every attempt, in the order the probe saw them
    QSet<QString> online;
    int inFlight = 0;
    int peak = 0;
};

// A distinct loopback address per device; the probe above is the only one that sees them.
QString deviceAddress(int index) {
    return u"127.%1.%2.%3"_s.arg(index >> 16 & 0xff).arg(index >> 8 & 0xff).arg(index & 0xff);
}

// `count` saved devices in the fixture's store, as a previous run would have left them.
void storeDevices(ControllerFixture& f, int count) {
    EquipmentStorageDatasource storage(f.openStore());
    const EquipmentGroup group(u"1700000000000"_s, u"Geral"_s);
    awaitTask(storage.saveGroups({group}));
    QList<SavedEquipment> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.append(SavedEquipment(SavedEquipmentFields{.id = QString::number(1'700'000'000'000LL + i),
                                                           .customName = u"Bancada "_s + QString::number(i),
                                                           .ip = deviceAddress(i),
                                                           .porta = u"80"_s,
                                                           .groupId = group.id()}));
    awaitTask(storage.saveEquipments(records));
}

} // namespace

class ReachabilitySchedulerTest : public QObject {
    Q_OBJECT

private slots:
    // Attempts past the bound wait, and start in the order they were asked for as places free.
    void attempts_pastTheBound_waitInOrder_data() {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("attempts");
        QTest::newRow("one at a time") << 1 << 5;
        QTest::newRow("fewer than the bound") << 8 << 5;
        QTest::newRow("a few rounds") << 3 << 10;
        QTest::newRow("the program's bound") << ReachabilityScheduler::kMaxAttemptsInFlight << 1'000;
    }
    void attempts_pastTheBound_waitInOrder() {
        QFETCH(int, bound);
        QFETCH(int, attempts);
        HeldProbe network;
        ReachabilityScheduler scheduler(
            network.probe(), {.ticker = std::make_unique<ManualTicker>(), .maxAttemptsInFlight = bound});
        QStringList asked;
        QList<bool> results;
        std::vector<QCoro::Task<>> tests;
        for (int i = 0; i < attempts; ++i) {
            asked.append(deviceAddress(i) + u":80"_s);
            network.online.insert(asked.back());
            tests.push_back([](ReachabilityScheduler& s, QString host, QList<bool>& out) -> QCoro::Task<> {
                QCoro::Task<bool> attempt = s.attempt(std::move(host), 80);
                out.append(co_await std::move(attempt));
            }(scheduler, deviceAddress(i), results));
        }
        const int expectedAtOnce = std::min(bound, attempts);
        QCOMPARE(network.inFlight, expectedAtOnce);
        QCOMPARE(scheduler.attemptsInFlight(), expectedAtOnce);
        QCOMPARE(scheduler.attemptsWaiting(), qsizetype(attempts - expectedAtOnce));
        while (!network.held.empty()) {
            QVERIFY(network.inFlight <= bound);
            network.releaseAll();
        }
        QCOMPARE(network.peak, expectedAtOnce);
        QCOMPARE(network.order, asked);
        QCOMPARE(results, QList<bool>(attempts, true));
        QCOMPARE(scheduler.attemptsInFlight(), 0);
        QCOMPARE(scheduler.attemptsWaiting(), qsizetype(0));
    }

    // A hundred thousand saved devices: never more tests at once than the bound, every device
    // tested once per pass, and periods that pass during a long pass make one pass after it,
    // not passes beside it.
    void passes_aHundredThousandDevices_boundedOncePerPassNotStacked() {
        constexpr int kDevices = 100'000;
        const int bound = ReachabilityScheduler::kMaxAttemptsInFlight;
        HeldProbe network;
        ControllerFixture f;
        storeDevices(f, kDevices);
        auto ticker = std::make_unique<ManualTicker>();
        ManualTicker* periods = ticker.get();
        f.passTicker = std::move(ticker);
        f.probe = network.probe();
        auto& c = f.start();
        int passes = 0;
        QList<qsizetype> attemptsAtPassEnd;
        const Subscription counted = c.passFinished().connect([&] {
            ++passes;
            attemptsAtPassEnd.append(network.order.size());
        });
        QTRY_COMPARE_WITH_TIMEOUT(c.equipments().size(), kDevices, 60'000);
        // The load's pass, with the tab shown halfway through: its periods keep coming.
        const auto drainPass = [&](int pass, bool showTabHalfway) {
            int rounds = 0;
            while (passes < pass) {
                QCoreApplication::processEvents();
                QVERIFY2(network.inFlight <= bound, qPrintable(QString::number(network.inFlight)));
                if (showTabHalfway && ++rounds == kDevices / bound / 2) {
                    c.setActiveTab(PageTabs::kMyDevices);
                    periods->advanceMs(3 * ReachabilityScheduler::kPassPeriod.count());
                }
                network.releaseAll();
            }
        };
        drainPass(1, true);
        QCOMPARE(network.peak, bound);
        QCOMPARE(network.attempts.size(), kDevices);
        // Not one device tested twice while the first pass ran, although four passes were asked
        // for meanwhile (the tab's own at once, and three periods).
        QCOMPARE(attemptsAtPassEnd, QList<qsizetype>{kDevices});
        QCOMPARE(network.order.front(), deviceAddress(0) + u":80"_s);
        QCOMPARE(network.order.at(kDevices - 1), deviceAddress(kDevices - 1) + u":80"_s);

        // They make one pass together, right after it.
        QVERIFY(c.reachability().isPassRunning());
        drainPass(2, false);
        QCOMPARE(attemptsAtPassEnd, (QList<qsizetype>{kDevices, qsizetype(2) * kDevices}));
        for (auto it = network.attempts.cbegin(); it != network.attempts.cend(); ++it)
            QVERIFY2(it.value() == 2, qPrintable(it.key()));
        QCOMPARE(network.peak, bound);
        QCoreApplication::processEvents();
        QVERIFY(!c.reachability().isPassRunning());
        QCOMPARE(passes, 2);
        QCOMPARE(c.reachability().attemptsInFlight(), 0);
    }

    // A device saved while a pass runs is tested at once as before, within the same bound:
    // it waits for a place behind the tests already asked for.
    void loneTests_duringAPass_shareTheBound() {
        HeldProbe network;
        ControllerFixture f;
        f.passTicker = std::make_unique<ManualTicker>();
        f.probe = network.probe();
        f.maxAttemptsInFlight = 4;
        storeDevices(f, 20);
        auto& c = f.start();
        QTRY_COMPARE(network.inFlight, 4); // the load's pass
        const QString group = c.groups().at(0).id();
        for (int port = 1; port <= 3; ++port) {
            QVERIFY(
                awaitValue(c.addManualEquipment(u"nova"_s, group, u"127.0.0.1"_s, QString::number(port))));
            network.online.insert(u"127.0.0.1:"_s + QString::number(port));
        }
        QCOMPARE(network.inFlight, 4);
        while (!network.held.empty()) {
            network.releaseAll();
            QCoreApplication::processEvents();
            QVERIFY(network.inFlight <= 4);
        }
        QCOMPARE(network.peak, 4);
        QCOMPARE(network.order.size(), 23);
        for (int i = 20; i < 23; ++i)
            QVERIFY(c.equipments().at(i).isOnline());
    }

    // The controller goes while tests hold places and others wait: the waiting ones end without
    // a test, the held ones whenever their answer comes, and nothing is touched that is gone.
    void controllerGoes_midPass_waitingTestsEndQuietly() {
        HeldProbe network;
        ControllerFixture f;
        f.passTicker = std::make_unique<ManualTicker>();
        f.probe = network.probe();
        f.maxAttemptsInFlight = 3;
        storeDevices(f, 10);
        auto& c = f.start();
        QTRY_COMPARE(network.inFlight, 3);
        bool ended = false;
        auto awaited = [](MyEquipmentsController& controller, bool& done) -> QCoro::Task<> {
            QCoro::Task<> pass = controller.checkAllConnections();
            co_await std::move(pass);
            done = true;
        }(c, ended);
        f.controller.reset();
        QVERIFY(ended);
        network.releaseAll();
        QCoreApplication::processEvents();
        QCOMPARE(network.order.size(), 3);
        QVERIFY(network.held.empty());
    }
};

QTEST_MAIN(ReachabilitySchedulerTest)
#include "reachability_scheduler_test.moc"
