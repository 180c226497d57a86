/*
 * Checks how devices found on the network are tied to saved ones by MAC address, and how a saved
 * device found elsewhere is offered its new address. Found devices enter through a fake repository
 * and reach the device controller; the matcher sits between that controller and the saved list,
 * and its results are read either directly from `match` or as address offers on the saved-devices
 * controller. The matcher is built on first use, so a test decides whether it exists before or
 * after devices are saved. Tests of offers must build it before devices arrive, and must let the
 * event loop run where an update is not immediate.
 */
#include "presentation/controllers/saved_device_matcher.h"

#include "build_settings.h"
#include "domain/entities/mac_address.h"
#include "presentation/controllers/device_controller.h"
#include "support/controller_fixture.h"
#include "support/fake_device_repository.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// `match_data` uses Device as a column type, and Qt Test handles column types through the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Device)

namespace {

const QString kEquipmentsKey = u"saved_equipments_v1"_s;
// The macro expands to a plain literal, to which the `_s` suffix cannot be attached, hence
// QStringLiteral.
const QString kFactoryMac = QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC);

// Only the MAC, address and port vary between tests; host and model are fixed, so no expectation
// here can hang on them.
Device found(const QString& mac, const QString& ip, const QString& porta = u"80"_s) {
    return Device(DeviceFields{.host = u"pdu"_s, .mac = mac, .ip = ip, .modelo = u"2"_s, .porta = porta});
}

// Saved devices in a temporary store, found devices pushed as replies would bring them, and the
// matcher between the two, as the page sets it up.
struct MatchFixture {
    MatchFixture() {
        found->onInit();
        saved.start();
        // `saved` keeps ownership of the controller. The matcher wants a shared_ptr, so this one
        // has an empty deleter; a real one would delete the controller twice.
        controller = std::shared_ptr<MyEquipmentsController>(saved.controller.get(), [](auto*) {});
    }
    MyEquipmentsController& c() { return *saved.controller; }
    // Saves a found device as the add dialog would, under `name`.
    void save(const Device& device, const QString& name) {
        // A failed QVERIFY in a helper returns from the helper only: the test is marked as failed
        // but carries on with its next line.
        QVERIFY(awaitValue(c().addEquipmentFromDiscovered(device, name, std::nullopt)));
    }
    void arrive(const QList<Device>& devices) {
        QVERIFY(repository->arrive(devices));
        // Runs the work the arrival may have queued, so that a test can compare offers right after
        // this call.
        QCoreApplication::processEvents();
    }
    // Builds the matcher at the first call and returns the same one afterwards. Some tests call it
    // as a bare statement, just to have it in place before devices arrive.
    SavedDeviceMatcher& matcher() {
        if (!_matcher)
            _matcher = std::make_unique<SavedDeviceMatcher>(found, controller);
        return *_matcher;
    }
    // Puts name and moved flag into one string per match, so that a single list comparison checks
    // which devices matched, in which order, and whether each is at another address.
    QStringList matchedNames(const Device& device) {
        QStringList names;
        for (const auto& ref : matcher().match(device).saved)
            names.append(ref.name + (ref.moved ? u" (mudou)"_s : QString()));
        return names;
    }
    // The offer as "ip:porta", or an empty string when the device has none. It reads the
    // controller's offers and does not build the matcher.
    QString offer(const QString& id) const {
        const auto& offers = saved.controller->addressOffers().items();
        return offers.contains(id) ? offers.value(id).ip + u':' + offers.value(id).porta : QString();
    }

    // Members are destroyed in reverse order, so `saved` must stay first: the matcher and the
    // non-owning `controller` pointer then go before the object they point to.
    ControllerFixture saved;
    std::shared_ptr<FakeDeviceRepository> repository = std::make_shared<FakeDeviceRepository>();
    // Both the scan use case and the controller get the same fake repository, so what `arrive`
    // pushes there is what this controller sees.
    std::shared_ptr<DeviceController> found =
        std::make_shared<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    std::shared_ptr<MyEquipmentsController> controller;
    std::unique_ptr<SavedDeviceMatcher> _matcher;
};

} // namespace

