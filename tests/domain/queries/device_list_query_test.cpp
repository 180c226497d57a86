/*
 * Table-driven checks of how a device list is ordered and filtered. For sorting, each input text
 * becomes a device with one field filled, the sorter turns the devices into keys, and the sorted
 * positions lead back to the texts that are compared with the expected order. Searching runs one
 * query per row against a fixed device, and the folding that makes text comparable regardless of
 * accents and case has a table of its own. Another table covers the strict reading of IPv4 texts
 * as numbers.
 */
#include "domain/queries/device_list_query.h"

#include "core/search_text.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The order the keys give: the arrival positions of `devices`, sorted.
QStringList sortedBy(DeviceSortOrder order, const QList<Device>& devices, QString (*shown)(const Device&)) {
    // The locale is fixed here so that the expected orders of accented names do not depend on the
    // machine running the test.
    const DeviceSorter sorter(order, QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Key i belongs to device i, so a position works as an index into both lists; appending to one
    // without the other would break that.
    QList<DeviceSortKey> keys;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        keys.append(sorter.keyOf(devices.at(i)));
        positions.append(i);
    }
    sorter.sort(positions, keys);
    QStringList result;
    // The devices themselves stay put. For ports 80 and 9 the positions 0, 1 become 1, 0, and
    // reading them in turn gives 9, 80.
    for (qsizetype position : positions)
        result.append(shown(devices.at(position)));
    return result;
}

// Both helpers take plain function pointers, so the lambdas passed as `make` must capture nothing.
QList<Device> devicesWith(const QStringList& values, DeviceFields (*make)(const QString&)) {
    QList<Device> devices;
    for (const QString& value : values)
        devices.append(Device(make(value)));
    return devices;
}

