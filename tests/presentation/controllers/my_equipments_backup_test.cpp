/*
 * Drives the export and import of MyEquipmentsController against a real store file, real backup
 * files and scripted file dialogs. Each test builds a ControllerFixture, puts raw lists in the
 * store if it needs them, calls start() to load them, queues the path the next dialog will return
 * and then awaits the export or import. It judges the outcome by the banners shown, the lists the
 * controller holds, the text in the store and the bytes on disk. Store text must be in place
 * before start(), and a dialog with no queued answer counts as cancelled, so each successful call
 * needs its own answer.
 */
#include "core/json_text.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/models/device_model.h"
#include "domain/entities/text_limit.h"
#include "support/controller_fixture.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The keys are spelled out instead of being taken from the datasource, so these tests also pin the
// names under which an installation finds its lists: with another key the raw text put here would
// not load.
const QString kGroupsKey = u"saved_groups_v1"_s;
const QString kEquipmentsKey = u"saved_equipments_v1"_s;

// Builds one device as JSON text. The id also goes into the name and the host, so a test can
// recognise a device by its host after the import has given it another id. Values are pasted in
// without escaping, so callers must not pass quotes or back slashes.
QString device(const QString& id, const QString& mac, const QString& ip, const QString& porta,
               const QString& groupId) {
    // All five values are filled in by one arg() call, so a percent sign inside a value is not
    // taken for a place marker. The creation time carries six decimals and no zone, which lets the
    // tests see that an import keeps it to the microsecond.
    return u"{\"id\":\"%1\",\"customName\":\"Câmera "
           u"%1\",\"host\":\"cam-%1\",\"mac\":\"%2\",\"ip\":\"%3\",\"porta\":\"%4\","
           "\"ziraOs\":\"2.0\",\"hardware\":\"B\",\"modelo\":\"35\",\"groupId\":\"%5\",\"protocol\":\"http\","
           "\"createdAt\":\"2025-03-07T14:05:09.120457\",\"updatedAt\":\"2025-03-08T10:00:00.000\"}"_s.arg(
               id, mac, ip, porta, groupId);
}

// A file that cannot be opened reads as empty, the same as an empty file; the caller's comparison
// with the expected text is what then fails.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed, and so flushed, when this returns; the controller can read it at once. A
// failed QVERIFY leaves only this helper: the test is marked as failed but its next lines still
// run.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The export's own time and the times that each reachability result renews vary from run to
// run; everything else must come out byte for byte.
QString withTimesMasked(const QByteArray& text) {
    // Matches the indented form only, with a blank after the colon. The class holds no Z and no
    // plus sign, so a time written with a zone stays unmasked and fails the comparison: the masked
    // times must be local ones without a zone.
    static const QRegularExpression times(u"(\"(?:exportDate|updatedAt)\": )\"[0-9T:.\\-]+\""_s);
    QString masked = QString::fromUtf8(text);
    masked.replace(times, u"\\1\"<now>\""_s);
    return masked;
}

// A backup of `count` groups and no devices.
QByteArray groupsFile(qsizetype count) {
    // The comma goes before every group but the first, so any count gives valid JSON: 0 gives an
    // empty list, 2 gives g0 and g1 named "Grupo 0" and "Grupo 1". Ids and names all differ, so
    // none can be merged with another of the same file.
    QByteArray text = "{\"groups\":[";
    for (qsizetype i = 0; i < count; ++i)
        text += (i > 0 ? "," : "") + QByteArray(R"({"id":"g)") + QByteArray::number(i) +
                R"(","name":"Grupo )" + QByteArray::number(i) + "\"}";
    return text + "],\"equipments\":[]}";
}

// A random text of exactly `length` UTF-16 code units: accents, characters beyond the basic
// plane (two units each), quotes, back slashes, controls and blanks, which JSON and INI files
// both give meanings of their own.
QString randomText(QRandomGenerator& random, qsizetype length) {
    // Every character here is a single UTF-16 unit, so picking one by index can never yield half
    // of a surrogate pair, which would not survive the conversion to UTF-8.
    static const QString pool = u"aZ9 \"\\/\t\n\r\u0001çãé€@;=,[]{}#"_s;
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        // A pair is added only where two units still fit. With length 5 and 4 units written, the
        // last one must come from the pool; a length of 1 never gets a pair. The loop therefore
        // ends at exactly the length asked for.
        if (text.size() + 2 <= length && random.bounded(8) == 0) {
            const char32_t beyond = random.bounded(2) == 0 ? U'\U0001F4F7' : U'\U00010348';
            text += QString::fromUcs4(&beyond, 1);
            continue;
        }
        text += pool.at(random.bounded(int(pool.size())));
    }
    return text;
}

