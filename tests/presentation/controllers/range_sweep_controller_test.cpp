// "Buscar em faixa de IP" as its controller keeps it: the remembered ranges in the preference
// store (a damaged value reads as none), a refusal that sends nothing, the progress and devices
// found while a sweep runs, and a cancel that keeps what was found.

#include "presentation/controllers/range_sweep_controller.h"

#include "data/repositories/device_repository_impl.h"
#include "support/fake_device_datasource.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Joins a real repository to a fake data source that records what is sent. Each call of
// controller() builds a new controller over the same repository and preference file, so a second
// call stands for the next start of the program.
struct Fixture {
    Fixture() {
        datasource = std::make_shared<FakeDeviceDatasource>();
        repository = std::make_shared<DeviceRepositoryImpl>(datasource);
    }
    // A new store object each time, over one file path: values pass between stores through that
    // file.
    std::shared_ptr<SettingsPreferenceStore> store() const {
        return std::make_shared<SettingsPreferenceStore>(folder.filePath(u"preferences.ini"_s));
    }
    std::unique_ptr<RangeSweepController> controller() const {
        return std::make_unique<RangeSweepController>(repository, store(), systemTimeSource());
    }

    // Each fixture has its own folder, removed with it, so no test sees preferences saved by
    // another.
    QTemporaryDir folder;
    std::shared_ptr<FakeDeviceDatasource> datasource;
    std::shared_ptr<DeviceRepositoryImpl> repository;
};

} // namespace

class RangeSweepControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The stored form is one range text per line. A single fault empties the whole list; the good
    // lines are not picked out.
    void rememberedRanges_readFromTheStore_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("none") << QVariant() << QStringList();
        QTest::newRow("two") << QVariant(u"10.20.0.0/24\n10.30.0.1-10"_s)
                             << QStringList{u"10.20.0.0/24"_s, u"10.30.0.1-10"_s};
        QTest::newRow("not a text") << QVariant(QVariantMap{{u"a"_s, 1}}) << QStringList();
        // The first line is valid on its own, yet it is dropped along with the bad one.
        QTest::newRow("a line that is no range") << QVariant(u"10.20.0.0/24\n<b>oops</b>"_s) << QStringList();
        QTest::newRow("a range no sweep takes") << QVariant(u"10.0.0.0/8"_s) << QStringList();
        QStringList eleven;
        // Each of the eleven lines is a valid address, so only the count is wrong. The list reads
        // as empty and is not cut to ten.
        for (int i = 1; i <= 11; ++i)
            eleven.append(u"10.20.0.%1"_s.arg(i));
        QTest::newRow("more than ten") << QVariant(eleven.join(u'\n')) << QStringList();
    }

    void rememberedRanges_readFromTheStore() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, read);
        Fixture fixture;
        // An invalid variant stands for a key that was never written, so nothing is stored for
        // that row.
        if (stored.isValid())
            fixture.store()->setValue(RangeSweepController::kRememberedRangesKey, stored);
        QCOMPARE(fixture.controller()->rememberedRanges(), read);
    }

    // The latest first, each once, ten at most, and there again at the next start.
    void rememberedRanges_latestTenKept() {
        Fixture fixture;
        auto controller = fixture.controller();
        QSignalSpy changed(controller.get(), &RangeSweepController::rememberedRangesChanged);
        // An empty string from start() means the text was accepted. Each sweep is cancelled and
        // awaited before the next start, and is remembered even though it did not complete.
        for (int i = 1; i <= 12; ++i) {
            QCOMPARE(controller->start(u"10.20.0.%1"_s.arg(i)), QString());
            controller->cancel();
            QTRY_VERIFY(!controller->isRunning());
        }
        QCOMPARE(controller->start(u" 10.20.0.5 , 10.20.0.9"_s), QString());
        controller->cancel();
        QTRY_VERIFY(!controller->isRunning());
        // Already in the list, so it moves to the front and no second copy is added.
        QCOMPARE(controller->start(u"10.20.0.12"_s), QString());
        controller->cancel();
        QTRY_VERIFY(!controller->isRunning());
        // After the loop the list holds .12 down to .3. The pair goes in front and pushes out .3,
        // then .12 moves ahead of the pair, which leaves ten entries ending at .4.
        const QStringList expected{u"10.20.0.12"_s, u"10.20.0.5, 10.20.0.9"_s,
                                   u"10.20.0.11"_s, u"10.20.0.10"_s,
                                   u"10.20.0.9"_s,  u"10.20.0.8"_s,
                                   u"10.20.0.7"_s,  u"10.20.0.6"_s,
                                   u"10.20.0.5"_s,  u"10.20.0.4"_s};
        QCOMPARE(controller->rememberedRanges(), expected);
        // Twelve starts in the loop, one for the pair and one for the repeat: moving an entry to
        // the front also signals a change.
        QCOMPARE(changed.size(), 14);
        QCOMPARE(fixture.controller()->rememberedRanges(), expected);
    }

    void rate_keptInItsBoundsAndInTheStore() {
        Fixture fixture;
        auto controller = fixture.controller();
        QCOMPARE(controller->rate(), 1000);
        // Above the upper bound, so the value is cut to 10,000 and not refused.
        controller->setRate(20'000);
        QCOMPARE(controller->rate(), 10'000);
        controller->setRate(200);
        // A fresh controller reads 200 back from the file, and the repository must be sending at
        // that same rate.
        QCOMPARE(fixture.controller()->rate(), 200);
        QCOMPARE(fixture.repository->sendRate(), 200);
        // Text that is no number reads as the default of 1000.
        fixture.store()->setValue(RangeSweepController::kRateKey, u"fast"_s);
        QCOMPARE(fixture.controller()->rate(), 1000);
    }

    void refusedText_sendsNothingAndIsNotRemembered() {
        Fixture fixture;
        auto controller = fixture.controller();
        // One loopback address refuses the whole text, including the valid /24 before it.
        QCOMPARE(controller->start(u"10.20.0.0/24 127.0.0.1"_s),
                 u"\"127.0.0.1\" inclui endereços de loopback (127.0.0.0/8), que são deste computador."_s);
        QVERIFY(!controller->isRunning());
        QVERIFY(controller->rememberedRanges().isEmpty());
        // Leaves time for a send started by mistake to show up in the recorded targets.
        QTest::qWait(50);
        QVERIFY(fixture.datasource->unicastTargets.isEmpty());
    }

    // While it runs: sent of total, the devices that answered, the time left; cancelled, the
    // sending stops at once and the devices found stay counted.
    void running_progressThenCancel() {
        Fixture fixture;
        auto controller = fixture.controller();
        // 254 addresses at 50 a second take about 5.1 s, long enough to cancel midway.
        controller->setRate(50); // a /24 takes five seconds
        QSignalSpy finished(controller.get(), &RangeSweepController::finished);
        QCOMPARE(controller->start(u"10.9.0.0/24"_s), QString());
        QVERIFY(controller->isRunning());
        QCOMPARE(controller->total(), 254);
        QCOMPARE_GT(controller->secondsLeft(), 5);
        QTRY_VERIFY(controller->done() >= 5);
        // Two of the three replies are identical, so a count of two shows that a repeated answer
        // is not counted as another device.
        QVERIFY(fixture.datasource->arrive(
            {FakeDeviceDatasource::reply(1, FakeDeviceDatasource::kAdapterIndex, u"10.9.0.3"_s),
             FakeDeviceDatasource::reply(1, FakeDeviceDatasource::kAdapterIndex, u"10.9.0.3"_s),
             FakeDeviceDatasource::reply(2, FakeDeviceDatasource::kAdapterIndex, u"10.9.0.4"_s)}));
        QTRY_COMPARE(controller->devicesFound(), 2);
        controller->cancel();
        // Taken right after cancel() and compared again 100 ms later; at 50 a second, about five
        // more would have gone out by then.
        const qsizetype sent = fixture.datasource->unicastTargets.size();
        // The one-second limit is far below what the full sweep needs, so the signal can only come
        // from the cancel.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 1000);
        QCOMPARE(finished.first().at(0).toBool(), true);
        QVERIFY(!controller->isRunning());
        QCOMPARE(controller->devicesFound(), 2);
        QTest::qWait(100);
        QCOMPARE(fixture.datasource->unicastTargets.size(), sent);
        QCOMPARE_LT(controller->done(), 254);
    }
};

QTEST_MAIN(RangeSweepControllerTest)
#include "range_sweep_controller_test.moc"
