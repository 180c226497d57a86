/*
 * Checks how saved equipment records and their groups are read from JSON, written back, copied
 * with changes and turned into web addresses. Rows carry JSON as text, which jsonOf parses before
 * fromJson sees it. sampleRecord supplies one valid record that the failure rows damage in a
 * single place and the copy tests start from. storedFields flattens a record into thirteen texts,
 * so one comparison covers what is stored; the online flag is not among them and is checked apart.
 */
#include "domain/entities/saved_equipment.h"

#include "core/json_text.h"
#include "domain/entities/equipment_group.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets the copyWith table use this type as a column, since QTest keeps row values through Qt's
// meta-type system. It has to stay at global scope, because the macro specialises a template
// there.
Q_DECLARE_METATYPE(SavedEquipmentChanges)

namespace {

// Stands for an absent group, so that it reads differently from a group whose id is an empty
// string.
const QString kNoGroup = u"<none>"_s;

// ordered_json keeps members in the order they were written, which the toJson tests depend on.
// Text that is not JSON makes the library throw here, before fromJson is reached, so broken text
// has its own test through parseJsonText.
nlohmann::ordered_json jsonOf(const QByteArray& text) {
    return nlohmann::ordered_json::parse(text.constData());
}

// Every stored field of a record as text, in the stored order; an absent group reads "<none>".
QStringList storedFields(const SavedEquipment& e) {
    return {e.id(),
            e.customName(),
            e.host(),
            e.mac(),
            e.ip(),
            e.porta(),
            e.ziraOs(),
            e.hardware(),
            e.modelo(),
            e.groupId().value_or(kNoGroup),
            e.protocol(),
            e.createdAt().toIso8601(),
            e.updatedAt().toIso8601()};
}

// Dereferences the result unchecked, so the text must be a valid ISO date; an invalid one would be
// undefined behaviour, not a test failure.
Timestamp at(const QString& text) {
    return *Timestamp::parseIso8601(text);
}

// isOnline is true on purpose: a record read back from JSON must report false, which shows that
// the flag was not stored. The two dates differ in precision, microseconds and milliseconds, so
// that both forms pass through the tests.
SavedEquipment sampleRecord(std::optional<QString> groupId = u"1700000000000"_s) {
    return SavedEquipment(SavedEquipmentFields{
        .id = u"1741356309120"_s,
        .customName = u"Quadro da Recepção"_s,
        .host = u"zira-pdu-01"_s,
        .mac = u"02:A7:C5:12:34:56"_s,
        .ip = u"192.168.0.10"_s,
        .porta = u"8080"_s,
        .ziraOs = u"3.2.1"_s,
        .hardware = u"rev B"_s,
        .modelo = u"12"_s,
        .groupId = std::move(groupId),
        .protocol = u"http"_s,
        .createdAt = at(u"2025-03-07T14:05:09.120457"_s),
        .updatedAt = at(u"2025-03-08T08:00:00.001"_s),
        .isOnline = true,
    });
}

} // namespace

class SavedEquipmentTest : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data() {
        QTest::addColumn<QByteArray>("json");
        // id|customName|host|mac|ip|porta|ziraOs|hardware|modelo|groupId|protocol|createdAt|updatedAt
        QTest::addColumn<QString>("expected");

        // What a record gets when only the required members are given: "---" for the unknown
        // texts, port 80, protocol http and no group. The dates keep the precision they came with,
        // three digits or six.
        const QString defaults =
            u"1|Nobreak|---|---|10.0.0.9|80|---|---|---|<none>|http|2025-03-07T14:05:09.120|2025-03-07T14:05:09.120457"_s;