QString today() {
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. Each test makes its own fixture, so no test depends on
// what another one stored.
class MyEquipmentsBackupTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the whole layout of a backup: order of the members, indentation by two blanks, accents
    // written as they are and no line break at the end. Other installations read these files, so a
    // change here is a change of format.
    void exportBackup_writesTheFileByteForByte() {
        ControllerFixture f;
        // The raw lists go in before start(), which loads them; stored later, they would not be in
        // the lists that the export writes.
        f.storeRaw(kGroupsKey, u"[{\"id\":\"10\",\"name\":\"Instalação\"}]"_s);
        f.storeRaw(kEquipmentsKey,
                   u"["_s + device(u"1"_s, u"AA:01"_s, u"127.0.0.1"_s, u"8080"_s, u"10"_s) + u']');
        auto& c = f.start();
        const QString path = f.folder.filePath(u"backup.json"_s);
        f.dialogs->answers.emplace_back(path);

        awaitTask(c.exportBackup());

        const QByteArray written = readFile(path);
        // The stored update time would be masked just as a renewed one is, so the comparison holds
        // whether or not the reachability pass has reached this device before the export.
        QCOMPARE(withTimesMasked(written), uR"({
  "version": "1.0",
  "exportDate": "<now>",
  "groups": [
    {
      "id": "10",
      "name": "Instalação"
    }
  ],
  "equipments": [
    {
      "id": "1",
      "customName": "Câmera 1",
      "host": "cam-1",
      "mac": "AA:01",
      "ip": "127.0.0.1",
      "porta": "8080",
      "ziraOs": "2.0",
      "hardware": "B",
      "modelo": "35",
      "groupId": "10",
      "protocol": "http",
      "createdAt": "2025-03-07T14:05:09.120457",
      "updatedAt": "<now>"
    }
  ]
})"_s);
        // A byte order mark would come before the opening brace, where JSON allows none.
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        QVERIFY(written.contains("Instalação")); // raw UTF-8, not escaped
        const auto exportDate =
            QRegularExpression(u"\"exportDate\": \"([^\"]+)\""_s).match(QString::fromUtf8(written));
        // The mask above accepts any run of digits and separators, so the export's own time is
        // checked separately by parsing it.
        QVERIFY(Timestamp::parseIso8601(exportDate.captured(1)).has_value());
        QCOMPARE(f.dialogs->suggestedNames, QStringList{u"zira_discovery_"_s + today() + u".json"_s});
        QCOMPARE(f.dialogs->filters, QStringList{u"JSON Backup|json"_s});
        QCOMPARE(f.bannerTexts(), QStringList{u"Sucesso / Backup exportado com sucesso!"_s});
    }

    // A new installation starts with one group; it is deleted first so that both lists are empty.
    // They must still be written as empty arrays, because an import refuses a file in which either
    // list is missing. The path without an extension shows that none is added.
    void exportBackup_nothingSaved_writesEmptyArrays_pathTakenAsGiven() {
        ControllerFixture f;
        auto& c = f.start();
        awaitTask(c.deleteGroup(c.groups().at(0).id()));
        const QString path = f.folder.filePath(u"sem-extensao"_s);
        f.dialogs->answers.emplace_back(path);
        awaitTask(c.exportBackup());
        QCOMPARE(
            withTimesMasked(readFile(path)),
            u"{\n  \"version\": \"1.0\",\n  \"exportDate\": \"<now>\",\n  \"groups\": [],\n  \"equipments\": []\n}"_s);
        QCOMPARE(f.bannerTexts(), QStringList{u"Sucesso / Backup exportado com sucesso!"_s});
    }

    // Crosses the two kinds of export with the two ways of not writing. An empty bannerStart
    // belongs to the cancelled rows, which must show no banner at all.
    void export_cancelledOrUnwritable_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("wholeBackup");
        QTest::addColumn<QString>("bannerStart");
        QTest::newRow("backup cancelled") << true << true << QString();
        QTest::newRow("group cancelled") << true << false << QString();
        QTest::newRow("backup unwritable")
            << false << true << u"Erro / Não foi possível exportar o backup: "_s;
        QTest::newRow("group unwritable")
            << false << false << u"Erro / Não foi possível exportar o grupo: "_s;
    }

    void export_cancelledOrUnwritable() {
        QFETCH(bool, cancel);
        QFETCH(bool, wholeBackup);
        QFETCH(QString, bannerStart);
        ControllerFixture f;
        auto& c = f.start();
        // The folder in this path is never created, so opening the file for writing fails.
        const QString path = f.folder.filePath(u"missing-folder/backup.json"_s);
        f.dialogs->answers.push_back(cancel ? std::nullopt : std::optional<QString>(path));
        // The group export is given no device ids. An empty choice does not stop it before the
        // dialog, so the unwritable row still reaches the write and its error.
        awaitTask(wholeBackup ? c.exportBackup() : c.exportSpecificGroup(c.groups().at(0).id(), {}));
        QVERIFY(!QFile::exists(path));
        if (cancel) {
            QVERIFY(f.banners.isEmpty());
        } else {
            QCOMPARE(f.banners.size(), 1);
            QVERIFY2(f.bannerTexts().front().startsWith(bannerStart), qPrintable(f.bannerTexts().front()));
            QVERIFY(f.banners.front().isError);
            // bannerStart begins with the title and its separator, "Erro / ", which are 7
            // characters; the recorded message does not hold them. What is left is the length of
            // the fixed part of the message, and the real one must be longer.
            QVERIFY(f.banners.front().message.size() >
                    bannerStart.size() - 7); // the error's own text follows
        }
    }

    // A device is written only if it was chosen and also belongs to the group. Devices 1, 3 and 4
    // are in group 10 and device 2 is in group 20; the choice is 4, 2, 1. Device 2 falls out for
    // its group and 3 because it was not chosen, which leaves 1 and 4.
    void exportSpecificGroup_writesChosenDevicesOfThatGroupOnly() {
        ControllerFixture f;
        f.storeRaw(kGroupsKey,
                   u"[{\"id\":\"10\",\"name\":\"Loja Centro #2\"},{\"id\":\"20\",\"name\":\"Obra\"}]"_s);
        f.storeRaw(kEquipmentsKey, u"["_s + device(u"1"_s, u"AA:01"_s, u"127.0.0.1"_s, u"81"_s, u"10"_s) +
                                       u","_s + device(u"2"_s, u"AA:02"_s, u"127.0.0.1"_s, u"82"_s, u"20"_s) +
                                       u","_s + device(u"3"_s, u"AA:03"_s, u"127.0.0.1"_s, u"83"_s, u"10"_s) +
                                       u","_s + device(u"4"_s, u"AA:04"_s, u"127.0.0.1"_s, u"84"_s, u"10"_s) +
                                       u']');
        auto& c = f.start();
        const QString path = f.folder.filePath(u"grupo.json"_s);
        f.dialogs->answers.emplace_back(path);

        awaitTask(c.exportSpecificGroup(u"10"_s, {u"4"_s, u"2"_s, u"1"_s}));

        const QString text = QString::fromUtf8(readFile(path));
        QVERIFY(text.startsWith(u"{\n  \"version\": \"1.0\",\n  \"exportDate\": "_s));
        // The mark of a partial export stands between the time and the groups, and a whole backup
        // does not carry it.
        QVERIFY(text.contains(
            u"\n  \"isPartialExport\": true,\n  \"groups\": [\n    {\n      \"id\": \"10\",\n"_s));
        QVERIFY(!text.contains(u"\"Obra\""_s));
        // The six blanks and the customName on the next line make this match devices only; a
        // group's id is followed by its name, so the group 10 is not counted as an exported
        // device.
        const auto ids =
            QRegularExpression(u"\n      \"id\": \"(\\d+)\",\n      \"customName\""_s).globalMatch(text);
        QStringList exported;
        for (auto it = ids; it.hasNext();)
            exported.append(it.next().captured(1));
        QCOMPARE(exported, (QStringList{u"1"_s, u"4"_s})); // list order, this group only
        QCOMPARE(f.dialogs->suggestedNames, QStringList{u"loja_centro_2_"_s + today() + u".json"_s});
        QCOMPARE(f.bannerTexts(),
                 QStringList{u"Sucesso / Grupo \"Loja Centro #2\" exportado com sucesso!"_s});

        // An id that no group has ends in an error banner of its own, not in a file without
        // groups.
        awaitTask(c.exportSpecificGroup(u"99"_s, {u"1"_s}));
        QCOMPARE(f.bannerTexts().last(), u"Erro / Grupo não encontrado. [erro]"_s);
    }

    // The suggested name is the group's name in lower case, with blanks turned to underscores and
    // everything but plain letters, digits, underscores and white space dropped. Accented letters
    // are dropped, not replaced by plain ones, so "Instalação" becomes "instalao".
    void exportSpecificGroup_suggestedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("symbols and spaces") << u"Loja Centro #2"_s << u"loja_centro_2"_s;
        QTest::newRow("accents dropped") << u"Instalação São João"_s << u"instalao_so_joo"_s;
        QTest::newRow("only symbols") << u"#@!"_s << QString();
        QTest::newRow("tab kept, underscore kept") << u"A\tB_c"_s << u"a\tb_c"_s;
    }

    // The row made only of symbols cleans down to nothing, so its suggestion starts with the
    // underscore before the date. The name is recorded when the dialog is asked, so cancelling it
    // does not matter here.
    void exportSpecificGroup_suggestedName() {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        ControllerFixture f;
        auto& c = f.start();
        QVERIFY(awaitValue(c.editGroupName(c.groups().at(0).id(), name)));
        awaitTask(c.exportSpecificGroup(c.groups().at(0).id(), {})); // cancelled: no answer scripted
        QCOMPARE(f.dialogs->suggestedNames, QStringList{cleaned + u'_' + today() + u".json"_s});
    }

    // Walks through the rules of a merge with one file: groups are matched by name, devices by MAC
    // or by address with port, and whatever matches nothing is added after what is already there.
    void importBackup_mergesIntoAFreshInstallation() {
        ControllerFixture f;
        auto& c = f.start();
        const QString geral = c.groups().at(0).id();
        // These two are what the file's devices will collide with: this one by its address and
        // port, the next one by its MAC.
        awaitValue(c.addManualEquipment(u"já salvo"_s, geral, u"127.0.0.9"_s, u"80"_s));
        QVERIFY(awaitValue(c.addEquipmentFromDiscovered(
            Device(DeviceFields{.host = u"pdu"_s, .mac = u"AA:99"_s, .ip = u"127.0.0.8"_s}), QString(),
            std::nullopt)));

        const QString file = f.folder.filePath(u"in.json"_s);
        const QString devices =
            u"["_s + device(u"a"_s, u"AA:01"_s, u"127.0.0.1"_s, u"80"_s, u"G1"_s) + u","_s +
            device(u"b"_s, u"AA:02"_s, u"127.0.0.2"_s, u"80"_s, u"L1"_s) + u","_s +
            device(u"c"_s, u"AA:99"_s, u"127.0.0.3"_s, u"80"_s, u"L1"_s) + u","_s + // MAC saved
            device(u"d"_s, u"---"_s, u"127.0.0.9"_s, u"80"_s, u"L1"_s) + u","_s +   // address saved
            device(u"e"_s, u"---"_s, u"127.0.0.4"_s, u"81"_s, u"L1"_s) + u","_s +
            device(u"f"_s, u"---"_s, u"127.0.0.4"_s, u"81"_s, u"L1"_s) + u","_s + // repeat of e
            device(u"g"_s, u"AA:07"_s, u"127.0.0.5"_s, u"80"_s, u"nowhere"_s) + u']';
        writeFile(file,
                  (u"{\"version\":\"1.0\",\"extra\":{},\"groups\":[{\"id\":\"G1\",\"name\":\" GERAL \"},"
                   "{\"id\":\"L1\",\"name\":\"Loja\"}],\"equipments\":"_s +
                   devices + u'}')
                      .toUtf8());
        c.expandedGroups().insert(geral, false); // a folded card stays folded
        f.banners.clear();
        f.dialogs->answers.emplace_back(file);

        awaitTask(c.importBackup());

        QCOMPARE(f.bannerTexts(),
                 QStringList{u"Backup Importado / 1 grupo(s) e 4 dispositivo(s) novos adicionados!"_s});
        // Group G1, " GERAL ", differs from the first group only in case and outer blanks, so it
        // is merged into it and only L1 is new. Device a follows G1 into that first group, and g,
        // whose group is unknown, lands there too.
        QCOMPARE(c.groups().size(), 2);
        QCOMPARE(c.groups().at(1).id(), u"L1"_s);
        QCOMPARE(c.expandedGroups().value(geral), false);
        // A group that the import adds is shown open, while the setting of a group that was
        // already here is left alone.
        QCOMPARE(c.expandedGroups().value(u"L1"_s), true);

        QCOMPARE(c.equipments().size(), 6);
        const QStringList expectedHosts = {u"cam-a"_s, u"cam-b"_s, u"cam-e"_s, u"cam-g"_s};
        const QStringList expectedGroups = {geral, u"L1"_s, u"L1"_s, geral};
        // The two devices saved before keep places 0 and 1; the imported ones follow in the order
        // of the file, so the first is at 2 and the last at 5.
        for (int i = 0; i < 4; ++i) {
            const SavedEquipment& e = c.equipments().at(2 + i);
            QCOMPARE(e.host(), expectedHosts[i]);
            QCOMPARE(e.groupId(), expectedGroups[i]);
            // The ids in the file, "a" to "g", are not kept: each new device gets a number, an
            // underscore and its place in the list. That place keeps devices of one import apart
            // even where the number in front is the same.
            const auto id = QRegularExpression(u"^([1-9][0-9]+)_([0-9]+)$"_s).match(e.id());
            QVERIFY2(id.hasMatch(), qPrintable(e.id()));
            QCOMPARE(id.captured(2).toInt(), 2 + i); // the list's size before it was appended
            QCOMPARE(e.createdAt().toIso8601(), u"2025-03-07T14:05:09.120457"_s);
            // The creation time comes from the file, but the update time is renewed and must not
            // be the one the file holds.
            QVERIFY(e.updatedAt().toIso8601() != u"2025-03-08T10:00:00.000"_s);
        }
        QVERIFY(f.stored(kEquipmentsKey).contains(u"cam-g"_s));
        QVERIFY(f.stored(kGroupsKey).contains(u"\"L1\""_s));

        // The same file again brings nothing new.
        f.banners.clear();
        // Now every device matches a saved one, and L1 matches by name. The import still reports
        // success, with zero counts, since bringing nothing new is not an error.
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(f.bannerTexts(),
                 QStringList{u"Backup Importado / 0 grupo(s) e 0 dispositivo(s) novos adicionados!"_s});
        QCOMPARE(c.equipments().size(), 6);
    }

    // Exporting and importing in the same installation must be without effect, so a user can read
    // a backup back without doubling the lists.
    void importBackup_ownExport_addsNothing() {
        ControllerFixture f;
        auto& c = f.start();
        awaitValue(c.addGroup(u"Obra"_s));
        awaitValue(c.addManualEquipment(u"x"_s, c.groups().at(1).id(), u"127.0.0.1"_s, u"80"_s));
        const QString path = f.folder.filePath(u"round.json"_s);
        f.dialogs->answers.emplace_back(path);
        awaitTask(c.exportBackup());
        f.dialogs->answers.emplace_back(path);
        awaitTask(c.importBackup());
        QCOMPARE(f.bannerTexts().last(),
                 u"Backup Importado / 0 grupo(s) e 0 dispositivo(s) novos adicionados!"_s);
        // A file that brings nothing new does not rewrite the store: a refusing store is not
        // even asked.
        const QString storedDevices = f.stored(kEquipmentsKey);
        // With every write refused, any attempt to store would end in an error banner. Seeing the
        // usual one with zero counts therefore proves that no write was tried.
        f.refusal->refuseAll = true;
        f.dialogs->answers.emplace_back(path);
        awaitTask(c.importBackup());
        QCOMPARE(f.bannerTexts().last(),
                 u"Backup Importado / 0 grupo(s) e 0 dispositivo(s) novos adicionados!"_s);
        QCOMPARE(f.stored(kEquipmentsKey), storedDevices);
    }

    // A long list is stored beside the event loop; a refusal there still takes everything back,
    // and a change the user made while it was being stored is refused with it.
    void importBackup_longListRefused_takesBackTheImportAndTheChangeMadeMeanwhile() {
        ControllerFixture f;
        auto& c = f.start();
        awaitValue(c.addManualEquipment(u"antes"_s, c.groups().at(0).id(), u"10.9.9.9"_s, u"80"_s));
        const QString storedDevices = f.stored(kEquipmentsKey);
        const QString storedGroups = f.stored(kGroupsKey);
        // Just past the number of devices up to which the lists are stored on the event loop's own
        // thread, so this import takes the other path and leaves the loop free while it is being
        // stored.
        constexpr int kDevices = int(EquipmentStorageDatasource::kInlineWriteLimit) + 100;
        QString equipments;
        // Each device needs a MAC and an address of its own, or the import would drop it as a
        // repeat and the count awaited below would never be reached. Device 300, for instance,
        // gets AA:300 and 10.1.1.44.
        for (int i = 0; i < kDevices; ++i) {
            equipments += (i ? u","_s : QString()) + device(QString::number(i), u"AA:%1"_s.arg(i),
                                                            u"10.1.%1.%2"_s.arg(i / 256).arg(i % 256),
                                                            u"80"_s, u"L1"_s);
        }
        const QString file = f.folder.filePath(u"long.json"_s);
        writeFile(file, (u"{\"groups\":[{\"id\":\"L1\",\"name\":\"Loja\"}],\"equipments\":["_s + equipments +
                         u"]}"_s)
                            .toUtf8());
        // Only the devices are refused, yet the groups must come back too: the two lists are
        // stored together or not at all.
        f.refusal->refuseKey = kEquipmentsKey;
        // Writes made on another thread wait until this is cleared, which keeps the import
        // unfinished for as long as the test needs to make its own change.
        f.refusal->holdOtherThreads = true;
        f.dialogs->answers.emplace_back(file);
        bool imported = false;
        // The coroutine takes its references as parameters and captures nothing. The closure is a
        // temporary that is gone after this statement, so a captured variable would dangle once
        // the coroutine resumed; parameters live in its own frame.
        auto import = [](MyEquipmentsController& controller, bool& done) -> QCoro::Task<> {
            co_await controller.importBackup();
            done = true;
        }(c, imported);
        // The lists show the import while it is stored; a group added now waits for that store.
        QTRY_COMPARE(c.equipments().size(), kDevices + 1);
        // Starts as true so that the false expected at the end can only come from the answer of
        // addGroup.
        bool added = true;
        bool addDone = false;
        auto add = [](MyEquipmentsController& controller, bool& result, bool& done) -> QCoro::Task<> {
            result = co_await controller.addGroup(u"Durante"_s);
            done = true;
        }(c, added, addDone);
        // Lets the event loop turn for a while. If either task could finish with the store held,
        // it would have the chance to do so here, and the next line would catch it.
        QTest::qWait(20);
        QVERIFY(!imported && !addDone);
        f.refusal->holdOtherThreads = false;
        QTRY_VERIFY(imported && addDone);
        QVERIFY(!added);
        // What remains is the device added before the import and the first group: neither the
        // imported records nor the group "Durante" may stay in memory after the store has refused
        // them.
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(c.groups().size(), 1);
        QCOMPARE(f.stored(kEquipmentsKey), storedDevices);
        QCOMPARE(f.stored(kGroupsKey), storedGroups);
        // The import and the refused group each report their own failure. The import's banner
        // comes first, because the added group had to wait for that store.
        QCOMPARE(f.bannerTexts().size(), 2);
        QCOMPARE(f.bannerTexts().at(0), u"Erro / Erro ao ler o arquivo de backup: "_s +
                                            RefusingPreferenceStore::kReason + u" [erro]"_s);
    }

    // Our own rule: a new group whose id is taken here gets an id of its own, and its devices
    // follow it instead of landing in the group that already had the id.
    void importBackup_newGroupWithTakenId_getsFreshIdAndKeepsItsDevices() {
        // The names differ, so "Obra" is a new group and not the saved "Loja", although both have
        // the id 10. The device in the file points at 10 as well; without the change of id carried
        // over to it, it would end up under "Loja".
        ControllerFixture f;
        f.storeRaw(kGroupsKey, u"[{\"id\":\"10\",\"name\":\"Loja\"}]"_s);
        auto& c = f.start();
        const QString file = f.folder.filePath(u"clash.json"_s);
        writeFile(file, (u"{\"groups\":[{\"id\":\"10\",\"name\":\"Obra\"}],\"equipments\":["_s +
                         device(u"1"_s, u"AA:01"_s, u"127.0.0.1"_s, u"80"_s, u"10"_s) + u"]}"_s)
                            .toUtf8());
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(c.groups().size(), 2);
        const QString obra = c.groups().at(1).id();
        QCOMPARE(c.groups().at(1).name(), u"Obra"_s);
        QVERIFY(obra != u"10"_s);
        QCOMPARE(c.equipments().at(0).groupId(), obra);
        QCOMPARE(c.expandedGroups().value(obra), true);
    }

    // A banner that ends in "[erro]" is compared whole; readError alone is only a beginning, for
    // failures whose detail is not pinned. A list of the wrong type is a read error, whereas a
    // list that is missing altogether gets the banner about the format.
    void importBackup_badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("banner");
        const QString readError = u"Erro / Erro ao ler o arquivo de backup: "_s;
        const QString invalid =
            u"Arquivo Inválido / O arquivo selecionado não possui o formato esperado. [erro]"_s;
        QTest::newRow("top level array") << QByteArray("[]") << readError;
        QTest::newRow("not JSON") << QByteArray("{\"groups\": [") << readError;
        QTest::newRow("groups not an array") << QByteArray("{\"groups\":{},\"equipments\":[]}") << readError;
        QTest::newRow("group name a number")
            << QByteArray("{\"groups\":[{\"id\":\"1\",\"name\":2}],\"equipments\":[]}") << readError;
        // Only the ip is missing here, and in the next row only the creation time is bad, so each
        // row fails for the one reason it names.
        QTest::newRow("device without ip")
            << QByteArray("{\"groups\":[],\"equipments\":[{\"id\":\"1\",\"customName\":\"x\","
                          "\"createdAt\":\"2025-01-01\",\"updatedAt\":\"2025-01-01\"}]}")
            << readError;
        QTest::newRow("date not a date")
            << QByteArray("{\"groups\":[],\"equipments\":[{\"id\":\"1\",\"customName\":\"x\",\"ip\":\"h\","
                          "\"createdAt\":\"ontem\",\"updatedAt\":\"2025-01-01\"}]}")
            << readError;
        QTest::newRow("no equipments") << QByteArray("{\"groups\":[]}") << invalid;
        QTest::newRow("no groups") << QByteArray("{\"equipments\":[]}") << invalid;
        // Hostile files: refused with our own words, before anything can go deep or grow.
        QTest::newRow("a good device, then a bad one: nothing stays")
            << (u"{\"groups\":[{\"id\":\"L1\",\"name\":\"Loja\"}],\"equipments\":["_s +
                device(u"a"_s, u"AA:01"_s, u"127.0.0.1"_s, u"80"_s, u"L1"_s) + u",{\"id\":\"b\"}]}"_s)
                   .toUtf8()
            << readError;
        // Positions count from 1. The outer object is level 1, so the first seven lists reach
        // level 8 and the eighth is one too many. The text before them, up to the colon, has 10
        // characters, which puts that eighth bracket at 18.
        QTest::newRow("10,000 nested lists")
            << QByteArray("{\"groups\":") + QByteArray(10000, '[') + QByteArray(10000, ']') +
                   QByteArray(",\"equipments\":[]}")
            << readError + u"JSON inválido: mais de 8 níveis de listas e objetos, na posição 18 [erro]"_s;
        // The limit holds for members the import has no use for as well. The text before the lists
        // is one character shorter here, 9 instead of 10, so the eighth bracket stands at 17.
        QTest::newRow("nesting inside a member we ignore")
            << QByteArray("{\"extra\":") + QByteArray(9, '[') + QByteArray(9, ']') +
                   QByteArray(",\"groups\":[],\"equipments\":[]}")
            << readError + u"JSON inválido: mais de 8 níveis de listas e objetos, na posição 17 [erro]"_s;
        // The largest double is about 1.8e308, so this number cannot be held. It stands after two
        // good lists and still spoils the whole file.
        QTest::newRow("number beyond a double")
            << QByteArray("{\"groups\":[],\"equipments\":[],\"version\":1e999}")
            << readError + u"JSON inválido: um número é grande demais [erro]"_s;
        // The comma between the two members is missing. The parser notices it on reading the next
        // name, whose closing quote is the 25th character.
        QTest::newRow("syntax error in our words")
            << QByteArray("{\"groups\":[] \"equipments\":[]}")
            << readError + u"JSON inválido perto da posição 25 [erro]"_s;
        // The text up to the opening quote of the name takes 29 bytes, so the first bad byte is
        // number 30.
        QTest::newRow("bytes that are not UTF-8")
            << QByteArray("{\"groups\":[{\"id\":\"1\",\"name\":\"\xff\xfe\"}],\"equipments\":[]}")
            << readError + u"o texto não está em UTF-8 (byte inválido na posição 30) [erro]"_s;
        // C0 AF spells a slash in two bytes where one is enough. UTF-8 forbids such longer
        // spellings, so the first of the two bytes is already invalid.
        QTest::newRow("overlong UTF-8")
            << QByteArray("{\"groups\":[{\"id\":\"1\",\"name\":\"\xc0\xaf\"}],\"equipments\":[]}")
            << readError + u"o texto não está em UTF-8 (byte inválido na posição 30) [erro]"_s;
        // One character past the limit; the test of texts at the limit further down shows that
        // exactly that many are still accepted. The next row checks the same bound on a field of a
        // device.
        QTest::newRow("field too long")
            << (u"{\"groups\":[{\"id\":\"1\",\"name\":\""_s + QString(kMaxTextLength + 1, u'x') +
                u"\"}],\"equipments\":[]}"_s)
                   .toUtf8()
            << readError + u"o campo \"name\" tem mais de 2048 caracteres [erro]"_s;
        QTest::newRow("device field too long")
            << (u"{\"groups\":[],\"equipments\":["_s +
                device(u"a"_s, u"AA:01"_s, QString(kMaxTextLength + 1, u'1'), u"80"_s, u"L1"_s) + u"]}"_s)
                   .toUtf8()
            << readError + u"o campo \"ip\" tem mais de 2048 caracteres [erro]"_s;
        // The file alone is over the limit here. The other case, where the file and the saved
        // groups pass it only together, has a message and a test of its own.
        QTest::newRow("more groups than the program keeps")
            << groupsFile(EquipmentGroup::kMaxGroups + 1)
            << readError + u"o arquivo tem mais de 1000 grupos [erro]"_s;
        // Written in a valid expanded form, but the year is past what a Timestamp holds, so it is
        // refused like any other bad date.
        QTest::newRow("date beyond what is held")
            << QByteArray("{\"groups\":[],\"equipments\":[{\"id\":\"1\",\"customName\":\"x\",\"ip\":\"h\","
                          "\"createdAt\":\"+999999-01-01\",\"updatedAt\":\"2025-01-01\"}]}")
            << readError;
    }

    void importBackup_badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, banner);
        ControllerFixture f;
        auto& c = f.start();
        const QString storedGroups = f.stored(kGroupsKey);
        const QString file = f.folder.filePath(u"bad.json"_s);
        writeFile(file, content);
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(f.banners.size(), 1);
        QVERIFY(f.banners.front().isError);
        // The mark " [erro]" takes 7 characters, so asking for more than 8 after the beginning
        // means that some detail of the failure must stand between the two.
        if (banner.endsWith(u"[erro]"_s)) {
            QCOMPARE(f.bannerTexts().front(), banner);
        } else {
            QVERIFY2(f.bannerTexts().front().startsWith(banner), qPrintable(f.bannerTexts().front()));
            QVERIFY2(f.bannerTexts().front().size() > banner.size() + 8, qPrintable(f.bannerTexts().front()));
        }
        // Whatever was wrong, and however far into the file, only the group of a new installation
        // is left, and the stored text has not changed by a byte.
        QCOMPARE(c.groups().size(), 1);
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.stored(kGroupsKey), storedGroups);
    }

    void importBackup_notARegularFileOrTooLarge_isRefusedUnread_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << u"folder"_s << u"não é um arquivo comum"_s;
        QTest::newRow("larger than the limit") << u"large"_s << u"o arquivo tem mais de 64 MB"_s;
    }

    // Both cases must be settled from what the file system says about the path, before any content
    // is read into memory.
    void importBackup_notARegularFileOrTooLarge_isRefusedUnread() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ControllerFixture f;
        auto& c = f.start();
        QString path = f.folder.filePath(u"big.json"_s);
        if (kind == u"folder"_s) {
            path = f.folder.filePath(u"a-folder.json"_s);
            // The folder has a name that ends in .json, so it is refused for what it is and not
            // for its name.
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is enough, which pins the bound itself and not just some
            // very large size.
            QVERIFY(file.resize(MyEquipmentsController::kMaxBackupFileBytes + 1)); // sparse: no time, no disk
        }
        f.dialogs->answers.emplace_back(path);
        awaitTask(c.importBackup());
        QCOMPARE(f.bannerTexts(),
                 QStringList{u"Erro / Erro ao ler o arquivo de backup: "_s + reason + u" [erro]"_s});
    }

    // A date that a zone moves beyond year 9999 or before year 0 is written in the expanded form,
    // and the stored list must read back at the next start.
    void importBackup_datesBeyondFourDigitYears_readBackAtTheNextStart() {
        ControllerFixture f;
        auto& c = f.start();
        const QString file = f.folder.filePath(u"far.json"_s);
        // Half past eleven at night on the last day of 9999, one hour behind UTC, is 00:30 of the
        // next day in UTC, which is in the year 10000. It then needs the form with a sign and six
        // digits that is expected below.
        writeFile(file,
                  QByteArray("{\"groups\":[],\"equipments\":[{\"id\":\"1\",\"customName\":\"x\",\"ip\":\"h\","
                             "\"createdAt\":\"9999-12-31T23:30:00-01:00\",\"updatedAt\":\"0000-01-01T00:00:"
                             "00+01:00\"}]}"));
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(c.equipments().at(0).createdAt().toIso8601(), u"+010000-01-01T00:30:00.000Z"_s);

        // A second fixture on the same store file stands in for the next start of the program. Its
        // path must be set before start(), which opens the store and loads the lists.
        ControllerFixture restart;
        restart.storePath = f.storePath;
        auto& again = restart.start();
        // A date that could be written but not read back would show here as a missing device or as
        // an error banner.
        QCOMPARE(again.equipments().size(), 1);
        QCOMPARE(again.equipments().at(0).createdAt(), c.equipments().at(0).createdAt());
        QVERIFY(restart.banners.isEmpty());
    }

    void importBackup_storeRefuses_changesNothing() {
        ControllerFixture f;
        auto& c = f.start();
        const QString file = f.folder.filePath(u"in.json"_s);
        writeFile(file, (u"{\"groups\":[{\"id\":\"L1\",\"name\":\"Loja\"}],\"equipments\":["_s +
                         device(u"a"_s, u"AA:01"_s, u"127.0.0.1"_s, u"80"_s, u"L1"_s) + u"]}"_s)
                            .toUtf8());
        // As only the devices are refused, a store written one list after the other would already
        // hold the new group L1. The stored groups must be what they were, so that no group from a
        // failed import turns up at the next start.
        f.refusal->refuseKey = kEquipmentsKey;
        const QString storedGroups = f.stored(kGroupsKey);
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(f.bannerTexts(), QStringList{u"Erro / Erro ao ler o arquivo de backup: "_s +
                                              RefusingPreferenceStore::kReason + u" [erro]"_s});
        QCOMPARE(c.groups().size(), 1);
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.stored(kGroupsKey), storedGroups);
    }

    // Writing over a folder, a device or a pipe would replace it with a file (or block on it):
    // only a regular file, or a new one, is written.
    void export_ontoSomethingThatIsNotAFile_isRefused() {
        ControllerFixture f;
        auto& c = f.start();
        const QString folder = f.folder.filePath(u"folder.json"_s);
        QVERIFY(QDir().mkpath(folder));
        QStringList targets{folder};
#ifdef Q_OS_UNIX
        // Opening a named pipe for writing waits until someone reads from it. Nobody does so here,
        // so an export that tried to open it would hang the test instead of showing the banner.
        const QString pipe = f.folder.filePath(u"pipe.json"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        targets.append(pipe);
#endif
        for (const QString& target : targets) {
            f.banners.clear();
            f.dialogs->answers.emplace_back(target);
            awaitTask(c.exportBackup());
            QCOMPARE(
                f.bannerTexts(),
                QStringList{u"Erro / Não foi possível exportar o backup: não é um arquivo comum [erro]"_s});
        }
        // The banner alone does not prove that the target was left as it was, so the folder and
        // the pipe are looked at again.
        QVERIFY(QFileInfo(folder).isDir());
#ifdef Q_OS_UNIX
        // The word struct is needed, because the function stat has the same name and hides the
        // type.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
#endif
    }

    void importBackup_groupsBeyondTheBound_refusedSayingSo() {
        ControllerFixture f;
        QList<EquipmentGroup> groups;
        // Stops one short of the limit: 999 groups, k0 to k998. They are put in the store as text
        // before start(), which spares 999 separate additions.
        for (qsizetype i = 0; i + 1 < EquipmentGroup::kMaxGroups; ++i)
            groups.append(EquipmentGroup(u"k%1"_s.arg(i), u"Guardado %1"_s.arg(i)));
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& group : groups)
            array.push_back(group.toJson());
        f.storeRaw(kGroupsKey, compactJsonText(array));
        auto& c = f.start();
        QCOMPARE(c.groups().size(), EquipmentGroup::kMaxGroups - 1);

        // Two new groups, where there is room for one: nothing of the file is taken.
        const QString file = f.folder.filePath(u"two.json"_s);
        // 999 groups and 2 new ones make 1001. The import does not take the one that would still
        // fit, since a backup taken in part would leave the user with some of its groups and no
        // sign of which.
        writeFile(file, groupsFile(2));
        f.dialogs->answers.emplace_back(file);
        awaitTask(c.importBackup());
        QCOMPARE(
            f.bannerTexts(),
            QStringList{
                u"Erro / Erro ao ler o arquivo de backup: a importação passaria de 1000 grupos [erro]"_s});
        QCOMPARE(c.groups().size(), EquipmentGroup::kMaxGroups - 1);

        // One group more fills the list; a group added by hand beyond it is refused.
        QVERIFY(awaitValue(c.addGroup(u"Última"_s)));
        QVERIFY(!awaitValue(c.addGroup(u"Além"_s)));
        QCOMPARE(f.bannerTexts().back(), u"Erro / Não é possível ter mais de 1000 grupos [erro]"_s);
        QCOMPARE(c.groups().size(), EquipmentGroup::kMaxGroups);
        // The group refused last must not have reached the store either; there too the list ends
        // at the limit.
        QCOMPARE(qsizetype(parseJsonText(f.stored(kGroupsKey)).size()), EquipmentGroup::kMaxGroups);
    }

    // A hundred thousand groups: refused whole, and the window keeps turning meanwhile. The
    // time and the longest turn of the event loop are printed, not judged.
    void importBackup_hundredThousandGroups_refusedWithoutStall() {
        ControllerFixture f;
        auto& c = f.start();
        const QString file = f.folder.filePath(u"groups.json"_s);
        writeFile(file, groupsFile(100000));
        f.dialogs->answers.emplace_back(file);
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestStall = 0;
        QTimer ticker;
        // Each tick measures the time since the one before it. While the event loop is blocked no
        // tick arrives, so the longest gap is the longest time the window would have stood still.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        // Starting the ticker before the clock does no harm: a tick is only delivered once the
        // event loop runs, which happens inside awaitTask, when the clock is already going.
        ticker.start(1);
        clock.start();
        awaitTask(c.importBackup());
        // Counts the last stretch too, from the final tick to the end of the import; a stall there
        // would have no later tick to report it.
        longestStall = std::max(longestStall, clock.elapsed() - lastTick);
        qInfo("100,000 groups (%lld bytes): refused in %lld ms, longest stall %lld ms",
              qlonglong(QFileInfo(file).size()), clock.elapsed(), longestStall);
        QCOMPARE(f.bannerTexts(),
                 QStringList{
                     u"Erro / Erro ao ler o arquivo de backup: o arquivo tem mais de 1000 grupos [erro]"_s});
        QCOMPARE(c.groups().size(), 1);
    }

    // Whatever the program holds it writes and reads back: records with texts of every length
    // up to the limit go through the store, an export and an import into another installation,
    // and come out the same.
    void storeExportImport_textsAtTheLimit_comeBackTheSame() {
        const quint32 seed = QRandomGenerator::global()->generate();
        // Printed so that a failing run can be repeated: the same seed gives the same texts.
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        // The two shortest lengths and the two next to the limit, where an error of one would
        // show. A length of 1 leaves no room for a surrogate pair, while 2 can be exactly one.
        const QList<qsizetype> lengths{1, 2, kMaxTextLength - 1, kMaxTextLength};
        const auto length = [&] { return lengths.at(random.bounded(int(lengths.size()))); };
        const auto text = [&] { return randomText(random, length()); };
        // A text that must stay unique: random, then the record's index in the last four units.
        const auto unique = [&](int i) {
            // The ending, such as "#007", takes 4 units, so the random part may have at most the
            // limit less 4 and the whole never exceeds it. Three digits are enough for the 40
            // records made here.
            return randomText(random, std::min(length(), kMaxTextLength - 4)) +
                   u"#%1"_s.arg(i, 3, 10, QChar(u'0'));
        };
        QList<EquipmentGroup> groups;
        QList<SavedEquipment> devices;
        for (int i = 0; i < 40; ++i) {
            // Kept in a variable because the group and its device must share it; a second call of
            // unique(i) would draw another text. Names, MACs and addresses are made unique as
            // well, since the import would drop a repeated one and the counts would no longer
            // agree.
            const QString groupId = unique(i);
            groups.append(EquipmentGroup(groupId, unique(i)));
            const Timestamp created = Timestamp::now();
            devices.append(SavedEquipment(SavedEquipmentFields{
                .id = text(),
                .customName = text(),
                .host = text(),
                .mac = unique(i),
                .ip = unique(i),
                .porta = text(),
                .ziraOs = text(),
                .hardware = text(),
                .modelo = text(),
                .groupId = groupId,
                .protocol = text(),
                .createdAt = created,
                .updatedAt = created,
            }));
        }
        // The records go straight into the store file, before start(), and in one write for both
        // lists. Loading them without a banner is the first of the three passages they must
        // survive; the export and the import are the others.
        ControllerFixture first;
        {
            EquipmentStorageDatasource storage(first.openStore());
            awaitTask(storage.saveLists(groups, devices));
        }
        auto& c = first.start();
        QVERIFY2(first.banners.isEmpty(), qPrintable(first.bannerTexts().join(u'\n')));
        QCOMPARE(c.equipments().size(), devices.size());
        const QString path = first.folder.filePath(u"limits.json"_s);
        first.dialogs->answers.emplace_back(path);
        awaitTask(c.exportBackup());

        ControllerFixture second;
        auto& other = second.start();
        second.dialogs->answers.emplace_back(path);
        awaitTask(other.importBackup());
        QCOMPARE(second.bannerTexts(),
                 QStringList{u"Backup Importado / 40 grupo(s) e 40 dispositivo(s) novos adicionados!"_s});
        QCOMPARE(other.equipments().size(), devices.size());
        for (qsizetype i = 0; i < devices.size(); ++i) {
            const auto& was = devices.at(i).fields();
            const auto& is = other.equipments().at(i).fields();
            QCOMPARE(is.customName, was.customName);
            QCOMPARE(is.host, was.host);
            QCOMPARE(is.mac, was.mac);
            QCOMPARE(is.ip, was.ip);
            QCOMPARE(is.porta, was.porta);
            QCOMPARE(is.ziraOs, was.ziraOs);
            QCOMPARE(is.hardware, was.hardware);
            QCOMPARE(is.modelo, was.modelo);
            QCOMPARE(is.protocol, was.protocol);
            // The second installation has its own first group at place 0, so the imported ones
            // begin at 1. Ids are not compared here, because an import gives each device a new
            // one.
            QCOMPARE(other.groups().at(i + 1).name(), groups.at(i).name());
        }
    }

    // A reply as long as a datagram may be is listed, saved, exported and imported again.
    void longestReply_savedExportedAndImported() {
        // The rest of the payload takes 32 bytes, so the 40 left for it are enough and the whole
        // reply stays 8 bytes under the bound. The host is plain ASCII, one byte for each
        // character, so its length in characters is its size in the datagram.
        const QString host(kMaxDatagramPayload - 40, u'h');
        const QString payload = host + u"\nAA:BB:CC:DD:EE:FF\nB\n35\n2.0\n8080"_s;
        QVERIFY(payload.toUtf8().size() <= kMaxDatagramPayload);
        const DeviceModel reply = DeviceModel::fromPayload(payload, u"10.0.0.7"_s);
        // Checked before anything is saved, so that a reply cut short or rejected in parsing is
        // not taken for a fault of the store or of the backup.
        QVERIFY(reply.isValidDiscoveryResponse());
        QCOMPARE(reply.host(), host);

        ControllerFixture first;
        auto& c = first.start();
        QVERIFY(awaitValue(c.addEquipmentFromDiscovered(reply, QString(), std::nullopt)));
        const QString path = first.folder.filePath(u"reply.json"_s);
        first.dialogs->answers.emplace_back(path);
        awaitTask(c.exportBackup());

        // A separate installation, as the first would find the device already saved and add
        // nothing.
        ControllerFixture second;
        auto& other = second.start();
        second.dialogs->answers.emplace_back(path);
        awaitTask(other.importBackup());
        QCOMPARE(other.equipments().size(), 1);
        QCOMPARE(other.equipments().at(0).host(), host);
        // The host comes back as the custom name too, so two fields of the record carry a text of
        // this length through the store and the backup.
        QCOMPARE(other.equipments().at(0).customName(), host);
    }

    void importBackup_cancelledOrMissingFile() {
        ControllerFixture f;
        auto& c = f.start();
        // Cancelling is the user's choice and passes in silence, while a path that was chosen but
        // does not exist is reported as a read error.
        awaitTask(c.importBackup()); // no answer: cancelled
        QVERIFY(f.banners.isEmpty());
        f.dialogs->answers.emplace_back(f.folder.filePath(u"does-not-exist.json"_s));
        awaitTask(c.importBackup());
        QCOMPARE(f.banners.size(), 1);
        QVERIFY(f.bannerTexts().front().startsWith(u"Erro / Erro ao ler o arquivo de backup: "_s));
    }
};

// Supplies main() with an application object and runs the slots above. The class is declared in a
// source file and not in a header, so the moc output for Q_OBJECT has to be included below, after
// the class is complete.
QTEST_MAIN(MyEquipmentsBackupTest)
#include "my_equipments_backup_test.moc"
