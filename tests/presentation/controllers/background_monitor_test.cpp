#include "presentation/controllers/background_monitor.h"

#include "support/controller_fixture.h"
#include "support/manual_ticker.h"
#include "support/recording_tray.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const QString kLoopback = u"127.0.0.1"_s;

// A controller over the fake network whose passes come from a ticker that the test moves, the
// watch over it with a tray that records; every pass that ends is counted.
struct MonitorFixture {
    MonitorFixture() {
        clock = std::make_shared<ManualClock>();
        saved.clock = clock;
        auto ownedTicker = std::make_unique<ManualTicker>(clock.get());
        ticker = ownedTicker.get();
        saved.passTicker = std::move(ownedTicker);
        auto& c = saved.start();
        passWatch = c.passFinished().connect([this] { ++passes; });
        monitor = std::make_shared<BackgroundMonitor>(
            saved.store,
            [this] { return std::shared_ptr<MyEquipmentsController>(saved.controller.get(), [](auto*) {}); },
            tray);
        // As the page does: the monitor's notices go to the banner.
        QObject::connect(monitor.get(), &BackgroundMonitor::noticeRequested,
                         [this](const SnackbarNotice& notice) { saved.banners.append(notice); });
        monitor->onInit();
    }
    ~MonitorFixture() { monitor->onClose(); }

    MyEquipmentsController& controller() { return *saved.controller; }

    // Saves a device on port `port` of 127.0.0.1 that answers or not; the test that follows
    // saving it gives the same answer.
    QString add(const QString& name, int port, bool online) {
        setOnline(port, online);
        auto& c = controller();
        if (!awaitValue(c.addManualEquipment(name, c.groups().at(0).id(), kLoopback, QString::number(port))))
            return {};
        return c.equipments().items().last().id();
    }
    void setOnline(int port, bool online) {
        saved.network.online[kLoopback + u':' + QString::number(port)] = online;
    }

    // One period of the watch, and the pass it starts to its end.
    void nextPass() {
        const int before = passes;
        ticker->advanceMs(10'000);
        QTRY_COMPARE(passes, before + 1);
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& m : tray->messages)
            texts.append(m.title + u" / "_s + m.message + (m.warning ? u" [aviso]"_s : QString()));
        return texts;
    }

    ControllerFixture saved;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingTray> tray = std::make_shared<RecordingTray>();
    ManualTicker* ticker = nullptr;
    std::shared_ptr<BackgroundMonitor> monitor;
    int passes = 0;
    Subscription passWatch;
};

} // namespace

class BackgroundMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void setting_offByDefault_nothingWatched() {
        MonitorFixture f;
        f.add(u"a"_s, 1, true);
        f.saved.network.attempts.clear();
        QVERIFY(!f.monitor->isEnabled().value());
        QVERIFY(!f.ticker->isActive());
        f.ticker->advanceMs(60'000);
        QCoreApplication::processEvents();
        QVERIFY(f.saved.network.attempts.isEmpty());
        QVERIFY(!f.tray->shown);
        QVERIFY(!f.monitor->keepsRunningWhenClosed());
        QVERIFY(f.saved.stored(BackgroundMonitor::kPreferenceKey).isEmpty());
    }