// The getters are wrapped in free functions because a pointer to a member function would not fit
// the `shown` parameter.
QString hostOf(const Device& d) {
    return d.host();
}
QString ipOf(const Device& d) {
    return d.ip();
}
QString portOf(const Device& d) {
    return d.porta();
}
QString macOf(const Device& d) {
    return d.mac();
}
QString firmwareOf(const Device& d) {
    return d.ziraOs();
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus `_data`, and once if there
// is none.
class DeviceListQueryTest : public QObject {
    Q_OBJECT

private slots:
    void sortOrder_clicksCycleAscendingDescendingArrival() {
        DeviceSortOrder order;
        order = order.next(DeviceSortColumn::Ip);
        // The second member is the descending flag: false after the first click on a column, true
        // after the second.
        QCOMPARE(order, (DeviceSortOrder{DeviceSortColumn::Ip, false}));
        order = order.next(DeviceSortColumn::Ip);
        QCOMPARE(order, (DeviceSortOrder{DeviceSortColumn::Ip, true}));
        order = order.next(DeviceSortColumn::Ip);
        // The third click on the same column ends the sorting, which puts the list back in arrival
        // order.
        QVERIFY(!order.isActive());
        // Another column starts ascending, whatever the direction of the one before.
        order = DeviceSortOrder{DeviceSortColumn::Ip, true}.next(DeviceSortColumn::Host);
        QCOMPARE(order, (DeviceSortOrder{DeviceSortColumn::Host, false}));
    }

    void sort_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("arrived");
        QTest::addColumn<QStringList>("ascending");
        // Written out in full because it is not the ascending list reversed: unreadable and
        // missing values stay at the end, and equal values keep their arrival order.
        QTest::addColumn<QStringList>("descending");

        // Numbers, not texts; IPv6 after IPv4; what is no address, then what is missing, last in
        // both directions.
        QTest::newRow("addresses") << int(DeviceSortColumn::Ip)
                                   << QStringList{u"10.0.0.10"_s,   u"10.0.0.9"_s,      u"---"_s,
                                                  u"192.168.1.1"_s, u"10.0.0.2"_s,      u"fe80::1"_s,
                                                  u"sem-ip"_s,      u"9.255.255.255"_s, u"010.0.0.3"_s}
                                   << QStringList{u"9.255.255.255"_s, u"10.0.0.2"_s,  u"010.0.0.3"_s,
                                                  u"10.0.0.9"_s,      u"10.0.0.10"_s, u"192.168.1.1"_s,
                                                  u"fe80::1"_s,       u"sem-ip"_s,    u"---"_s}
                                   << QStringList{u"fe80::1"_s,       u"192.168.1.1"_s, u"10.0.0.10"_s,
                                                  u"10.0.0.9"_s,      u"010.0.0.3"_s,   u"10.0.0.2"_s,
                                                  u"9.255.255.255"_s, u"sem-ip"_s,      u"---"_s};
        // "80" and "080" are the same number, so "80", which arrived first, precedes "080" in both
        // directions. "web" is no number but still ranks before the missing "---".
        QTest::newRow("ports")
            << int(DeviceSortColumn::Port)
            << QStringList{u"8080"_s, u"80"_s, u"443"_s, u"---"_s, u"web"_s, u"65535"_s, u"9"_s, u"080"_s}
            << QStringList{u"9"_s, u"80"_s, u"080"_s, u"443"_s, u"8080"_s, u"65535"_s, u"web"_s, u"---"_s}
            << QStringList{u"65535"_s, u"8080"_s, u"443"_s, u"80"_s, u"080"_s, u"9"_s, u"web"_s, u"---"_s};
        // Accents beside their letters, case ignored (equal names keep their order of arrival),
        // digits as numbers; no name at all last.
        QTest::newRow("host names")
            << int(DeviceSortColumn::Host)
            << QStringList{u"Sala Técnica"_s, u"sala 10"_s,  u"Sala 9"_s, u"Área Externa"_s,
                           u"Almoxarifado"_s, u"Elétrica"_s, u""_s,       u"escritório"_s,
                           u"Câmara Fria"_s,  u"Cabine"_s,   u"PDU"_s,    u"---"_s,
                           u"pdu"_s}
            << QStringList{u"Almoxarifado"_s, u"Área Externa"_s, u"Cabine"_s,       u"Câmara Fria"_s,
                           u"Elétrica"_s,     u"escritório"_s,   u"PDU"_s,          u"pdu"_s,
                           u"Sala 9"_s,       u"sala 10"_s,      u"Sala Técnica"_s, u""_s,
                           u"---"_s}
            << QStringList{u"Sala Técnica"_s, u"sala 10"_s,  u"Sala 9"_s,      u"PDU"_s,    u"pdu"_s,
                           u"escritório"_s,   u"Elétrica"_s, u"Câmara Fria"_s, u"Cabine"_s, u"Área Externa"_s,
                           u"Almoxarifado"_s, u""_s,         u"---"_s};
        // The order follows the hex digits, here ending in 02, 10 and FF, while the texts shown
        // keep the separators they came with.
        QTest::newRow("MAC addresses, any separators")
            << int(DeviceSortColumn::Mac)
            << QStringList{u"02:A7:C5:00:00:10"_s, u"02-a7-c5-00-00-02"_s, u"02A7C50000FF"_s, u"garbage"_s,
                           u"---"_s}
            << QStringList{u"02-a7-c5-00-00-02"_s, u"02:A7:C5:00:00:10"_s, u"02A7C50000FF"_s, u"garbage"_s,
                           u"---"_s}
            << QStringList{u"02A7C50000FF"_s, u"02:A7:C5:00:00:10"_s, u"02-a7-c5-00-00-02"_s, u"garbage"_s,
                           u"---"_s};
        // Compared as plain text, 3.10.0 would come before 3.9.2. Number by number, 9 is less than
        // 10 in the second part, and 2 is less than 10 in the third.
        QTest::newRow("firmware versions")
            << int(DeviceSortColumn::Firmware)
            << QStringList{u"FW 3.10.0"_s, u"---"_s, u"FW 3.9.2"_s, u"FW 3.9.10"_s}
            << QStringList{u"FW 3.9.2"_s, u"FW 3.9.10"_s, u"FW 3.10.0"_s, u"---"_s}
            << QStringList{u"FW 3.10.0"_s, u"FW 3.9.10"_s, u"FW 3.9.2"_s, u"---"_s};
    }

    void sort() {
        QFETCH(int, column);
        QFETCH(QStringList, arrived);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, descending);
        const auto sortColumn = DeviceSortColumn(column);
        // Both pointers must be set by the switch before use, and both must concern the same
        // field, or the result would show values that were not sorted.
        DeviceFields (*make)(const QString&) = nullptr;
        QString (*shown)(const Device&) = nullptr;
        switch (sortColumn) {
        case DeviceSortColumn::Ip:
            make = [](const QString& v) { return DeviceFields{.ip = v}; };
            shown = ipOf;
            break;
        case DeviceSortColumn::Port:
            make = [](const QString& v) { return DeviceFields{.porta = v}; };
            shown = portOf;
            break;
        case DeviceSortColumn::Host:
            make = [](const QString& v) { return DeviceFields{.host = v}; };
            shown = hostOf;
            break;
        case DeviceSortColumn::Mac:
            make = [](const QString& v) { return DeviceFields{.mac = v}; };
            shown = macOf;
            break;
        // Firmware lands here, being the one column in the table without a case. A row for a
        // further column needs its own case, or it would fill and read the firmware field.
        default:
            make = [](const QString& v) { return DeviceFields{.ziraOs = v}; };
            shown = firmwareOf;
            break;
        }
        const QList<Device> devices = devicesWith(arrived, make);
        QCOMPARE(sortedBy({sortColumn, false}, devices, shown), ascending);
        // The keys and positions are built again from the arrival order, so this does not start
        // from the ascending result.
        QCOMPARE(sortedBy({sortColumn, true}, devices, shown), descending);
    }

    // A machine without a language of its own still sorts accents as Portuguese does.
    void sort_cLocale_collatesAsBrazilianPortuguese() {
        // By bare code points, "Á" (U+00C1) would come after "B" (U+0042) and "É" after "Z", so
        // both comparisons below would fail.
        const DeviceSorter sorter({DeviceSortColumn::Host, false}, QLocale::c());
        const auto key = [&](const QString& host) {
            return sorter.keyOf(Device(DeviceFields{.host = host}));
        };
        QVERIFY(sorter.compare(key(u"Área"_s), key(u"Bloco"_s)) < 0);
        QVERIFY(sorter.compare(key(u"Éder"_s), key(u"Zeca"_s)) < 0);
    }

    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("plain ASCII") << u"PDU-Rack 1"_s << u"pdu-rack 1"_s;
        QTest::newRow("accents and cedilla") << u"Câmara FRIA Ação Éter"_s << u"camara fria acao eter"_s;
        // Here the accent is a separate character after the "a", and the key must equal that of
        // the precomposed spelling.
        QTest::newRow("decomposed input") << u"Ca\u0302mara"_s << u"camara"_s;
        QTest::newRow("full-width letters") << u"ＰＤＵ"_s << u"pdu"_s;
        // The single character "ﬁ" becomes two letters, so a key can be longer than its text and
        // positions in one do not carry over to the other.
        QTest::newRow("ligature") << u"Ｒeﬁnaria"_s << u"refinaria"_s;
        // U+093F is a combining mark that takes up space, so removing just the nonspacing marks
        // would leave it in.
        QTest::newRow("spacing combining mark") << u"\u0915\u093F"_s << u"\u0915"_s;
        QTest::newRow("replacement character kept") << u"a\uFFFDb"_s << u"a\uFFFDb"_s;
    }

    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(searchKey(text), folded);
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        // The device: "Câmara Fria 2" at 192.168.10.25, MAC 02:A7:C5:1B:2C:3D, model 13
        // ("SenseNode Fumaça").
        QTest::newRow("empty") << u""_s << true;
        // Blanks separate words and are not searched for themselves, so this query holds no word
        // that could fail.
        QTest::newRow("blanks only") << u"   "_s << true;
        QTest::newRow("host, no accent typed") << u"camara"_s << true;
        QTest::newRow("host, other case and accent") << u"CÂMARA fria"_s << true;
        QTest::newRow("address part") << u"168.10.2"_s << true;
        QTest::newRow("MAC with colons") << u"1b:2c:3d"_s << true;
        // The stored address has colons, so the match must be made on the bare digits
        // 02A7C51B2C3D.
        QTest::newRow("MAC without separators") << u"1B2C3D"_s << true;
        QTest::newRow("MAC with other separators") << u"c5-1b-2c"_s << true;
        QTest::newRow("model name, no cedilla typed") << u"fumaca"_s << true;
        // Each word may match a different field: "fria" the host, "192.168" the address,
        // "sensenode" the model name.
        QTest::newRow("words in different fields") << u"fria 192.168 sensenode"_s << true;
        QTest::newRow("one word matches nothing") << u"fria pdu"_s << false;
        // Both pairs occur in the address, but 2C stands between them, so the digits do not form
        // one run.
        QTest::newRow("MAC digits not adjacent") << u"1b3d"_s << false;
        QTest::newRow("port is not searched") << u"8080"_s << false;
        QTest::newRow("firmware is not searched") << u"9.9.9"_s << false;
    }

    void search() {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        // Port and firmware are filled in so that the rows expecting no match on them would fail
        // if those fields became searchable.
        const Device device(DeviceFields{.host = u"Câmara Fria 2"_s,
                                         .mac = u"02:A7:C5:1B:2C:3D"_s,
                                         .ip = u"192.168.10.25"_s,
                                         .modelo = u"13"_s,
                                         .porta = u"8080"_s,
                                         .ziraOs = u"9.9.9"_s});
        QCOMPARE(DeviceSearch(query).matches(device), matches);
    }

    void parseIpv4_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value"); // -1: not an address
        // The first octet is the most significant: 10 * 2^24 + 9 = 167772169, which makes numeric
        // order equal to address order.
        QTest::newRow("ordinary") << u"10.0.0.9"_s << qint64(0x0A000009);
        // This value needs all 32 bits, so the column is 64 bits wide to keep it distinct from -1.
        QTest::newRow("highest") << u"255.255.255.255"_s << qint64(0xFFFFFFFF);
        QTest::newRow("octet too big") << u"10.0.0.256"_s << qint64(-1);
        QTest::newRow("three parts") << u"10.0.9"_s << qint64(-1);
        QTest::newRow("empty part") << u"10..0.9"_s << qint64(-1);
        // A number parser that accepts a sign would read "+9" as 9, so digits have to be checked
        // for.
        QTest::newRow("sign") << u"10.0.0.+9"_s << qint64(-1);
        QTest::newRow("placeholder") << u"---"_s << qint64(-1);
    }

    void parseIpv4() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        // The leading `::` is needed because this slot has the same name and would hide the free
        // function.
        const auto parsed = ::parseIpv4(text);
        QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), value);
    }
};

QTEST_GUILESS_MAIN(DeviceListQueryTest)
#include "device_list_query_test.moc"