        QTest::newRow("only the required members")
            << QByteArray(
                   R"({"id":"1","customName":"Nobreak","ip":"10.0.0.9",)"
                   R"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120457"})")
            << defaults;
        // For an optional member null means the same as leaving it out. A required one is refused
        // when null, as the "null id" row further down shows.
        QTest::newRow("optional members null")
            << QByteArray(
                   R"({"id":"1","customName":"Nobreak","host":null,"mac":null,"ip":"10.0.0.9","porta":null,)"
                   R"("ziraOs":null,"hardware":null,"modelo":null,"groupId":null,"protocol":null,)"
                   R"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120457"})")
            << defaults;
        // The flag is true in the text, yet the record must come out offline.
        QTest::newRow("isOnline and unknown members ignored")
            << QByteArray(
                   R"({"isOnline":true,"id":"1","customName":"Nobreak","ip":"10.0.0.9","extra":{"a":[1]},)"
                   R"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120457"})")
            << defaults;
        // The empty port stays empty: defaults replace absent or null members, not empty text. The
        // ip member may also hold a host name.
        QTest::newRow("every member")
            << QByteArray(
                   R"({"id":"7","customName":"Rack 2","host":"h","mac":"m","ip":"pdu.local","porta":"",)"
                   R"("ziraOs":"os","hardware":"hw","modelo":"V-12","groupId":"g","protocol":"https",)"
                   R"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120"})")
            << u"7|Rack 2|h|m|pdu.local||os|hw|V-12|g|https|2025-03-07T14:05:09.120|2025-03-07T14:05:09.120"_s;
        // A date alone means midnight. A time with an offset is converted to UTC and marked with
        // Z: 14:05:09.5 at +02:00 becomes 12:05:09.500Z. Dates without an offset get no Z.
        QTest::newRow("dates in other ISO forms")
            << QByteArray(R"({"id":"1","customName":"Nobreak","ip":"10.0.0.9",)"
                          R"("createdAt":"2025-03-07","updatedAt":"2025-03-07 14:05:09.5+02:00"})")
            << u"1|Nobreak|---|---|10.0.0.9|80|---|---|---|<none>|http|2025-03-07T00:00:00.000|2025-03-07T12:05:09.500Z"_s;
    }

    void fromJson() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);

        const SavedEquipment record = SavedEquipment::fromJson(jsonOf(json));
        QCOMPARE(storedFields(record).join(u'|'), expected);
        // Checked on its own because storedFields leaves the flag out.
        QCOMPARE(record.isOnline(), false);
    }

    void fromJson_invalid_throws_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("messagePart");

        // Both helpers start from a valid record and change one member, so the error can only come
        // from that member. They return text because the column holds QByteArray; jsonOf parses it
        // again in the test.
        const auto without = [](const char* key) {
            nlohmann::ordered_json json = sampleRecord().toJson();
            json.erase(key);
            return QByteArray::fromStdString(json.dump());
        };
        const auto with = [](const char* key, const nlohmann::ordered_json& value) {
            nlohmann::ordered_json json = sampleRecord().toJson();
            json[key] = value;
            return QByteArray::fromStdString(json.dump());
        };

        QTest::newRow("no id") << without("id") << u"\"id\" está ausente"_s;
        QTest::newRow("no customName") << without("customName") << u"\"customName\" está ausente"_s;
        QTest::newRow("no ip") << without("ip") << u"\"ip\" está ausente"_s;
        QTest::newRow("no createdAt") << without("createdAt") << u"\"createdAt\" está ausente"_s;
        QTest::newRow("no updatedAt") << without("updatedAt") << u"\"updatedAt\" está ausente"_s;
        // nullptr becomes JSON null, which is reported as absent and not as a wrong type.
        QTest::newRow("null id") << with("id", nullptr) << u"\"id\" está ausente"_s;
        // Numbers are not converted to text, even where the value would make sense: 80 is refused
        // although "80" is valid.
        QTest::newRow("port as a number") << with("porta", 80) << u"\"porta\" não é texto"_s;
        QTest::newRow("id as a number") << with("id", 1741356309120) << u"\"id\" não é texto"_s;
        QTest::newRow("groupId as a number") << with("groupId", 1) << u"\"groupId\" não é texto"_s;
        QTest::newRow("mac as a flag") << with("mac", false) << u"\"mac\" não é texto"_s;
        QTest::newRow("protocol as an object")
            << with("protocol", nlohmann::ordered_json::object()) << u"\"protocol\" não é texto"_s;
        QTest::newRow("createdAt not a date")
            << with("createdAt", "ontem") << u"\"createdAt\" não é uma data"_s;
        // Well formed but not a real day, so it must be refused and not rolled over into March.
        QTest::newRow("updatedAt on 30 February")
            << with("updatedAt", "2025-02-30T10:00:00.000") << u"\"updatedAt\" não é uma data"_s;
        QTest::newRow("an array") << QByteArray("[]") << u"não é um objeto"_s;
        QTest::newRow("a string") << QByteArray(R"("x")") << u"não é um objeto"_s;
        QTest::newRow("null") << QByteArray("null") << u"não é um objeto"_s;
    }

    void fromJson_invalid_throws() {
        QFETCH(QByteArray, json);
        QFETCH(QString, messagePart);
        // Written out by hand because the message is compared too, not just the type. QFAIL is
        // reached only if nothing was thrown, and an exception of another type is not caught here
        // and fails the test.
        try {
            SavedEquipment::fromJson(jsonOf(json));
            QFAIL("no error");
        } catch (const JsonFormatError& error) {
            QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        }
    }

    // An absent group is written as null and not left out, so the member count stays at thirteen.
    // The sample is online, yet no isOnline member may appear. Comparing the whole text also fixes
    // the order of the members and the three or six digits of each date.
    void toJson_writesThirteenMembersInOrder() {
        QCOMPARE(compactJsonText(sampleRecord(std::nullopt).toJson()),
                 uR"({"id":"1741356309120","customName":"Quadro da Recepção","host":"zira-pdu-01",)"
                 uR"("mac":"02:A7:C5:12:34:56","ip":"192.168.0.10","porta":"8080","ziraOs":"3.2.1",)"
                 uR"("hardware":"rev B","modelo":"12","groupId":null,"protocol":"http",)"
                 uR"("createdAt":"2025-03-07T14:05:09.120457","updatedAt":"2025-03-08T08:00:00.001"})"_s);
    }

    // An empty group id and no group are different values and must not turn into each other on the
    // way through JSON, where they are "" and null.
    void toJson_thenFromJson_keepsEveryStoredField_data() {
        QTest::addColumn<std::optional<QString>>("groupId");
        QTest::newRow("with a group") << std::optional<QString>(u"1700000000000"_s);
        QTest::newRow("empty group id") << std::optional<QString>(QString());
        QTest::newRow("without a group") << std::optional<QString>();
    }

    void toJson_thenFromJson_keepsEveryStoredField() {
        QFETCH(std::optional<QString>, groupId);
        const SavedEquipment original = sampleRecord(groupId);
        const SavedEquipment copy = SavedEquipment::fromJson(original.toJson());

        QCOMPARE(storedFields(copy), storedFields(original));
        QCOMPARE(copy.groupId(), groupId);
        // The dates are compared as values as well, beyond their printed form.
        QCOMPARE(copy.createdAt(), original.createdAt());
        QCOMPARE(copy.updatedAt(), original.updatedAt());
        QCOMPARE(copy.isOnline(), false);
    }

    void copyWith_data() {
        QTest::addColumn<SavedEquipmentChanges>("changes");
        QTest::addColumn<QStringList>("nameIpPortGroup");
        QTest::addColumn<bool>("isOnline");

        // The values of sampleRecord, which a copy must keep where no change is given.
        const QStringList unchanged = {u"Quadro da Recepção"_s, u"192.168.0.10"_s, u"8080"_s,
                                       u"1700000000000"_s};
        QTest::newRow("nothing given") << SavedEquipmentChanges{} << unchanged << true;
        QTest::newRow("only isOnline") << SavedEquipmentChanges{.isOnline = false} << unchanged << false;
        // A port given as empty text is a change like the others and replaces 8080; only a member
        // left unset keeps the old value.
        QTest::newRow("name, address and port")
            << SavedEquipmentChanges{.customName = u"Sala 3"_s, .ip = u"pdu.local"_s, .porta = u""_s}
            << QStringList{u"Sala 3"_s, u"pdu.local"_s, QString(), u"1700000000000"_s} << true;
        QTest::newRow("group") << SavedEquipmentChanges{.groupId = u"42"_s}
                               << QStringList{u"Quadro da Recepção"_s, u"192.168.0.10"_s, u"8080"_s, u"42"_s}
                               << true;
    }

    void copyWith() {
        QFETCH(SavedEquipmentChanges, changes);
        QFETCH(QStringList, nameIpPortGroup);
        QFETCH(bool, isOnline);

        const SavedEquipment original = sampleRecord();
        // The copy stamps updatedAt with the current time, which cannot be known in advance, so it
        // is held between two readings taken around the call. Both bounds are inclusive because
        // the readings may fall on the same microsecond.
        const qint64 before = Timestamp::now().microsSinceEpoch();
        const SavedEquipment copy = original.copyWith(changes);
        const qint64 after = Timestamp::now().microsSinceEpoch();

        QCOMPARE((QStringList{copy.customName(), copy.ip(), copy.porta(), copy.groupId().value_or(kNoGroup)}),
                 nameIpPortGroup);
        QCOMPARE(copy.isOnline(), isOnline);
        // The changes tried here do not touch these seven fields, so they must equal the original
        // in every row.
        QCOMPARE((QStringList{copy.id(), copy.host(), copy.mac(), copy.ziraOs(), copy.hardware(),
                              copy.modelo(), copy.protocol()}),
                 (QStringList{original.id(), original.host(), original.mac(), original.ziraOs(),
                              original.hardware(), original.modelo(), original.protocol()}));
        QCOMPARE(copy.createdAt(), original.createdAt());
        // The new stamp is in local time, like the dates without Z in the stored records.
        QVERIFY(!copy.updatedAt().isUtc());
        QVERIFY(copy.updatedAt().microsSinceEpoch() >= before &&
                copy.updatedAt().microsSinceEpoch() <= after);
    }

    // Changing another field must not invent a group, such as an empty id, where the record had
    // none.
    void copyWith_recordWithoutGroup_staysWithoutGroup() {
        QCOMPARE(sampleRecord(std::nullopt).copyWith({.customName = u"x"_s}).groupId(), std::nullopt);
    }

    void webUrl_data() {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("expected");

        QTest::newRow("address and port")
            << QByteArray(R"("ip":"192.168.0.10","porta":"80")") << u"http://192.168.0.10:80"_s;
        QTest::newRow("host name") << QByteArray(R"("ip":"pdu-sala.local","porta":"8080")")
                                   << u"http://pdu-sala.local:8080"_s;
        // The colon is written even when the port is empty, since the parts are joined without a
        // check.
        QTest::newRow("empty port") << QByteArray(R"("ip":"10.0.0.1","porta":"")") << u"http://10.0.0.1:"_s;
        // The scheme comes from the record's protocol. No port is given here, so the default 80
        // appears even with https.
        QTest::newRow("https from the file")
            << QByteArray(R"("ip":"10.0.0.1","protocol":"https")") << u"https://10.0.0.1:80"_s;
        // Spaces around the address and port reach the result unchanged, which shows that neither
        // fromJson nor webUrl trims them.
        QTest::newRow("nothing trimmed")
            << QByteArray(R"("ip":" 10.0.0.1 ","porta":" 81")") << u"http:// 10.0.0.1 : 81"_s;
    }

    void webUrl() {
        QFETCH(QByteArray, members);
        QFETCH(QString, expected);
        // The fixed part ends in a comma, so a row must give at least one member; an empty row
        // would leave invalid JSON.
        const QByteArray json =
            R"({"id":"1","customName":"c","createdAt":"2025-01-01","updatedAt":"2025-01-01",)" + members +
            '}';
        QCOMPARE(SavedEquipment::fromJson(jsonOf(json)).webUrl(), expected);
    }

    void group_toJson_writesIdThenName() {
        QCOMPARE(compactJsonText(EquipmentGroup(u"1700000000000"_s, u"Instalação"_s).toJson()),
                 uR"({"id":"1700000000000","name":"Instalação"})"_s);
    }

    // Members are found by name, so their order in the text does not matter, and the extra colour
    // is skipped.
    void group_fromJson_readsIdAndNameIgnoringOtherMembers() {
        const EquipmentGroup group =
            EquipmentGroup::fromJson(jsonOf(R"({"name":"Geral","color":3,"id":"g-1"})"));
        QCOMPARE(group.id(), u"g-1"_s);
        QCOMPARE(group.name(), u"Geral"_s);
    }

    // Both members are required and must be text. Unlike a record's optional members, a null name
    // is an error and gets no default.
    void group_fromJson_invalid_throws_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"name":"Geral"})");
        QTest::newRow("null name") << QByteArray(R"({"id":"1","name":null})");
        QTest::newRow("id as a number") << QByteArray(R"({"id":1,"name":"Geral"})");
        QTest::newRow("name as an array") << QByteArray(R"({"id":"1","name":["Geral"]})");
        QTest::newRow("an array") << QByteArray(R"(["1","Geral"])");
    }

    void group_fromJson_invalid_throws() {
        QFETCH(QByteArray, json);
        // Only the exception type is checked here, so these rows carry no message column.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, EquipmentGroup::fromJson(jsonOf(json)));
    }

    // Text cut off in the middle must surface as JsonFormatError, the type fromJson also throws,
    // so a caller can catch one type for broken text and for wrong members. Only the start of the
    // message is compared.
    void parseJsonText_invalidText_throwsJsonFormatError() {
        try {
            parseJsonText(u"[{\"id\":"_s);
            QFAIL("no error");
        } catch (const JsonFormatError& error) {
            QVERIFY2(error.message().startsWith(u"JSON inválido: "_s), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(SavedEquipmentTest)
#include "saved_equipment_test.moc"
