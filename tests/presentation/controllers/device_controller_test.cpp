/*
 * Checks that device replies become list rows as expected: which replies share a row, how address
 * conflicts and the category filter follow the list, how a scan starts and ends, and what happens
 * once the list is full. Devices are pushed into a repository, travel through its stream to the
 * controller, and the tests read the resulting rows, counts, notices and scan figures back from
 * the controller. Delivery runs through the event loop, so the tests poll or await before they
 * compare. Most tests use a fake repository; two put the real one under the controller, over a
 * fake datasource or over a real UDP socket.
 */
#include "presentation/controllers/device_controller.h"

#include "build_settings.h"
#include "core/shared_udp_socket.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/entities/model_catalogue.h"
#include "support/await.h"
#include "support/fake_device_datasource.h"
#include "support/fake_device_repository.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

// Model and host get defaults because most tests tell devices apart by MAC and address alone.
// Tests of the filter pass a model, and the row table passes a host to mark single replies.
Device device(const QString& mac, const QString& ip, const QString& modelo = u"1"_s,
              const QString& host = u"h"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = modelo});
}

// Takes the first member id of the named category, so the filter test follows the catalogue
// instead of repeating its ids. The category must have at least one member, since front() on an
// empty list is undefined.
QString modelOf(const QString& category) {
    for (const auto& entry : ModelCatalogue::categories()) {
        if (entry.name == category)
            return QString::number(entry.memberIds.front());
    }
    // A name the catalogue lacks gives an empty model rather than an error, so a misspelt category
    // shows up only as a device missing from the filtered list.
    return {};
}

// The use case, the controller and the test share one repository object. That lets a test set
// failure or adapterCount before a scan and read sends or reportsEnded after it, without going
// through the controller.
struct Fixture {
    Fixture() {
        repository = std::make_shared<FakeDeviceRepository>();
        controller =
            std::make_unique<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
        // Has to come before the first device is sent: the tests that build their own controller
        // keep to the same order.
        controller->onInit();
    }
    // Pushes devices through the repository's stream and waits until the controller has them.
    void arrive(const QList<Device>& devices) { QVERIFY(repository->arrive(devices)); }
    // Addresses come in row order, so comparing the result with a list checks the position of each
    // row as well as its content.
    QStringList ips() const {
        QStringList result;
        for (const auto& d : controller->devices().items())
            result.append(d.ip());
        return result;
    }

    // Declared ahead of the controller, so it is built first and released last; members are
    // destroyed in reverse order.
    std::shared_ptr<FakeDeviceRepository> repository;
    std::unique_ptr<DeviceController> controller;
};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it fills the table for the slot with the same name without that ending, which then runs
// once per row.
class DeviceControllerTest : public QObject {
    Q_OBJECT

private slots:
    void replies_sameMacTwice_replacedInPlaceWithLatestAddress() {
        Fixture f;
        f.arrive(
            {device(u"AA"_s, u"10.0.0.1"_s), device(u"BB"_s, u"10.0.0.2"_s), device(u"AA"_s, u"10.0.0.9"_s)});
        QCOMPARE(f.ips(), (QStringList{u"10.0.0.9"_s, u"10.0.0.2"_s}));
    }

    // The adapter name and local address belong to the reply, not to the device, so they must
    // change together with the IP. A row with the new IP but still "Ethernet 2" would point at the
    // wrong network.
    void replies_sameMacThroughTwoAdapters_oneRowWithTheLatestAdapter() {
        Fixture f;
        f.arrive({device(u"AA"_s, u"192.168.10.20"_s).receivedThrough(u"Ethernet 2"_s, u"192.168.10.5"_s),
                  device(u"BB"_s, u"192.168.20.30"_s).receivedThrough(u"Wi-Fi"_s, u"192.168.20.8"_s),
                  device(u"AA"_s, u"192.168.20.20"_s).receivedThrough(u"Wi-Fi"_s, u"192.168.20.8"_s)});
        QCOMPARE(f.ips(), (QStringList{u"192.168.20.20"_s, u"192.168.20.30"_s}));
        const Device& both = f.controller->devices().at(0);
        QCOMPARE(both.adapterName(), u"Wi-Fi"_s);
        QCOMPARE(both.localAddress(), u"192.168.20.8"_s);
    }