class SavedDeviceMatcherTest : public QObject {
    Q_OBJECT

private slots:
    void macMatchKey_data() {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("key");
        QTest::newRow("colons") << u"AA:BB:CC:00:11:22"_s << u"AABBCC001122"_s;
        QTest::newRow("lower case, dashes") << u"aa-bb-cc-00-11-22"_s << u"AABBCC001122"_s;
        QTest::newRow("dots and blanks") << u" aabb.cc00.1122 "_s << u"AABBCC001122"_s;
        QTest::newRow("bare") << u"aabbcc001122"_s << u"AABBCC001122"_s;
        // From here on the key is empty: such a MAC does not identify one device, so it must not
        // match anything.
        QTest::newRow("placeholder") << u"---"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("zeros") << u"00:00:00:00:00:00"_s << QString();
        QTest::newRow("short zeros") << u"0:0:0:0:0:0"_s << QString();
        QTest::newRow("factory default") << kFactoryMac << QString();
        // The second index counts the dot added by the first insert: twelve bare digits
        // aabbccddeeff would become aabb.ccdd.eeff.
        QTest::newRow("factory default, lower case with dots")
            << kFactoryMac.toLower().insert(4, u'.').insert(9, u'.') << QString();
    }

    void macMatchKey() {
        QFETCH(QString, mac);
        QFETCH(QString, key);
        // The `::` is needed because this slot has the same name as the function under test and
        // would hide it.
        QCOMPARE(::macMatchKey(mac), key);
    }