    // The choice is stored and read back by the next run; a damaged value is no choice.
    void setting_storedAndReadBack() {
        MonitorFixture f;
        QVERIFY(f.monitor->setEnabled(true));
        QCOMPARE(f.saved.stored(BackgroundMonitor::kPreferenceKey), u"true"_s);
        QVERIFY(f.tray->shown);
        QCOMPARE(f.ticker->periodMs(), qint64(10'000));
        QVERIFY(f.monitor->keepsRunningWhenClosed());

        // The next run over the same store, with the same saved devices.
        auto nextTray = std::make_shared<RecordingTray>();
        const auto restart = [&] {
            return std::make_shared<BackgroundMonitor>(
                f.saved.openStore(),
                [&] {
                    return std::shared_ptr<MyEquipmentsController>(f.saved.controller.get(), [](auto*) {});
                },
                nextTray);
        };
        {
            auto next = restart();
            next->onInit();
            QVERIFY(next->isEnabled().value());
            QVERIFY(nextTray->shown);
            next->onClose();
            QVERIFY(!nextTray->shown);
        }
        QVERIFY(f.monitor->setEnabled(false));
        QVERIFY(!f.tray->shown);
        QVERIFY(!f.ticker->isActive());
        QCOMPARE(f.saved.stored(BackgroundMonitor::kPreferenceKey), u"false"_s);
        for (const QString& damaged : {u"sim"_s, u"1x"_s, QString()}) {
            f.saved.storeRaw(BackgroundMonitor::kPreferenceKey, damaged);
            auto next = restart();
            next->onInit();
            QVERIFY2(!next->isEnabled().value(), qPrintable(damaged));
            QVERIFY(!nextTray->shown);
        }
    }

    void setting_refusedByTheStore_staysOffWithABanner() {
        MonitorFixture f;
        f.saved.refusal->refuseAll = true;
        QVERIFY(!f.monitor->setEnabled(true));
        QVERIFY(!f.monitor->isEnabled().value());
        QVERIFY(!f.ticker->isActive());
        QVERIFY(!f.tray->shown);
        QCOMPARE(f.saved.bannerTexts(),
                 QStringList{u"Erro ao Salvar / "_s + RefusingPreferenceStore::kReason + u" [erro]"_s});
    }

    // Passes go on with the tab not shown; while the tab is shown too, the tab and the watch
    // share one pass per period instead of making one each.
    void passes_everyPeriod_whicheverTabIsShown() {
        MonitorFixture f;
        f.add(u"a"_s, 1, true);
        f.add(u"b"_s, 2, false);
        QVERIFY(f.monitor->setEnabled(true));
        f.saved.network.attempts.clear();
        f.controller().setActiveTab(PageTabs::kDiscovery); // as the page tells it at start
        QVERIFY(!f.controller().isAutoPingActive());

        f.ticker->advanceMs(9'999);
        QCoreApplication::processEvents();
        QVERIFY(f.saved.network.attempts.isEmpty());
        f.nextPass();
        QCOMPARE(f.saved.network.attempts, (QStringList{u"127.0.0.1:1"_s, u"127.0.0.1:2"_s}));
        f.nextPass();
        QCOMPARE(f.saved.network.attempts.size(), 4);

        f.controller().setActiveTab(PageTabs::kMyDevices); // the tab tests once at once
        QTRY_COMPARE(f.saved.network.attempts.size(), 6);
        const int passesBefore = f.passes;
        f.ticker->advanceMs(30'000);
        QTRY_COMPARE(f.passes, passesBefore + 3);
        QCoreApplication::processEvents();
        QCOMPARE(f.passes, passesBefore + 3);
        QCOMPARE(f.saved.network.attempts.size(), 12);

        // Either of the two alone keeps the passes going; neither stops them for the other.
        f.controller().setActiveTab(PageTabs::kDiscovery);
        f.nextPass();
        QCOMPARE(f.saved.network.attempts.size(), 14);
        f.controller().setActiveTab(PageTabs::kMyDevices);
        QTRY_COMPARE(f.saved.network.attempts.size(), 16);
        QVERIFY(f.monitor->setEnabled(false));
        QVERIFY(f.ticker->isActive());
        f.nextPass();
        QCOMPARE(f.saved.network.attempts.size(), 18);
        f.controller().setActiveTab(PageTabs::kDiscovery);
        QVERIFY(!f.ticker->isActive());
    }

    // Results of one device pass after pass (the first also that of the test that follows saving
    // it), and what the passes said.
    void twoFailuresInARow_data() {
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<QStringList>("messages");
        const QString down = u"Atenção / Inversor Telhado ficou offline [aviso]"_s;
        const QString back = u"Dispositivos Online / Inversor Telhado voltou a responder"_s;
        QTest::newRow("one lost test") << QList<bool>{true, true, false, true, true} << QStringList{};
        QTest::newRow("two lost tests") << QList<bool>{true, true, false, false, false} << QStringList{down};
        QTest::newRow("down and back")
            << QList<bool>{true, false, false, true, true} << QStringList{down, back};
        QTest::newRow("flapping") << QList<bool>{true, false, true, false, true, false} << QStringList{};
        // Where a device starts from is no change: down at start, then back.
        QTest::newRow("down from the start") << QList<bool>{false, false, false, true} << QStringList{back};
        QTest::newRow("back needs one test")
            << QList<bool>{true, false, false, true, false, false} << QStringList{down, back, down};
    }
    void twoFailuresInARow() {
        QFETCH(QList<bool>, results);
        QFETCH(QStringList, messages);
        MonitorFixture f;
        QVERIFY(f.monitor->setEnabled(true));
        f.add(u"Inversor Telhado"_s, 7, results.front());
        for (qsizetype i = 0; i < results.size(); ++i) {
            f.setOnline(7, results.at(i));
            f.nextPass();
        }
        QCOMPARE(f.messages(), messages);
        // The status dot keeps showing the last test, whatever the watch thinks.
        QCOMPARE(f.controller().equipments().at(0).isOnline(), results.back());
    }

    // Many devices turning in one pass make one notification, not one each.
    void onePass_oneNotification_namingTheDevices() {
        MonitorFixture f;
        QVERIFY(f.monitor->setEnabled(true));
        const QStringList names = {u"Inversor Telhado"_s, u"PDU 3"_s, u"Câmera Portão"_s, u"Switch Sala"_s};
        for (int i = 0; i < names.size(); ++i)
            f.add(names.at(i), 10 + i, true);
        f.nextPass();
        QCOMPARE(f.tray->status, SystemTray::Status::AllOnline);
        QVERIFY(f.tray->toolTip.endsWith(u"Todos os 4 dispositivos respondem"_s));

        for (int port : {10, 11, 12})
            f.setOnline(port, false);
        f.nextPass(); // one failure each: nothing yet
        QVERIFY(f.tray->messages.isEmpty());
        QCOMPARE(f.tray->status, SystemTray::Status::AllOnline);
        f.nextPass();
        QCOMPARE(
            f.messages(),
            QStringList{
                u"Atenção / 3 dispositivos ficaram offline: Inversor Telhado, PDU 3, Câmera Portão [aviso]"_s});
        QCOMPARE(f.tray->status, SystemTray::Status::SomeOffline);
        QVERIFY(f.tray->toolTip.endsWith(u"3 de 4 dispositivos offline"_s));

        // Two come back and one more goes in the same pass (its second failure): still one.
        f.setOnline(10, true);
        f.setOnline(11, true);
        f.setOnline(13, false);
        f.nextPass();
        f.nextPass();
        QCOMPARE(f.tray->messages.size(), 3);
        QCOMPARE(f.messages().at(1),
                 u"Dispositivos Online / 2 dispositivos voltaram a responder: Inversor Telhado, PDU 3"_s);
        QCOMPARE(f.messages().at(2), u"Atenção / Switch Sala ficou offline [aviso]"_s);

        // A device removed is no longer counted, and its state is forgotten.
        awaitTask(f.controller().removeEquipment(f.controller().equipments().at(2).id()));
        awaitTask(f.controller().removeEquipment(f.controller().equipments().at(2).id()));
        QCOMPARE(f.tray->status, SystemTray::Status::AllOnline);
        QVERIFY(f.tray->toolTip.endsWith(u"Todos os 2 dispositivos respondem"_s));
    }

    void trayCheckNow_startsAPassWhoseTurnsAreNotified() {
        MonitorFixture f;
        QVERIFY(f.monitor->setEnabled(true));
        f.add(u"PDU"_s, 5, true);
        f.nextPass();
        f.setOnline(5, false);
        f.tray->checkNowRequested.notify();
        QTRY_COMPARE(f.passes, 2);
        f.tray->checkNowRequested.notify();
        QTRY_COMPARE(f.passes, 3);
        QCOMPARE(f.messages(), QStringList{u"Atenção / PDU ficou offline [aviso]"_s});
    }

    // Without a tray the watch still tests on every tab, and the window is not kept.
    void noTray_watchesButDoesNotKeepTheWindow() {
        MonitorFixture f;
        f.tray->available = false;
        QVERIFY(f.monitor->setEnabled(true));
        QVERIFY(!f.monitor->isTrayAvailable());
        QVERIFY(!f.monitor->keepsRunningWhenClosed());
        QVERIFY(!f.tray->shown);
        f.add(u"a"_s, 1, true);
        f.saved.network.attempts.clear();
        f.nextPass();
        QCOMPARE(f.saved.network.attempts.size(), 1);
    }

    void notice_texts_data() {
        QTest::addColumn<QStringList>("down");
        QTest::addColumn<QStringList>("back");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QString();
        QTest::newRow("one down") << QStringList{u"Inversor Telhado"_s} << QStringList{}
                                  << u"Atenção|Inversor Telhado ficou offline"_s;
        QTest::newRow("three back") << QStringList{} << QStringList{u"A"_s, u"B"_s, u"C"_s}
                                    << u"Dispositivos Online|3 dispositivos voltaram a responder: A, B, C"_s;
        QTest::newRow("many down") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}
                                   << QStringList{}
                                   << u"Atenção|7 dispositivos ficaram offline: 1, 2, 3, 4, 5 e mais 2"_s;
        QTest::newRow("both") << QStringList{u"A"_s} << QStringList{u"B"_s}
                              << u"Atenção|A ficou offline\nB voltou a responder"_s;
        QTest::newRow("long name") << QStringList{u"  "_s + QString(80, u'x')} << QStringList{}
                                   << u"Atenção|"_s + QString(59, u'x') + u"… ficou offline"_s;
        // A name with an override reads in the order it was typed; a right-to-left one keeps its
        // direction to itself, in isolates, so the list around it stays in order.
        QTest::newRow("override in a name") << QStringList{u"\u202Eevil\u202Dgpj.exe"_s} << QStringList{}
                                            << u"Atenção|evilgpj.exe ficou offline"_s;
        QTest::newRow("right-to-left name")
            << QStringList{} << QStringList{u"\u05E9\u05DC\u05D5\u05DD"_s, u"B"_s}
            << u"Dispositivos Online|2 dispositivos voltaram a responder: \u2068\u05E9\u05DC\u05D5\u05DD\u2069, B"_s;
    }
    void notice_texts() {
        QFETCH(QStringList, down);
        QFETCH(QStringList, back);
        QFETCH(QString, expected);
        const MonitorNotice notice = monitorNotice(down, back);
        QCOMPARE(notice.message.isEmpty() ? QString() : notice.title + u'|' + notice.message, expected);
        QCOMPARE(notice.warning, !down.isEmpty());
    }
};

QTEST_MAIN(BackgroundMonitorTest)
#include "background_monitor_test.moc"