    // Configured MACs are matched as exact text. Only the test for an unconfigured MAC looks past
    // spelling, as the lower-case factory row in the table below shows.
    void replies_macDiffersOnlyInCase_twoRows() {
        Fixture f;
        f.arrive({device(u"aa:bb"_s, u"10.0.0.1"_s), device(u"AA:BB"_s, u"10.0.0.2"_s)});
        QCOMPARE(f.controller->devices().size(), 2);
    }

    // Which replies share a row: a configured MAC address by itself, an unset or factory-default
    // one only together with the address it answered from. Each reply is "MAC@IP"; the rows are
    // listed the same way, in their order.
    void replies_rowPerConfiguredMacOrUnconfiguredMacAndAddress_data() {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("rows");
        // Counts addresses held by more than one row, not the rows involved.
        QTest::addColumn<int>("conflicts");
        // Goes to the controller's constructor as the most rows the list may hold.
        QTest::addColumn<int>("limit");
        const QString zero = u"00:00:00:00:00:00"_s;
        const QString factory = QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC);
        QStringList pairs;
        // Cuts the constant into pairs of characters, so it must be written without separators:
        // "AABBCC" would become "aa:bb:cc". The result is the same MAC in another spelling.
        for (int i = 0; i < factory.size(); i += 2)
            pairs.append(factory.mid(i, 2).toLower());
        const QString factoryWritten = pairs.join(u':');
        // Swaps only the last character, giving a MAC that a comparison by prefix would wrongly
        // take for the factory default.
        const QString nextToFactory = factory.chopped(1) + u'1';
        const auto at = [](const QString& mac, int host) { return u"%1@10.0.0.%2"_s.arg(mac).arg(host); };
        const int unlimited = int(DeviceController::kMaxFoundDevices);

