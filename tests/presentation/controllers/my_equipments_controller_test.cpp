#include "core/json_text.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "domain/entities/text_limit.h"
#include "support/controller_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Device)

namespace {

const QString kEquipmentsKey = u"saved_equipments_v1"_s;
const QString kGroupsKey = u"saved_groups_v1"_s;

Device found(const QString& mac, const QString& ip, const QString& porta = u"80"_s,
             const QString& host = u"pdu-01"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = u"2"_s, .porta = porta});
}

QString groupsJson(const QList<QPair<QString, QString>>& groups) {
    QStringList objects;
    for (const auto& [id, name] : groups)
        objects.append(u"{\"id\":\"%1\",\"name\":\"%2\"}"_s.arg(id, name));
    return u'[' + objects.join(u',') + u']';
}

QString deviceJson(const QString& id, const QString& ip, const QString& groupId) {
    return u"{\"id\":\"%1\",\"customName\":\"d%1\",\"ip\":\"%2\",\"groupId\":%3,"
           "\"createdAt\":\"2025-03-07T14:05:09.120\",\"updatedAt\":\"2025-03-07T14:05:09.120\"}"_s.arg(
               id, ip, groupId.isEmpty() ? u"null"_s : u'"' + groupId + u'"');
}

QStringList groupNames(MyEquipmentsController& c) {
    QStringList names;
    for (const auto& g : c.groups().items())
        names.append(g.name());
    return names;
}

} // namespace

class MyEquipmentsControllerTest : public QObject {
    Q_OBJECT

private slots:
    void loadData_emptyStore_makesGeralStoresItAndOpensItsCard() {
        ControllerFixture f;
        auto& c = f.start();
        QCOMPARE(groupNames(c), QStringList{u"Geral"_s});
        QVERIFY(c.equipments().isEmpty());
        const QString id = c.groups().at(0).id();
        QVERIFY(QRegularExpression(u"^[1-9][0-9]{12,}$"_s).match(id).hasMatch());
        QCOMPARE(f.stored(kGroupsKey), u"[{\"id\":\"%1\",\"name\":\"Geral\"}]"_s.arg(id));
        QCOMPARE(c.expandedGroups().value(id), true);
        QVERIFY(f.stored(kEquipmentsKey).isEmpty());
        QVERIFY(f.banners.isEmpty());
    }