    // Which found devices a saved list of four recognises, and as what.
    void match_data() {
        QTest::addColumn<Device>("candidate");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("same MAC, same address")
            << found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s) << QStringList{u"Inversor 1"_s};
        QTest::newRow("other case and separators")
            << found(u"aa-bb-cc-00-11-22"_s, u"10.0.0.1"_s) << QStringList{u"Inversor 1"_s};
        QTest::newRow("blanks around the port")
            << found(u"AABBCC001122"_s, u"10.0.0.1"_s, u" 80"_s) << QStringList{u"Inversor 1"_s};
        QTest::newRow("other address")
            << found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.7"_s) << QStringList{u"Inversor 1 (mudou)"_s};
        QTest::newRow("other web port") << found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s, u"8080"_s)
                                        << QStringList{u"Inversor 1 (mudou)"_s};
        // The address equals that of "Inversor 1", but the last MAC digit differs: an address
        // alone is no match.
        QTest::newRow("unknown MAC") << found(u"AA:BB:CC:00:11:23"_s, u"10.0.0.1"_s) << QStringList{};
        // Even with the same MAC and the same address there is no match, since the key of an
        // all-zero MAC is empty.
        QTest::newRow("zero MAC of a saved zero-MAC device")
            << found(u"00:00:00:00:00:00"_s, u"10.0.0.2"_s) << QStringList{};
        QTest::newRow("factory MAC of a saved factory-MAC device")
            << found(kFactoryMac, u"10.0.0.3"_s) << QStringList{};
        QTest::newRow("one MAC saved twice") << found(u"DD:EE:FF:00:00:01"_s, u"10.0.0.4"_s)
                                             << QStringList{u"PDU 3"_s, u"PDU 3 (cópia) (mudou)"_s};
    }

    void match() {
        QFETCH(Device, candidate);
        QFETCH(QStringList, names);
        MatchFixture f;
        f.save(found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s), u"Inversor 1"_s);
        f.save(found(u"00:00:00:00:00:00"_s, u"10.0.0.2"_s), u"Zerado"_s);
        f.save(found(kFactoryMac, u"10.0.0.3"_s), u"De fábrica"_s);
        f.save(found(u"DD:EE:FF:00:00:01"_s, u"10.0.0.4"_s), u"PDU 3"_s);
        // A second record of the same device, as an import from another computer can leave.
        awaitValue(
            f.c().addManualEquipment(u"PDU 3 (cópia)"_s, f.c().groups().at(0).id(), u"10.0.9.4"_s, u"80"_s));
        const qsizetype last = f.c().equipments().size() - 1;
        // A manual add takes no MAC, so the record's fields are copied, given one and put back at
        // the same index. In lower case it still yields the key DDEEFF000001, the same as "PDU 3".
        auto fields = f.c().equipments().at(last).fields();
        fields.mac = u"dd:ee:ff:00:00:01"_s;
        f.c().equipments().replace(last, SavedEquipment(fields));

        QCOMPARE(f.matchedNames(candidate), names);
    }

    void scanFindsSavedDeviceElsewhere_offerAppearsAndNothingChangesUntilApplied() {
        MatchFixture f;
        f.save(found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s), u"Inversor 1"_s);
        f.save(found(u"AA:BB:CC:00:11:33"_s, u"10.0.0.2"_s), u"PDU 3"_s);
        const QString inverter = f.c().equipments().at(0).id();
        const QString pdu = f.c().equipments().at(1).id();
        // Built before the arrival, so that the offers come from the arrival itself and not from a
        // later call.
        f.matcher();
        const QString storedBefore = f.saved.stored(kEquipmentsKey);

        f.arrive(
            {found(u"aa:bb:cc:00:11:22"_s, u"10.0.0.9"_s), found(u"AA:BB:CC:00:11:33"_s, u"10.0.0.2"_s)});
        QCOMPARE(f.offer(inverter), u"10.0.0.9:80"_s);
        QCOMPARE(f.offer(pdu), QString()); // found where it was saved
        QCOMPARE(f.c().equipments().at(0).ip(), u"10.0.0.1"_s);
        // The whole stored text is compared, so even an unrelated rewritten member would show.
        QCOMPARE(f.saved.stored(kEquipmentsKey), storedBefore);

        // Emptying the table or a new scan that has not heard from it yet forgets nothing.
        f.found->clearDevices();
        QCoreApplication::processEvents();
        QCOMPARE(f.offer(inverter), u"10.0.0.9:80"_s);

        // Drops the attempts recorded up to now, so that the comparison below sees only the one
        // made by applying the offer.
        f.saved.network.attempts.clear();
        QVERIFY(awaitValue(f.c().applyAddressOffer(inverter)));
        QCOMPARE(f.c().equipments().at(0).ip(), u"10.0.0.9"_s);
        QCOMPARE(f.c().equipments().at(0).customName(), u"Inversor 1"_s);
        QCOMPARE(f.offer(inverter), QString());
        QCOMPARE(f.saved.network.attempts, QStringList{u"10.0.0.9:80"_s}); // tested like an edit
        QCOMPARE(f.saved.bannerTexts().last(), u"Atualizado / Novo endereço salvo: 10.0.0.9 · Porta 80"_s);

        // Stored at once, in the same thirteen members as before.
        const auto stored = nlohmann::ordered_json::parse(f.saved.stored(kEquipmentsKey).toStdString());
        QCOMPARE(QString::fromStdString(stored.at(0).at("ip").get<std::string>()), u"10.0.0.9"_s);
        QStringList keys;
        for (const auto& item : stored.at(0).items())
            keys.append(QString::fromStdString(item.key()));
        // ordered_json keeps members in the order they were parsed, so this checks their order in
        // the store as well as their names.
        QCOMPARE(keys, (QStringList{u"id"_s, u"customName"_s, u"host"_s, u"mac"_s, u"ip"_s, u"porta"_s,
                                    u"ziraOs"_s, u"hardware"_s, u"modelo"_s, u"groupId"_s, u"protocol"_s,
                                    u"createdAt"_s, u"updatedAt"_s}));

        // Applying twice does nothing more.
        QVERIFY(!awaitValue(f.c().applyAddressOffer(inverter)));
    }

    void severalSavedDevicesWithOneMac_allGetTheOffer_andEachIsAppliedOnItsOwn() {
        MatchFixture f;
        f.save(found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s), u"Inversor 1"_s);
        awaitValue(
            f.c().addManualEquipment(u"Inversor 1 bis"_s, f.c().groups().at(0).id(), u"10.0.0.5"_s, u"81"_s));
        auto fields = f.c().equipments().at(1).fields();
        // Same digits as the first device with other separators, so both records share one key
        // while their saved addresses differ.
        fields.mac = u"AA-BB-CC-00-11-22"_s;
        f.c().equipments().replace(1, SavedEquipment(fields));
        const QString first = f.c().equipments().at(0).id();
        const QString second = f.c().equipments().at(1).id();
        f.matcher();

        f.arrive({found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.20"_s, u"8080"_s)});
        QCOMPARE(f.offer(first), u"10.0.0.20:8080"_s);
        QCOMPARE(f.offer(second), u"10.0.0.20:8080"_s);

        QVERIFY(awaitValue(f.c().applyAddressOffer(second)));
        QCOMPARE(f.c().equipments().at(1).ip(), u"10.0.0.20"_s);
        QCOMPARE(f.c().equipments().at(1).porta(), u"8080"_s);
        QCOMPARE(f.c().equipments().at(0).ip(), u"10.0.0.1"_s);
        // Applying the second device's offer used up only that one; the first keeps its old
        // address and its own offer.
        QCOMPARE(f.offer(first), u"10.0.0.20:8080"_s);
    }

    void offerGoesWhenTheDeviceIsBackOrEditedToTheAddressOrRemoved() {
        MatchFixture f;
        f.save(found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s), u"Inversor 1"_s);
        f.save(found(u"AA:BB:CC:00:11:33"_s, u"10.0.0.2"_s), u"PDU 3"_s);
        const QString inverter = f.c().equipments().at(0).id();
        const QString pdu = f.c().equipments().at(1).id();
        f.matcher();
        f.arrive(
            {found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.9"_s), found(u"AA:BB:CC:00:11:33"_s, u"10.0.0.8"_s)});
        QCOMPARE(f.offer(inverter), u"10.0.0.9:80"_s);
        QCOMPARE(f.offer(pdu), u"10.0.0.8:80"_s);

        // The inverter answers again from where it was saved.
        f.arrive({found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s)});
        // Found at its saved address and port, the device has nothing left to offer.
        QCOMPARE(f.offer(inverter), QString());

        // The PDU is edited by hand to the new address (as the edit dialog does), then removed.
        f.found->clearDevices();
        f.c().equipments().replace(1, f.c().equipments().at(1).copyWith({.ip = u"10.0.0.8"_s}));
        // Nothing has run the event loop since the edit, so this retries while processing events
        // until the offer is gone.
        QTRY_COMPARE(f.offer(pdu), QString());
        f.arrive({found(u"AA:BB:CC:00:11:33"_s, u"10.0.0.7"_s)});
        QCOMPARE(f.offer(pdu), u"10.0.0.7:80"_s);
        awaitTask(f.c().removeEquipment(pdu));
        // A plain comparison: the offer must already be gone when the removal task ends.
        QCOMPARE(f.offer(pdu), QString());
    }

    void savedListLoadedAfterTheScan_rowsAreMatchedAndToldOnce() {
        MatchFixture f;
        f.save(found(u"AA:BB:CC:00:11:22"_s, u"10.0.0.1"_s), u"Inversor 1"_s);
        f.matcher();
        int told = 0;
        auto watch = f.matcher().observe([&] { ++told; });
        // A thousand reachability results change nothing a scan row shows.
        for (int i = 0; i < 1000; ++i)
            f.c().equipments().replace(0, f.c().equipments().at(0).copyWith({.isOnline = i % 2 == 0}));
        // A notification might be queued rather than sent at once; running events first gives it
        // the chance to show up before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
        awaitValue(f.c().addManualEquipment(u"m"_s, f.c().groups().at(0).id(), u"10.0.0.3"_s, u"80"_s));
        awaitValue(f.c().addManualEquipment(u"n"_s, f.c().groups().at(0).id(), u"10.0.0.4"_s, u"80"_s));
        // Two devices were added but one notification is expected: changes that come close
        // together are told as one.
        QTRY_COMPARE(told, 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included below; without
// it the class's meta-object would be undefined.
QTEST_MAIN(SavedDeviceMatcherTest)
#include "saved_device_matcher_test.moc"