        QTest::newRow("zero MAC, two addresses: two devices")
            << QStringList{at(zero, 1), at(zero, 2)} << QStringList{at(zero, 1), at(zero, 2)} << 0
            << unlimited;
        QTest::newRow("zero MAC, same address in every round: one device")
            << QStringList{at(zero, 1), at(zero, 2), at(zero, 1), at(zero, 2), at(zero, 1)}
            << QStringList{at(zero, 1), at(zero, 2)} << 0 << unlimited;
        QTest::newRow("zero MAC written without separators")
            << QStringList{at(u"000000000000"_s, 1), at(u"000000000000"_s, 2), at(u"000000000000"_s, 1)}
            << QStringList{at(u"000000000000"_s, 1), at(u"000000000000"_s, 2)} << 0 << unlimited;
        QTest::newRow("unset MAC, two addresses and a repeat")
            << QStringList{at(u"---"_s, 1), at(u"---"_s, 2), at(u"---"_s, 2)}
            << QStringList{at(u"---"_s, 1), at(u"---"_s, 2)} << 0 << unlimited;
        QTest::newRow("factory MAC, two addresses and a repeat")
            << QStringList{at(factory, 1), at(factory, 2), at(factory, 1)}
            << QStringList{at(factory, 1), at(factory, 2)} << 0 << unlimited;
        QTest::newRow("factory MAC in lower case with colons")
            << QStringList{at(factoryWritten, 1), at(factoryWritten, 2)}
            << QStringList{at(factoryWritten, 1), at(factoryWritten, 2)} << 0 << unlimited;
        // Both MACs count as unconfigured and the address is equal, yet the MAC text is still part
        // of the identity, so the replies do not merge.
        QTest::newRow("zero and factory MAC on one address: two devices, one conflict")
            << QStringList{at(zero, 1), at(factory, 1)} << QStringList{at(zero, 1), at(factory, 1)} << 1
            << unlimited;
        QTest::newRow("unconfigured device that changes address cannot be told from a new one")
            << QStringList{at(zero, 1), at(zero, 7)} << QStringList{at(zero, 1), at(zero, 7)} << 0
            << unlimited;
        QTest::newRow("configured device that changes address stays one row, latest address")
            << QStringList{at(u"02:5A:E0:00:00:01"_s, 1), at(u"02:5A:E0:00:00:02"_s, 2),
                           at(u"02:5A:E0:00:00:01"_s, 7)}
            << QStringList{at(u"02:5A:E0:00:00:01"_s, 7), at(u"02:5A:E0:00:00:02"_s, 2)} << 0 << unlimited;
        // The third reply replaces row 0 at the address it already had. The conflict count must
        // stay at 1, so a replacement may not count its address a second time.
        QTest::newRow("configured and zero MAC on one address: two devices, one conflict")
            << QStringList{at(u"02:5A:E0:00:00:01"_s, 1), at(zero, 1), at(u"02:5A:E0:00:00:01"_s, 1)}
            << QStringList{at(u"02:5A:E0:00:00:01"_s, 1), at(zero, 1)} << 1 << unlimited;
        QTest::newRow("a factory-like MAC that is configured is matched alone")
            << QStringList{at(nextToFactory, 1), at(nextToFactory, 2)} << QStringList{at(nextToFactory, 2)}
            << 0 << unlimited;
        // With a limit of 3, the fourth reply finds no room and is dropped, while the fifth
        // matches row 1 and is taken. The lookup for a known device therefore has to come before
        // the check for room.
        QTest::newRow("full list: new unconfigured devices left out, listed ones still replaced")
            << QStringList{at(zero, 1), at(zero, 2), at(zero, 3), at(zero, 4), at(zero, 2)}
            << QStringList{at(zero, 1), at(zero, 2), at(zero, 3)} << 0 << 3;
    }

    void replies_rowPerConfiguredMacOrUnconfiguredMacAndAddress() {
        QFETCH(QStringList, replies);
        QFETCH(QStringList, rows);
        QFETCH(int, conflicts);
        QFETCH(int, limit);
        auto repository = std::make_shared<FakeDeviceRepository>();
        DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository, limit);
        controller.onInit();
        // Counts every reply that passes through the stream. The number of rows cannot tell when
        // delivery is over, because replies that replace a row or are dropped never change it.
        int seen = 0;
        const Subscription counter = repository->onDeviceDiscovered().listen([&](const Device&) { ++seen; });
        for (int i = 0; i < replies.size(); ++i) {
            const QStringList parts = replies[i].split(u'@');
            // The host tells the replies apart, so a replaced row shows the latest one.
            repository->devices.add(device(parts[0], parts[1], u"1"_s, u"reply-%1"_s.arg(i)));
        }
        QTRY_COMPARE(seen, replies.size());

        QStringList listed;
        for (const Device& row : controller.devices().items())
            listed.append(row.mac() + u'@' + row.ip());
        QCOMPARE(listed, rows);
        QCOMPARE(controller.ipConflictCount(), conflicts);
        // Each row shows the latest reply of its device.
        for (const Device& row : controller.devices().items()) {
            const qsizetype latest = replies.lastIndexOf(row.mac() + u'@' + row.ip());
            if (row.identity().ip.isEmpty())
                continue; // a configured MAC's latest reply may have come from elsewhere
            QCOMPARE(row.host(), u"reply-%1"_s.arg(latest));
        }
    }

    void ipConflicts_followAppendsReplacesAndClearing() {
        Fixture f;
        f.arrive(
            {device(u"A"_s, u"10.0.0.5"_s), device(u"B"_s, u"10.0.0.5"_s), device(u"C"_s, u"10.0.0.6"_s)});
        QCOMPARE(f.controller->ipConflictCount(), 1);
        QVERIFY(f.controller->hasIpConflict(u"10.0.0.5"_s));
        QVERIFY(!f.controller->hasIpConflict(u"10.0.0.6"_s));
        QVERIFY(!f.controller->hasIpConflict(u"10.0.0.7"_s));

        // Three on one address and two on another count as two conflicts.
        f.arrive({device(u"D"_s, u"10.0.0.5"_s), device(u"E"_s, u"10.0.0.6"_s)});
        QCOMPARE(f.controller->ipConflictCount(), 2);

        // A device that moves away ends the conflict it was part of.
        f.arrive({device(u"E"_s, u"10.0.0.8"_s)});
        QCOMPARE(f.controller->ipConflictCount(), 1);
        QVERIFY(!f.controller->hasIpConflict(u"10.0.0.6"_s));

        f.controller->clearDevices();
        QCOMPARE(f.controller->ipConflictCount(), 0);
        QVERIFY(!f.controller->hasIpConflict(u"10.0.0.5"_s));
        // A was row 0 before clearing. If its MAC still led to that row, this reply would be taken
        // as a replacement in an empty list instead of being appended.
        f.arrive({device(u"A"_s, u"10.0.0.5"_s)});
        QCOMPARE(f.controller->devices().size(), 1); // the MAC index was cleared too
    }

    // With nothing selected, all devices pass, even those whose model fits none of the chosen
    // categories. Once something is selected, a device passes if its model is in at least one
    // selected category.
    void filter_selectedCategoriesCombineWithOr() {
        Fixture f;
        f.arrive({device(u"1"_s, u"10.0.0.1"_s, modelOf(u"Inversores"_s)),
                  device(u"2"_s, u"10.0.0.2"_s, modelOf(u"PDUs"_s)),
                  device(u"3"_s, u"10.0.0.3"_s, modelOf(u"Sensores e Monitoramento"_s)),
                  device(u"4"_s, u"10.0.0.4"_s, u"39"_s), device(u"5"_s, u"10.0.0.5"_s, u"99"_s)});
        QCOMPARE(f.controller->filteredDevices().size(), 5);

        f.controller->toggleCategory(u"Inversores"_s);
        f.controller->toggleCategory(u"PDUs"_s);
        // A name outside the catalogue is accepted into the selection but matches no device, so
        // the result is still decided by the two real categories.
        f.controller->toggleCategory(u"Não é categoria"_s);
        QStringList passing;
        for (const auto& d : f.controller->filteredDevices())
            passing.append(d.mac());
        QCOMPARE(passing, (QStringList{u"1"_s, u"2"_s}));

        // A second toggle takes the category out again. The unknown name stays selected behind it,
        // and only device 1 still passes.
        f.controller->toggleCategory(u"PDUs"_s);
        QCOMPARE(f.controller->filteredDevices().size(), 1);
        QCOMPARE(f.controller->selectedCategories().items(),
                 (QList<QString>{u"Inversores"_s, u"Não é categoria"_s}));
        f.controller->clearCategoryFilter();
        QCOMPARE(f.controller->filteredDevices().size(), 5);
        QCOMPARE(f.controller->allCategories().size(), 7);
    }

    void startDiscovery_runsAboutThreeSeconds_andIgnoresASecondStart() {
        Fixture f;
        f.arrive({device(u"OLD"_s, u"10.0.0.1"_s)});
        f.controller->toggleCategory(u"PDUs"_s);

        QElapsedTimer clock;
        clock.start();
        // The scan is already under way when this call returns: the flag is set and the old list
        // is gone before the task is awaited. The task is kept so that the test can act during the
        // scan and await its end later.
        auto scan = f.controller->startDiscovery();
        QVERIFY(f.controller->isScanning().value());
        QVERIFY(f.controller->devices().isEmpty());
        QCOMPARE(f.controller->selectedCategories().size(), 1); // the filter survives a new scan

        f.arrive({device(u"NEW"_s, u"10.0.0.2"_s)});
        // A start during a running scan returns a finished task and has no effect: NEW stays
        // listed, which a second clearing would have removed, and the repository still counts a
        // single send.
        auto ignored = f.controller->startDiscovery();
        QVERIFY(ignored.isReady());
        QCOMPARE(f.controller->devices().size(), 1);
        QCOMPARE(f.repository->sends, 1);

        QCOMPARE(f.repository->reportsEnded, 0);
        awaitTask(std::move(scan));
        QVERIFY(!f.controller->isScanning().value());
        // The lower bound leaves 100 ms for timer inaccuracy; the upper one is wide so that a slow
        // machine does not fail the test.
        QVERIFY2(clock.elapsed() >= 2900 && clock.elapsed() < 6000,
                 qPrintable(QString::number(clock.elapsed())));
        // The scan's figures end with it.
        QCOMPARE(f.repository->reportsEnded, 1);

        // Replies after the end of the scan are still listed.
        f.arrive({device(u"LATE"_s, u"10.0.0.3"_s)});
        QCOMPARE(f.controller->devices().size(), 2);
    }

    // Clearing by hand also drops the filter, unlike a new scan, which keeps it. The running scan
    // is left alone, so A can be listed again straight afterwards.
    void clearDevices_duringScan_emptiesListAndFilter_scanGoesOn() {
        Fixture f;
        auto scan = f.controller->startDiscovery();
        f.arrive({device(u"A"_s, u"10.0.0.1"_s)});
        f.controller->toggleCategory(u"PDUs"_s);
        f.controller->clearDevices();
        QVERIFY(f.controller->devices().isEmpty());
        QVERIFY(f.controller->selectedCategories().isEmpty());
        QVERIFY(f.controller->isScanning().value());
        f.arrive({device(u"A"_s, u"10.0.0.1"_s)});
        QCOMPARE(f.controller->devices().size(), 1);
        awaitTask(std::move(scan));
        QVERIFY(!f.controller->isScanning().value());
    }

    // The failure is set before the start. The awaited task must finish normally, since an
    // exception leaving it would fail the test, and well under a second, which shows that the scan
    // does not wait out its window for replies that cannot come.
    void startDiscovery_useCaseFails_endsAtOnceWithoutError() {
        Fixture f;
        f.repository->failure = u"bind: Address already in use"_s;
        QElapsedTimer clock;
        clock.start();
        awaitTask(f.controller->startDiscovery());
        QVERIFY(!f.controller->isScanning().value());
        QVERIFY(clock.elapsed() < 1000);
    }

    void startDiscovery_noActiveAdapter_oneRedBannerPerScan() {
        Fixture f;
        QList<SnackbarNotice> banners;
        // Collects each notice in order, so the size of the list tells how many banners have been
        // raised over all three scans.
        QObject::connect(f.controller.get(), &DeviceController::noticeRequested,
                         [&](const SnackbarNotice& notice) { banners.append(notice); });

        f.repository->adapterCount = 0;
        QElapsedTimer clock;
        clock.start();
        auto scan = f.controller->startDiscovery();
        QTRY_COMPARE(banners.size(), 1);
        QVERIFY(clock.elapsed() < 1000); // told at once, not at the end
        QCOMPARE(banners[0].title, u"Atenção"_s);
        QCOMPARE(banners[0].message, u"Nenhum adaptador de rede ativo"_s);
        QVERIFY(banners[0].isError);
        awaitTask(std::move(scan));
        QVERIFY(clock.elapsed() >= 2900); // the scan runs its course as any other
        QCOMPARE(banners.size(), 1);

        f.repository->adapterCount = 2; // a cable plugged in
        awaitTask(f.controller->startDiscovery());
        QCOMPARE(banners.size(), 1);

        // The third scan must raise a second banner: the notice is limited to one per scan, not
        // one per controller. Each scan runs its full length, which makes this a slow test.
        f.repository->adapterCount = 0;
        awaitTask(f.controller->startDiscovery());
        QCOMPARE(banners.size(), 2);
    }

    // With the real transport: a port held by another program without sharing cannot be bound,
    // and every scan from then on ends at once with that same failure.
    void startDiscovery_bindFailed_everyScanEndsAtOnce() {
        QUdpSocket holder;
        // Port 0 lets the system pick a free port, and DontShareAddress keeps others from binding
        // it. The port number can be read only after this bind, so the datasource has to be
        // created afterwards.
        QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0, QAbstractSocket::DontShareAddress));

        auto transport = std::make_shared<DeviceUdpDatasourceImpl>(holder.localPort(),
                                                                   QHostAddress(QHostAddress::LocalHost));
        auto repository = std::make_shared<DeviceRepositoryImpl>(transport, holder.localPort());
        DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository);
        controller.onInit();

        // The second attempt shows that a failed bind leaves nothing behind that would make the
        // next scan look started and run its full time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            awaitTask(controller.startDiscovery());
            QVERIFY(!controller.isScanning().value());
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        }
        // Zero means that no socket is bound.
        QCOMPARE(transport->localPort(), quint16(0));
        // The controller keeps the error to itself, so the transport is asked directly here to
        // prove that bind was the cause of the early end. If no error is thrown, QFAIL records the
        // failure and leaves the test.
        try {
            awaitTask(transport->initSocket());
            QFAIL("bind reported success");
        } catch (const SocketError& error) {
            QVERIFY2(error.message().contains(u"bind"_s), qPrintable(error.message()));
        }
    }

    // Past its limit the list takes no new device; replies of listed devices still update their
    // rows, and the devices left out are counted in one red banner once the replies settle.
    void fullList_newDevicesLeftOutAndReportedOnce_listedOnesStillUpdate() {
        QList<SnackbarNotice> banners;
        auto repository = std::make_shared<FakeDeviceRepository>();
        // A limit of 3 lets a handful of devices fill the list. No scan is started: replies are
        // listed, and the overflow is reported, without one.
        DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository, 3);
        QObject::connect(&controller, &DeviceController::noticeRequested,
                         [&](const SnackbarNotice& notice) { banners.append(notice); });
        controller.onInit();
        QList<Device> burst;
        for (int i = 1; i <= 7; ++i)
            burst.append(device(u"AA:00:00:00:00:0%1"_s.arg(i), u"10.0.0.%1"_s.arg(i)));
        // Sent last on purpose, when the list is already full: device 2 sits in row 1 and must
        // still take its new address.
        burst.append(device(u"AA:00:00:00:00:02"_s, u"10.0.0.99"_s)); // a listed device moved
        for (const auto& d : burst)
            repository->devices.add(d);
        QTRY_COMPARE(controller.devices().size(), 3);
        // This address comes with the last reply of the burst, so once it shows, devices 4 to 7
        // have been turned away as well.
        QTRY_COMPARE(controller.devices().at(1).ip(), u"10.0.0.99"_s);
        QVERIFY(banners.isEmpty()); // not while replies may still come
        // The banner waits until replies stop, so the time allowed is tied to the scan window
        // instead of the default timeout of the macro.
        QTRY_COMPARE_WITH_TIMEOUT(banners.size(), 1, 2 * int(DeviceController::kScanWindow.count()));
        QCOMPARE(banners[0].title, u"Lista de dispositivos cheia"_s);
        // Seven devices for three rows leave 4 out. The moved device is already listed and does
        // not add to that number.
        QCOMPARE(banners[0].message,
                 u"4 dispositivo(s) novo(s) não listado(s): a lista mostra até 3 dispositivos."_s);
        QVERIFY(banners[0].isError);

        // After clearing there is room again, and nothing old is reported.
        controller.clearDevices();
        repository->devices.add(device(u"BB:00:00:00:00:01"_s, u"10.0.1.1"_s));
        QTRY_COMPARE(controller.devices().size(), 1);
        // That no banner comes cannot be polled for, so the test waits a little longer than one
        // scan window before it counts. A number left over from before the clearing would have
        // been reported by then.
        QTest::qWait(int(DeviceController::kScanWindow.count()) + 200);
        QCOMPARE(banners.size(), 1);
    }

    // A flood of made-up devices through the real repository, during a scan and after it: the
    // list and the scan's figures keep at most the bound of found devices, while every reply is
    // counted, the conflicts of the listed devices are right, and late replies are counted apart.
    void floodOfDistinctDevices_listAndReportStayBoundedAndCountEveryReply() {
        auto datasource = std::make_shared<FakeDeviceDatasource>();
        auto repository = std::make_shared<DeviceRepositoryImpl>(datasource);
        DeviceController controller(std::make_shared<DiscoverDevices>(repository), repository);
        controller.onInit();
        // Taken from the controller so that the flood exceeds the limit whatever its value is.
        const int bound = int(DeviceController::kMaxFoundDevices);
        constexpr int kBeyond = 600;

        auto scan = controller.startDiscovery();
        QList<Datagram> flood;
        // Two listed devices share an address: one conflict.
        flood.append(FakeDeviceDatasource::reply(0));
        // Reply 1 is given the sender address of reply 0. Both go first so that they are certain
        // to be listed; a pair arriving beyond the bound would show no conflict.
        flood.append(FakeDeviceDatasource::reply(1, FakeDeviceDatasource::kAdapterIndex,
                                                 FakeDeviceDatasource::reply(0).senderAddress));
        // Starts at 2 because the first two are already in, which makes bound + kBeyond replies in
        // total. They arrive in index order, so reply i lands in row i as long as there is room.
        for (int i = 2; i < bound + kBeyond; ++i)
            flood.append(FakeDeviceDatasource::reply(i));
        QVERIFY(datasource->arrive(flood));
        QTRY_COMPARE(controller.devices().size(), qsizetype(bound));
        QCOMPARE(controller.ipConflictCount(), 1);
        ScanReport report = controller.lastScanReport();
        QCOMPARE(report.adapters.size(), 1);
        // Replies are counted without a limit, while the device count stops at the bound. The
        // moreDevices flag then tells that the device count is a minimum and not the true number.
        QCOMPARE(report.adapters.first().replies, bound + kBeyond);
        QCOMPARE(report.adapters.first().devices, bound);
        QVERIFY(report.adapters.first().moreDevices);

        awaitTask(std::move(scan));
        // After the scan: a listed device answers from another address and new ones keep
        // coming; the row follows, the scan's figures do not.
        QVERIFY(datasource->arrive(
            {FakeDeviceDatasource::reply(5, FakeDeviceDatasource::kAdapterIndex, u"10.1.250.1"_s),
             FakeDeviceDatasource::reply(bound + kBeyond),
             FakeDeviceDatasource::reply(bound + kBeyond + 1)}));
        // Reply 5 comes back from a new address and updates row 5, although the list is full and
        // the scan is over. The two other indexes lie just past the flood, so they are new devices
        // and find no room.
        QTRY_COMPARE(controller.devices().at(5).ip(), u"10.1.250.1"_s);
        QCOMPARE(controller.devices().size(), qsizetype(bound));
        // The report is a copy taken at the time of the call, so it has to be fetched again to see
        // the late replies.
        report = controller.lastScanReport();
        QCOMPARE(report.adapters.first().replies, bound + kBeyond);
        QCOMPARE(report.adapters.first().devices, bound);
        // The update of row 5 and the two devices left out all count as late, whether or not they
        // changed the list. The cast is there because QCOMPARE wants both sides to have the same
        // type.
        QCOMPARE(report.lateReplies, qint64(3));
    }
};

// Creates an application object without a GUI, which supplies the event loop for timers and
// sockets and needs no display. The moc include after it is required because a class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DeviceControllerTest)
#include "device_controller_test.moc"