    void loadData_deviceInUnknownGroup_movesToFirstGroupAndSavesOnce() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey, groupsJson({{u"10"_s, u"Loja"_s}, {u"20"_s, u"Obra"_s}}));
        f.storeRaw(kEquipmentsKey, u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"20"_s) + u","_s +
                                       deviceJson(u"2"_s, u"10.0.0.2"_s, u"99"_s) + u","_s +
                                       deviceJson(u"3"_s, u"10.0.0.3"_s, QString()) + u']');
        auto& c = f.start();
        QCOMPARE(c.equipments().size(), 3);
        QCOMPARE(c.equipments().at(0).groupId(), u"20"_s);
        QCOMPARE(c.equipments().at(1).groupId(), u"10"_s);
        QCOMPARE(c.equipments().at(2).groupId(), u"10"_s);
        QVERIFY(f.stored(kEquipmentsKey).contains(u"\"id\":\"2\""_s));
        QVERIFY(!f.stored(kEquipmentsKey).contains(u"\"99\""_s));
        QCOMPARE(c.expandedGroups().size(), 2);
    }

    void loadData_nothingToRepair_leavesStoredDevicesAlone() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey, groupsJson({{u"10"_s, u"Loja"_s}}));
        // Spaces that a save would drop: the text stays as it is only if nothing was saved.
        const QString devices = u"[ "_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u" ]"_s;
        f.storeRaw(kEquipmentsKey, devices);
        auto& c = f.start();
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(f.stored(kEquipmentsKey), devices);
    }

    // Our own rule: a stored list that cannot be read is copied aside before anything can
    // replace it, and the user hears of it once.
    void loadData_unreadableList_keepsACopyThatSurvivesLaterSaves_data() {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QStringList>("keptKeys");
        const QString goodGroups = groupsJson({{u"10"_s, u"Loja"_s}});
        const QString goodDevices = u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u']';
        QTest::newRow("groups not JSON")
            << u"{not json"_s << goodDevices << QStringList{kGroupsKey, kEquipmentsKey};
        QTest::newRow("device without ip")
            << goodGroups
            << u"[{\"id\":\"1\",\"customName\":\"x\",\"createdAt\":\"2025-01-01\",\"updatedAt\":\"2025-01-01\"}]"_s
            << QStringList{kEquipmentsKey};
        QTest::newRow("devices not an array") << goodGroups << u"{\"a\":1}"_s << QStringList{kEquipmentsKey};
        // A name no record may hold, which froze every click where it was drawn.
        QTest::newRow("name longer than a record holds")
            << goodGroups
            << u"["_s +
                   deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s)
                       .replace(u"\"d1\""_s, u'"' + QString(kMaxTextLength + 1, u'n') + u'"') +
                   u']'
            << QStringList{kEquipmentsKey};
        QStringList many;
        for (qsizetype i = 0; i <= EquipmentGroup::kMaxGroups; ++i)
            many.append(u"{\"id\":\"%1\",\"name\":\"G%1\"}"_s.arg(i));
        QTest::newRow("more groups than the program keeps")
            << u'[' + many.join(u',') + u']' << goodDevices << QStringList{kGroupsKey, kEquipmentsKey};
    }

    void loadData_unreadableList_keepsACopyThatSurvivesLaterSaves() {
        QFETCH(QString, groups);
        QFETCH(QString, devices);
        QFETCH(QStringList, keptKeys);
        ControllerFixture f;
        f.storeRaw(kGroupsKey, groups);
        f.storeRaw(kEquipmentsKey, devices);
        auto& c = f.start();
        QCOMPARE(f.banners.size(), 1);
        QVERIFY(f.banners[0].isError);
        QCOMPARE(f.banners[0].title, u"Erro"_s);

        // The user goes on working: both lists are saved again.
        QVERIFY(awaitValue(c.addManualEquipment(u"novo"_s, u"x"_s, u"10.9.9.9"_s, u"80"_s)));
        QVERIFY(awaitValue(c.addGroup(u"Nova"_s)));

        const QStringList keys = f.openStore()->keys();
        for (const QString& key : keptKeys) {
            const QString original = key == kGroupsKey ? groups : devices;
            const auto copies = keys.filter(
                QRegularExpression(u"^"_s + QRegularExpression::escape(key) + u"\\.unreadable-"_s));
            QCOMPARE(copies.size(), 1);
            QCOMPARE(f.stored(copies.front()), original);
        }
        QVERIFY(f.stored(kEquipmentsKey).contains(u"10.9.9.9"_s));
    }

    // What was set aside can be had back: the banner's button merges every record that can be
    // read, as an import would, and says how many came back and how many could not be read.
    void recover_setAsideLists_mergesTheReadableRecords() {
        ControllerFixture f;
        const QString devices = u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u',' +
                                deviceJson(u"2"_s, u"10.0.0.2"_s, u"20"_s) +
                                u",{\"id\":\"3\",\"customName\":\"sem ip\"},"_s +
                                deviceJson(u"4"_s, u"10.0.0.4"_s, QString()) + u']';
        // The groups cannot be read, so both lists are set aside.
        f.storeRaw(
            kGroupsKey,
            u"[{\"id\":\"10\",\"name\":\"Loja\"},{\"id\":\"20\"},{\"id\":\"30\",\"name\":\"Obra\"}]"_s);
        f.storeRaw(kEquipmentsKey, devices);
        auto& c = f.start();
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].actionLabel, u"Recuperar"_s);
        QVERIFY(f.banners[0].action);
        QVERIFY(c.equipments().isEmpty());
        // The user saves something before pressing the button.
        QVERIFY(awaitValue(c.addManualEquipment(u"novo"_s, QString(), u"10.0.0.2"_s, u"80"_s)));

        const qsizetype before = f.banners.size();
        f.banners[0].action();
        const QString recovered = u"Dados Recuperados / 2 grupo(s) e 2 dispositivo(s) recuperados; 2 "
                                  u"registro(s) não puderam ser lidos. "
                                  "A lista anterior continua guardada em \"Meus Dispositivos\"."_s;
        QTRY_VERIFY2(f.bannerTexts().mid(before).contains(recovered),
                     qPrintable(f.bannerTexts().join(u'\n')));
        // Device 2 has the address of the one saved meanwhile; device 4 had no group and goes
        // to the first one, as an import puts it.
        QCOMPARE(groupNames(c), (QStringList{u"Loja"_s, u"Obra"_s}));
        QCOMPARE(c.equipments().size(), 3);
        QCOMPARE(c.equipments().at(1).ip(), u"10.0.0.1"_s);
        QCOMPARE(c.equipments().at(1).groupId(), std::optional<QString>(u"10"_s));
        QCOMPARE(c.equipments().at(2).ip(), u"10.0.0.4"_s);
        QCOMPARE(c.equipments().at(2).groupId(), std::optional<QString>(u"10"_s));
        // Stored, and the copies are still there, still on offer: two records are not back.
        QCOMPARE(qsizetype(parseJsonText(f.stored(kEquipmentsKey)).size()), 3);
        QCOMPARE(qsizetype(parseJsonText(f.stored(kGroupsKey)).size()), 2);
        QCOMPARE(f.openStore()->keys().filter(u".unreadable-"_s).size(), 2);
        QCOMPARE(c.setAsideCopies().size(), 2);
    }

    // More groups than the program keeps: what fits comes back, never nothing, and the banner
    // says what was left behind. A copy whose every record came back is no longer kept.
    void recover_pastTheGroupBound_keepsWhatFitsAndSaysWhatWasLeft_data() {
        QTest::addColumn<QString>("lastGroupName"); // of the 1,001st group
        QTest::addColumn<QString>("banner");
        QTest::addColumn<int>("copiesLeft");
        QTest::newRow("a new name: left behind, its device to \"Geral\"")
            << u"Depósito"_s
            << u"Dados Recuperados / 1000 grupo(s) e 3 dispositivo(s) recuperados; 0 registro(s) não puderam "
               "ser lidos. 1 grupo(s) ficaram de fora por passar de 1000 grupos: \"Depósito\". Os 1 "
               "dispositivo(s) desses grupos foram para \"Geral\". A lista anterior continua guardada em "
               "\"Meus Dispositivos\"."_s
            << 2;
        QTest::newRow("a name already among them: everything is back, the copies go")
            << u"G7"_s
            << u"Dados Recuperados / 1000 grupo(s) e 3 dispositivo(s) recuperados; 0 registro(s) não "
               "puderam ser lidos."_s
            << 0;
    }

    void recover_pastTheGroupBound_keepsWhatFitsAndSaysWhatWasLeft() {
        QFETCH(QString, lastGroupName);
        QFETCH(QString, banner);
        QFETCH(int, copiesLeft);
        ControllerFixture f;
        QList<QPair<QString, QString>> groups{{u"0"_s, u"Geral"_s}};
        for (int i = 1; i < EquipmentGroup::kMaxGroups; ++i)
            groups.append({QString::number(i), u"G"_s + QString::number(i)});
        groups.append({u"1000"_s, lastGroupName});
        f.storeRaw(kGroupsKey, groupsJson(groups));
        f.storeRaw(kEquipmentsKey, u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"0"_s) + u',' +
                                       deviceJson(u"2"_s, u"10.0.0.2"_s, u"999"_s) + u',' +
                                       deviceJson(u"3"_s, u"10.0.0.3"_s, u"1000"_s) + u']');
        auto& c = f.start();
        QCOMPARE(c.setAsideCopies().size(), 2);
        QVERIFY(c.groups().isEmpty());

        const qsizetype before = f.banners.size();
        f.banners[0].action();
        QTRY_COMPARE(f.bannerTexts().mid(before), QStringList{banner});
        QCOMPARE(c.groups().size(), EquipmentGroup::kMaxGroups);
        QCOMPARE(c.groups().items().constLast().name(), u"G999"_s);
        QStringList placed;
        for (const auto& device : c.equipments().items())
            placed.append(device.ip() + u' ' + device.groupId().value_or(QString()));
        // The 1,001st group's device goes to "Geral", which is also the first group, where a
        // device of a group merged by name goes.
        QCOMPARE(placed, (QStringList{u"10.0.0.1 0"_s, u"10.0.0.2 999"_s, u"10.0.0.3 0"_s}));
        QCOMPARE(qsizetype(parseJsonText(f.stored(kGroupsKey)).size()), EquipmentGroup::kMaxGroups);
        QCOMPARE(qsizetype(parseJsonText(f.stored(kEquipmentsKey)).size()), 3);
        QCOMPARE(c.setAsideCopies().size(), copiesLeft);
        QCOMPARE(f.openStore()->keys().filter(u".unreadable-"_s).size(), copiesLeft);
    }

    // Once the banner is gone and the lists were saved again, the copy is still on offer after a
    // restart, until the user recovers it or lets it go; what the user has now is never lost.
    void setAsideCopy_afterARestart_isStillOfferedUntilDiscarded() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey, u"[{\"id\":\"10\",\"name\":\"Loja\"},{\"id\":\"20\"}]"_s);
        f.storeRaw(kEquipmentsKey, u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u']');
        {
            auto& c = f.start();
            QCOMPARE(c.setAsideCopies().size(), 2);
            QVERIFY(awaitValue(c.addGroup(u"Nova"_s)));
            QVERIFY(
                awaitValue(c.addManualEquipment(u"novo"_s, c.groups().at(0).id(), u"10.9.9.9"_s, u"80"_s)));
        }
        f.banners.clear();
        auto& c = f.start();
        QVERIFY(f.banners.isEmpty());
        QCOMPARE(c.setAsideCopies().size(), 2);

        c.recoverSetAsideLists();
        QTRY_COMPARE(f.banners.size(), 1);
        QCOMPARE(groupNames(c), (QStringList{u"Nova"_s, u"Loja"_s}));
        QCOMPARE(c.equipments().size(), 2);
        QCOMPARE(c.equipments().at(0).customName(), u"novo"_s);
        // One group record could not be read: the copy stays on offer.
        QCOMPARE(c.setAsideCopies().size(), 2);

        // A refused removal keeps the copies and is told as every refused save.
        f.refusal->refuseAll = true;
        QVERIFY(!awaitValue(c.discardSetAsideLists()));
        QCOMPARE(f.bannerTexts().constLast(), u"Erro ao Salvar / A alteração não foi salva: "_s +
                                                  RefusingPreferenceStore::kReason + u" [erro]"_s);
        QCOMPARE(c.setAsideCopies().size(), 2);

        f.refusal->refuseAll = false;
        QSignalSpy changed(&c, &MyEquipmentsController::setAsideCopiesChanged);
        QVERIFY(awaitValue(c.discardSetAsideLists()));
        QCOMPARE(changed.size(), 1);
        QVERIFY(c.setAsideCopies().isEmpty());
        QVERIFY(f.openStore()->keys().filter(u".unreadable-"_s).isEmpty());
        QCOMPARE(groupNames(c), (QStringList{u"Nova"_s, u"Loja"_s}));
        QCOMPARE(c.equipments().size(), 2);
        QVERIFY(f.start().setAsideCopies().isEmpty());
    }

    // A recovery the store refuses is told as every refused save; the lists stay what they were
    // and the copies stay on offer.
    void recover_refusedByTheStore_isToldAsARefusedSave() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey, u"{not json"_s);
        f.storeRaw(kEquipmentsKey, u"["_s + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u']');
        auto& c = f.start();
        QVERIFY(awaitValue(c.addGroup(u"Nova"_s)));
        f.refusal->refuseAll = true;
        const qsizetype before = f.banners.size();

        c.recoverSetAsideLists();
        QTRY_COMPARE(f.bannerTexts().mid(before),
                     QStringList{u"Erro ao Salvar / A alteração não foi salva: "_s +
                                 RefusingPreferenceStore::kReason + u" [erro]"_s});
        QCOMPARE(groupNames(c), QStringList{u"Nova"_s});
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(c.setAsideCopies().size(), 2);
    }

    void addGroup_namesAreTrimmedAndUniqueIgnoringCase() {
        ControllerFixture f;
        auto& c = f.start();
        QVERIFY(awaitValue(c.addGroup(u"  Instalação Norte  "_s)));
        QCOMPARE(groupNames(c), (QStringList{u"Geral"_s, u"Instalação Norte"_s}));
        QCOMPARE(c.expandedGroups().value(c.groups().at(1).id()), true);
        QVERIFY(f.stored(kGroupsKey).contains(u"Instalação Norte"_s));

        QVERIFY(!awaitValue(c.addGroup(u"INSTALAÇÃO NORTE"_s)));
        QVERIFY(!awaitValue(c.addGroup(u"   "_s)));
        QCOMPARE(f.bannerTexts(), QStringList{u"Erro / Já existe um grupo com este nome [erro]"_s});
        QCOMPARE(c.groups().size(), 2);
        QVERIFY(c.groups().at(0).id() != c.groups().at(1).id());
    }

    void editGroupName_ownNameInCapitalsWorks_anotherGroupsNameRefused() {
        ControllerFixture f;
        auto& c = f.start();
        QVERIFY(awaitValue(c.addGroup(u"Loja"_s)));
        const QString geral = c.groups().at(0).id();
        const QString loja = c.groups().at(1).id();

        QVERIFY(!awaitValue(c.editGroupName(geral, u" loja "_s)));
        QCOMPARE(f.bannerTexts(), QStringList{u"Erro / Já existe um grupo com este nome [erro]"_s});
        QVERIFY(awaitValue(c.editGroupName(loja, u" LOJA "_s)));
        QVERIFY(!awaitValue(c.editGroupName(u"missing"_s, u"Outra"_s)));
        QVERIFY(!awaitValue(c.editGroupName(loja, u"  "_s)));
        QCOMPARE(groupNames(c), (QStringList{u"Geral"_s, u"LOJA"_s}));
        QCOMPARE(c.groups().at(1).id(), loja);
        QVERIFY(f.stored(kGroupsKey).contains(u"LOJA"_s));
        QCOMPARE(f.banners.size(), 1);
    }

    void deleteGroup_removesItsDevicesAndCard_lastGroupComesBackOnNextAdd() {
        ControllerFixture f;
        auto& c = f.start();
        const QString geral = c.groups().at(0).id();
        awaitValue(c.addManualEquipment(u"a"_s, geral, u"10.0.0.1"_s, u"80"_s));
        awaitValue(c.addManualEquipment(u"b"_s, u"elsewhere"_s, u"10.0.0.2"_s, u"80"_s));
        awaitTask(c.deleteGroup(geral));
        QVERIFY(c.groups().isEmpty());
        QVERIFY(!c.expandedGroups().contains(geral));
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(f.stored(kGroupsKey), u"[]"_s);
        QVERIFY(!f.stored(kEquipmentsKey).contains(u"10.0.0.1"_s));

        QVERIFY(
            awaitValue(c.addEquipmentFromDiscovered(found(u"AA"_s, u"10.0.0.3"_s), QString(), std::nullopt)));
        QCOMPARE(groupNames(c), QStringList{u"Geral"_s});
        QCOMPARE(c.equipments().at(1).groupId(), c.groups().at(0).id());
    }

    void addEquipmentFromDiscovered_refusesWhatIsAlreadySaved_data() {
        QTest::addColumn<Device>("candidate");
        QTest::addColumn<bool>("saved");
        // Saved already: AA:01 at 10.0.0.1:80, and a manual device at 10.0.0.9:80 with no MAC.
        QTest::newRow("same MAC, other address") << found(u"AA:01"_s, u"10.0.0.50"_s) << false;
        QTest::newRow("same address and port, other MAC") << found(u"BB:02"_s, u"10.0.0.1"_s) << false;
        QTest::newRow("MAC in other case") << found(u"aa:01"_s, u"10.0.0.51"_s) << true;
        QTest::newRow("manual device's address, other port")
            << found(u"CC:03"_s, u"10.0.0.9"_s, u"8080"_s) << true;
        QTest::newRow("manual device's address and port") << found(u"CC:04"_s, u"10.0.0.9"_s) << false;
        QTest::newRow("placeholder MAC matches no manual device") << found(u"---"_s, u"10.0.0.60"_s) << true;
    }

    void addEquipmentFromDiscovered_refusesWhatIsAlreadySaved() {
        QFETCH(Device, candidate);
        QFETCH(bool, saved);
        ControllerFixture f;
        auto& c = f.start();
        QVERIFY(awaitValue(
            c.addEquipmentFromDiscovered(found(u"AA:01"_s, u"10.0.0.1"_s), u"Primeiro"_s, std::nullopt)));
        awaitValue(c.addManualEquipment(u"m"_s, c.groups().at(0).id(), u"10.0.0.9"_s, u"80"_s));
        f.banners.clear();

        QCOMPARE(awaitValue(c.addEquipmentFromDiscovered(candidate, u"x"_s, std::nullopt)), saved);
        QCOMPARE(c.equipments().size(), saved ? 3 : 2);
        if (saved)
            QVERIFY(f.banners.isEmpty());
        else
            QCOMPARE(
                f.bannerTexts(),
                QStringList{u"Atenção / Este dispositivo já está cadastrado em Meus Equipamentos [erro]"_s});
    }

    void addEquipmentFromDiscovered_copiesTheDeviceIntoANewRecord() {
        ControllerFixture f;
        auto& c = f.start();
        const QString geral = c.groups().at(0).id();
        QVERIFY(awaitValue(c.addGroup(u"Loja"_s)));
        const Device device(DeviceFields{.host = u"inv-7"_s,
                                         .mac = u"AA:BB"_s,
                                         .ip = u"10.0.0.7"_s,
                                         .modelo = u"33"_s,
                                         .porta = u"8080"_s,
                                         .ziraOs = u"3.1"_s,
                                         .hardware = u"B"_s});
        QVERIFY(awaitValue(c.addEquipmentFromDiscovered(device, QString(), u"gone"_s)));
        const SavedEquipment& record = c.equipments().at(0);
        QCOMPARE(record.customName(), u"inv-7"_s);
        QCOMPARE(record.groupId(), geral); // the chosen group no longer exists
        const QStringList fields = {record.host(),   record.mac(),      record.ip(),     record.porta(),
                                    record.ziraOs(), record.hardware(), record.modelo(), record.protocol()};
        QCOMPARE(fields, (QStringList{u"inv-7"_s, u"AA:BB"_s, u"10.0.0.7"_s, u"8080"_s, u"3.1"_s, u"B"_s,
                                      u"33"_s, u"http"_s}));
        QVERIFY(!record.isOnline());
        QVERIFY(f.stored(kEquipmentsKey).contains(u"inv-7"_s));

        const QString loja = c.groups().at(1).id();
        QVERIFY(awaitValue(c.addEquipmentFromDiscovered(found(u"CC"_s, u"10.0.0.8"_s), u"Nome"_s, loja)));
        QCOMPARE(c.equipments().at(1).groupId(), loja);
        QCOMPARE(c.equipments().at(1).customName(), u"Nome"_s);
    }

    void addManualEquipment_sameAddressTwice_addsBoth() {
        ControllerFixture f;
        auto& c = f.start();
        for (int i = 0; i < 2; ++i)
            QVERIFY(awaitValue(c.addManualEquipment(u"Portão"_s, u"g"_s, u"camera.local"_s, u"80"_s)));
        QCOMPARE(c.equipments().size(), 2);
        QCOMPARE(c.equipments().at(1).host(), u"Manual"_s);
        QCOMPARE(c.equipments().at(1).mac(), u"---"_s);
        QCOMPARE(c.equipments().at(1).groupId(), u"g"_s);
        QVERIFY(c.equipments().at(0).id() != c.equipments().at(1).id());
    }

    void removeAndMove_unknownIds_changeNothing_removeStillSaves() {
        ControllerFixture f;
        auto& c = f.start();
        awaitValue(c.addManualEquipment(u"a"_s, u"g"_s, u"10.0.0.1"_s, u"80"_s));
        const QString id = c.equipments().at(0).id();
        f.storeRaw(kEquipmentsKey, u"marker"_s);
        QVERIFY(awaitValue(c.updateEquipmentGroup(u"missing"_s, u"h"_s)));
        QCOMPARE(f.stored(kEquipmentsKey), u"marker"_s);
        awaitTask(c.removeEquipment(u"missing"_s));
        QVERIFY(f.stored(kEquipmentsKey).contains(id));

        QVERIFY(awaitValue(c.updateEquipmentGroup(id, u"h"_s)));
        QCOMPARE(c.equipments().at(0).groupId(), u"h"_s);
        awaitTask(c.removeEquipment(id));
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.stored(kEquipmentsKey), u"[]"_s);
    }

    // Every operation that stores a list: when the store refuses, the lists return to what is
    // stored, a red banner gives the store's reason, and the operation says nothing was saved.
    void storeRefuses_everyOperation_undoesTheChangeAndSaysWhy_data() {
        QTest::addColumn<QString>("operation");
        for (const char* name : {"addGroup", "editGroupName", "deleteGroup", "addEquipmentFromDiscovered",
                                 "addManualEquipment", "removeEquipment", "updateEquipmentGroup",
                                 "saveEquipments after an edit", "saveGroups after a rename"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void storeRefuses_everyOperation_undoesTheChangeAndSaysWhy() {
        QFETCH(QString, operation);
        ControllerFixture f;
        f.storeRaw(kGroupsKey, groupsJson({{u"10"_s, u"Loja"_s}, {u"20"_s, u"Obra"_s}}));
        f.storeRaw(kEquipmentsKey, u'[' + deviceJson(u"1"_s, u"10.0.0.1"_s, u"10"_s) + u',' +
                                       deviceJson(u"2"_s, u"10.0.0.2"_s, u"20"_s) + u']');
        auto& c = f.start();
        f.network.online.insert(u"10.0.0.1:80"_s, true);
        awaitTask(c.checkAllConnections());
        QVERIFY(c.equipments().at(0).isOnline());
        const QString storedGroups = f.stored(kGroupsKey);
        const QString storedEquipments = f.stored(kEquipmentsKey);
        const auto snapshot = [&c] {
            QStringList lines;
            for (const auto& g : c.groups().items())
                lines.append(g.id() + u' ' + g.name());
            for (const auto& e : c.equipments().items())
                lines.append(e.id() + u' ' + e.customName() + u' ' + e.ip() + u' ' +
                             e.groupId().value_or(QString()) + u' ' + e.createdAt().toIso8601() +
                             (e.isOnline() ? u" online"_s : QString()));
            return lines;
        };
        const QStringList before = snapshot();
        f.refusal->refuseAll = true;

        std::optional<bool> result;
        if (operation == u"addGroup"_s) {
            result = awaitValue(c.addGroup(u"Depósito"_s));
        } else if (operation == u"editGroupName"_s) {
            result = awaitValue(c.editGroupName(u"10"_s, u"Loja Nova"_s));
        } else if (operation == u"deleteGroup"_s) {
            awaitTask(c.deleteGroup(u"10"_s));
        } else if (operation == u"addEquipmentFromDiscovered"_s) {
            result =
                awaitValue(c.addEquipmentFromDiscovered(found(u"AA:BB"_s, u"10.0.0.9"_s), u"x"_s, u"10"_s));
        } else if (operation == u"addManualEquipment"_s) {
            result = awaitValue(c.addManualEquipment(u"x"_s, u"10"_s, u"10.0.0.9"_s, u"80"_s));
        } else if (operation == u"removeEquipment"_s) {
            awaitTask(c.removeEquipment(u"1"_s));
        } else if (operation == u"updateEquipmentGroup"_s) {
            result = awaitValue(c.updateEquipmentGroup(u"1"_s, u"20"_s));
        } else if (operation == u"saveEquipments after an edit"_s) {
            c.equipments().replace(0, c.equipments().at(0).copyWith({.customName = u"novo"_s}));
            result = awaitValue(c.saveEquipments());
        } else {
            c.groups().replace(0, EquipmentGroup(u"10"_s, u"novo"_s));
            result = awaitValue(c.saveGroups());
        }

        if (result)
            QCOMPARE(*result, false);
        QCOMPARE(snapshot(), before);
        QCOMPARE(f.bannerTexts(), QStringList{u"Erro ao Salvar / A alteração não foi salva: "_s +
                                              RefusingPreferenceStore::kReason + u" [erro]"_s});
        QCOMPARE(c.expandedGroups().value(u"10"_s), true);
        QCOMPARE(f.stored(kGroupsKey), storedGroups);
        QCOMPARE(f.stored(kEquipmentsKey), storedEquipments);
        // A second try, once the store takes it again, goes through.
        f.refusal->refuseAll = false;
        QVERIFY(awaitValue(c.addManualEquipment(u"y"_s, u"10"_s, u"10.0.0.8"_s, u"80"_s)));
        QCOMPARE(c.equipments().size(), before.size() - 2 + 1);
    }

    void storeRefuses_devicesAfterGroups_putsTheGroupsBack() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey, groupsJson({{u"10"_s, u"Loja"_s}, {u"20"_s, u"Obra"_s}}));
        f.storeRaw(kEquipmentsKey, u'[' + deviceJson(u"1"_s, u"10.0.0.1"_s, u"20"_s) + u']');
        auto& c = f.start();
        const QString storedGroups = f.stored(kGroupsKey);
        f.refusal->refuseKey = kEquipmentsKey;
        awaitTask(c.deleteGroup(u"20"_s));
        QCOMPARE(groupNames(c), (QStringList{u"Loja"_s, u"Obra"_s}));
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(f.stored(kGroupsKey), storedGroups);
        QCOMPARE(f.banners.size(), 1);
    }

    void storeRefuses_addTwice_neverShowsWhatIsNotStored() {
        ControllerFixture f;
        auto& c = f.start();
        f.refusal->refuseAll = true;
        const QString group = c.groups().at(0).id();
        QVERIFY(!awaitValue(c.addManualEquipment(u"x"_s, group, u"10.0.0.9"_s, u"80"_s)));
        QVERIFY(!awaitValue(c.addManualEquipment(u"x"_s, group, u"10.0.0.9"_s, u"80"_s)));
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.banners.size(), 2);
        QVERIFY(f.banners[1].isError);
    }

    void storeRefuses_noGroupYet_ensureGivesNoGroup() {
        ControllerFixture f;
        auto& c = f.start();
        awaitTask(c.deleteGroup(c.groups().at(0).id()));
        f.refusal->refuseAll = true;
        QCOMPARE(awaitValue(c.ensureGroupForNewEquipment()), QString());
        QVERIFY(c.groups().isEmpty());
        QVERIFY(!awaitValue(c.addEquipmentFromDiscovered(found(u"AA:BB"_s, u"10.0.0.9"_s), u"x"_s, {})));
        QVERIFY(c.equipments().isEmpty());
    }

    // A stored value nested far deeper than any list of ours is refused before it is parsed:
    // the program starts, keeps a copy and shows the banner, instead of running out of stack.
    void loadData_deeplyNestedStoredValue_isSetAsideNotParsed_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("groups") << kGroupsKey;
        QTest::newRow("devices") << kEquipmentsKey;
    }

    void loadData_deeplyNestedStoredValue_isSetAsideNotParsed() {
        QFETCH(QString, key);
        ControllerFixture f;
        const QString nested = QString(1000000, u'[') + QString(1000000, u']');
        f.storeRaw(key, nested);
        auto& c = f.start();
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.banners.size(), 1);
        QVERIFY(f.banners[0].isError);
        bool kept = false;
        for (const QString& k : SettingsPreferenceStore(f.storePath).keys())
            kept = kept || (k.startsWith(key + u".unreadable-"_s) && f.stored(k) == nested);
        QVERIFY(kept);
    }
};

QTEST_MAIN(MyEquipmentsControllerTest)
#include "my_equipments_controller_test.moc"
