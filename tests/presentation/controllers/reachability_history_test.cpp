/*
 * Checks the record of past reachability tests kept for each saved device, and the texts and
 * banners made from it. HistoryFixture drives the controller with a hand-moved clock and a table
 * of answers: a test sets who is online, runs pass(), then reads the history, the row text or the
 * banners. Since pass() moves the clock only after its tests are over, times must be captured
 * before calling it. The text functions are also tested alone, with fixed inputs.
 */
#include "presentation/widgets/my_devices/reachability_texts.h"
#include "support/controller_fixture.h"
#include "support/manual_clock.h"

using namespace Qt::StringLiterals;

namespace {

// Wall-clock spans here are in milliseconds; connect times are in microseconds.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Saved devices over a clock that the test moves and a network that answers from a table; each
// attempt to reach a device takes the time the table gives it.
struct HistoryFixture {
    // The clock and the attempt hook are in place before start(), so even the first test of a
    // device runs on controlled time.
    HistoryFixture() {
        saved.clock = clock;
        saved.network.duringAttempt = [this](const QString& target) {
            // Moving the steady clock during the attempt is what gives it a duration: with 12,400
            // in the table, the history must record exactly 12,400. Targets not in the table take
            // no time.
            clock->steady += connectMicros.value(target, 0);
        };
        saved.start();
    }
    MyEquipmentsController& c() { return *saved.controller; }
    // Adding a device also starts a test of it. Events are processed so that its result is
    // recorded before the id of the newest device, the last in the list, is returned.
    QString add(const QString& name, const QString& ip) {
        awaitValue(c().addManualEquipment(name, c().groups().at(0).id(), ip, u"80"_s));
        QCoreApplication::processEvents();
        return c().equipments().at(c().equipments().size() - 1).id();
    }
    void setOnline(const QString& ip, bool online, qint64 micros = 0) {
        saved.network.online.insert(ip + u":80"_s, online);
        connectMicros.insert(ip + u":80"_s, micros);
    }
    // One pass, then ten seconds go by, as with the tab open.
    void pass() {
        // Cleared first, so the banners read afterwards belong to this pass alone.
        saved.banners.clear();
        awaitTask(c().checkAllConnections());
        clock->advanceMs(10 * kSecond);
    }
    // Oldest result first, "+" for online and "-" for offline. A device without a history gives an
    // empty string.
    QString results(const QString& id) {
        const ReachabilityHistory* history = c().reachabilityHistory(id);
        QString strip;
        for (int i = 0; history && i < history->size(); ++i)
            strip.append(history->at(i).online ? u'+' : u'-');
        return strip;
    }

    // Declared before the controller fixture, so the clock and the table are destroyed after it;
    // the attempt hook uses both.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QHash<QString, qint64> connectMicros;
    ControllerFixture saved;
};

} // namespace

class ReachabilityHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void eachTest_recordsWhenResultAndConnectTime_keepsTheLatestTen() {
        HistoryFixture f;
        const QString pdu = f.add(u"PDU 3"_s, u"10.0.0.3"_s);
        QCOMPARE(f.results(pdu), u"-"_s); // the test that goes with adding it
        f.setOnline(u"10.0.0.3"_s, true, 12'400);
        // Captured before pass(), which moves the clock ten seconds on once the tests are done.
        const qint64 firstPassAt = f.clock->wallMs;
        f.pass();
        const ReachabilitySample* latest = f.c().reachabilityHistory(pdu)->latest();
        QVERIFY(latest);
        QCOMPARE(latest->atMs, firstPassAt);
        QVERIFY(latest->online);
        QCOMPARE(latest->connectMicros, qint64(12'400));
        QCOMPARE(f.c().reachabilityHistory(pdu)->lastSeenMs(), firstPassAt);

        f.setOnline(u"10.0.0.3"_s, false);
        // Twelve passes exceed the ten places, so both the first offline result and the online one
        // are pushed out. The last-seen time must therefore be kept apart from the samples.
        for (int i = 0; i < 12; ++i)
            f.pass();
        // Ten kept, all offline now; when it was last seen outlives the ring.
        QCOMPARE(f.results(pdu), QString(10, u'-'));
        // A failed attempt has no connect time, which is marked by -1 and not by 0.
        QCOMPARE(f.c().reachabilityHistory(pdu)->latest()->connectMicros, qint64(-1));
        QCOMPARE(f.c().reachabilityHistory(pdu)->lastSeenMs(), firstPassAt);

        f.setOnline(u"10.0.0.3"_s, true, 800);
        // One new result drops the oldest, leaving nine offline and one online at the end.
        f.pass();
        QCOMPARE(f.results(pdu), QString(9, u'-') + u'+');

        // Removed, the device's history goes with it.
        awaitTask(f.c().removeEquipment(pdu));
        QVERIFY(!f.c().reachabilityHistory(pdu));
    }

    // The elapsed time is cut down to whole units of the largest one that fits: 2 min 59 s reads
    // as 2 min, and 23 h 59 min as 23 h. Days have separate singular and plural forms.
    void lastSeenAgo_data() {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("just now") << qint64(0) << u"há menos de 1 min"_s;
        QTest::newRow("59 s") << 59 * kSecond << u"há menos de 1 min"_s;
        QTest::newRow("1 min") << kMinute << u"há 1 min"_s;
        QTest::newRow("2 min 59 s") << 2 * kMinute + 59 * kSecond << u"há 2 min"_s;
        QTest::newRow("59 min") << 59 * kMinute << u"há 59 min"_s;
        QTest::newRow("1 h") << kHour << u"há 1 h"_s;
        QTest::newRow("23 h 59 min") << kDay - kMinute << u"há 23 h"_s;
        QTest::newRow("1 day") << kDay + kHour << u"há 1 dia"_s;
        QTest::newRow("3 days") << 3 * kDay << u"há 3 dias"_s;
        // A last-seen time in the future gives a negative span, which reads like the shortest one.
        QTest::newRow("clock set back") << -5 * kMinute << u"há menos de 1 min"_s;
    }

    void lastSeenAgo() {
        QFETCH(qint64, elapsed);
        QFETCH(QString, text);
        // Any fixed moment would do here, as only the difference between the two arguments decides
        // the text.
        const qint64 seen = 1741356309000;
        QCOMPARE(ReachabilityTexts::lastSeenAgo(seen, seen + elapsed), text);
    }

    // Rounded to the nearest millisecond, halves upwards: 12,400 gives 12 and 12,500 gives 13. A
    // time that would round to zero is shown as "<1 ms".
    void connectTime_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("loopback") << qint64(90) << u"<1 ms"_s;
        QTest::newRow("half a millisecond rounds up") << qint64(500) << u"1 ms"_s;
        QTest::newRow("12.4 ms") << qint64(12'400) << u"12 ms"_s;
        QTest::newRow("12.5 ms") << qint64(12'500) << u"13 ms"_s;
        QTest::newRow("slow") << qint64(1'987'000) << u"1987 ms"_s;
    }

    void connectTime() {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(ReachabilityTexts::connectTime(micros), text);
    }

    // What a row shows after its address as time goes by: a device that answers in 12 ms, goes
    // quiet, and is looked at again later and later.
    void rowStatus_overTime() {
        HistoryFixture f;
        const QString id = f.add(u"Inversor 1"_s, u"10.0.0.1"_s);
        // Reads the history, the online state and the clock anew at each call, so the text can
        // change with time alone, without another test.
        const auto rowText = [&] {
            const SavedEquipment& device = f.c().equipments().at(0);
            return ReachabilityTexts::rowStatus(f.c().reachabilityHistory(id), device.isOnline(),
                                                f.clock->currentMSecsSinceEpoch());
        };
        // Tested once at adding, never answered: nothing to say yet.
        QCOMPARE(rowText(), QString());

        f.setOnline(u"10.0.0.1"_s, true, 12'000);
        f.pass();
        QCOMPARE(rowText(), u"12 ms"_s);
        f.setOnline(u"10.0.0.1"_s, true, 3'000);
        f.pass();
        QCOMPARE(rowText(), u"3 ms"_s);

        f.setOnline(u"10.0.0.1"_s, false);
        f.pass(); // last seen 20 s ago now
        QCOMPARE(rowText(), u"há menos de 1 min"_s);
        // Now 2 min 20 s since the last answer. The advances add up: the next gives 3 h 2 min 20
        // s, and the one after that 1 day and 3 hours, of which only the largest unit is shown.
        f.clock->advanceMs(2 * kMinute);
        QCOMPARE(rowText(), u"há 2 min"_s);
        f.clock->advanceMs(3 * kHour);
        QCOMPARE(rowText(), u"há 3 h"_s);
        f.clock->advanceMs(kDay);
        QCOMPARE(rowText(), u"há 1 dia"_s);

        // The last answer came in the second pass, ten seconds after the first. The expected text
        // is formatted from the timestamp, not written out, because local time depends on the
        // machine's time zone.
        QCOMPARE(ReachabilityTexts::lastSeenLine(f.c().reachabilityHistory(id)->lastSeenMs().value()),
                 u"Visto pela última vez: "_s + QDateTime::fromMSecsSinceEpoch(1741356309000 + 10 * kSecond)
                                                    .toString(u"dd/MM/yyyy HH:mm:ss"_s));
    }

    void statusChanges_oneBannerPerPass_silentWithoutChanges() {
        HistoryFixture f;
        f.c().setActiveTab(PageTabs::kMyDevices);
        // Set online before being added, so the test at adding already finds them online and the
        // first pass sees no change to announce.
        for (const auto& ip : {u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.3"_s})
            f.setOnline(ip, true);
        f.add(u"Inversor 1"_s, u"10.0.0.1"_s);
        f.add(u"PDU 3"_s, u"10.0.0.2"_s);
        f.add(u"Sensor Câmara"_s, u"10.0.0.3"_s);
        f.pass();
        QCOMPARE(f.saved.bannerTexts(), QStringList{});

        // Two changes in the same pass share one banner, with the names in list order.
        f.setOnline(u"10.0.0.1"_s, false);
        f.setOnline(u"10.0.0.2"_s, false);
        f.pass();
        QCOMPARE(f.saved.bannerTexts(),
                 QStringList{u"Atenção / 2 dispositivos ficaram offline: Inversor 1, PDU 3 [erro]"_s});

        // Both are still offline, but only a change of state is announced.
        f.pass();
        QCOMPARE(f.saved.bannerTexts(), QStringList{});

        // With changes both ways, the losses come first and the banner keeps its error form. Each
        // line has its own count, here in the singular.
        f.setOnline(u"10.0.0.1"_s, true);
        f.setOnline(u"10.0.0.3"_s, false);
        f.pass();
        QCOMPARE(f.saved.bannerTexts(),
                 QStringList{u"Atenção / 1 dispositivo ficou offline: Sensor Câmara\n"
                             "1 dispositivo voltou a ficar online: Inversor 1 [erro]"_s});

        // Only a return this time, so the title differs and the error mark is absent.
        f.setOnline(u"10.0.0.2"_s, true);
        f.pass();
        QCOMPARE(f.saved.bannerTexts(),
                 QStringList{u"Dispositivos Online / 1 dispositivo voltou a ficar online: PDU 3"_s});

        // Nobody is looking: the next change says nothing.
        f.c().setActiveTab(PageTabs::kDiscovery);
        f.setOnline(u"10.0.0.2"_s, false);
        // The pass still tests the device and finds it offline; only the banner is held back.
        f.pass();
        QCOMPARE(f.saved.bannerTexts(), QStringList{});
    }

    void statusChanges_manyDevices_namesAFewAndCountsTheRest() {
        HistoryFixture f;
        f.c().setActiveTab(PageTabs::kMyDevices);
        // Eight devices change together: the first five are named and the other 8 - 5 = 3 are
        // given as a number.
        for (int i = 1; i <= 8; ++i) {
            f.setOnline(u"10.0.1.%1"_s.arg(i), true);
            f.add(u"PDU %1"_s.arg(i), u"10.0.1.%1"_s.arg(i));
        }
        f.pass();
        for (int i = 1; i <= 8; ++i)
            f.setOnline(u"10.0.1.%1"_s.arg(i), false);
        f.pass();
        QCOMPARE(
            f.saved.bannerTexts(),
            QStringList{
                u"Atenção / 8 dispositivos ficaram offline: PDU 1, PDU 2, PDU 3, PDU 4, PDU 5 e mais 3 [erro]"_s});
    }
};

QTEST_MAIN(ReachabilityHistoryTest)
#include "reachability_history_test.moc"
