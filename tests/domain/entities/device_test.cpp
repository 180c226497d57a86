/*
 * Checks the model catalogue and what a Device derives from raw text: a model id, a display name,
 * a picture address, whether its MAC counts as unset, and a web address. The tables vary one field
 * at a time through deviceWith, which fills the others with fixed values, so a failure points at
 * the field under test. The factory MAC and the picture host come from build settings, so the
 * expected values follow the configuration being built.
 */
#include "domain/entities/device.h"

#include "build_settings.h"
#include "domain/entities/model_catalogue.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Device deviceWith(const QString& modelo, const QString& mac = u"AA:BB:CC:00:11:22"_s,
                  const QString& ip = u"10.0.0.5"_s, const QString& porta = u"80"_s) {
    DeviceFields fields;
    fields.host = u"host"_s;
    fields.mac = mac;
    fields.ip = ip;
    fields.modelo = modelo;
    fields.porta = porta;
    return Device(fields);
}

// Cuts the configured digits into pairs and joins them, so twelve digits give six pairs and five
// separators. The setting must be a string literal of bare digits; a separator already inside it
// would shift the pairs.
QString factoryMacWith(QChar separator) {
    const QString bare = QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC);
    QStringList pairs;
    for (int i = 0; i < bare.size(); i += 2)
        pairs.append(bare.mid(i, 2));
    return pairs.join(separator);
}

} // namespace

class DeviceTest : public QObject {
    Q_OBJECT

private slots:
    void catalogue_hasDistinctNamesAndConsistentCategories() {
        QSet<QString> names;
        for (int id = 1; id <= ModelCatalogue::kModelCount; ++id) {
            const auto name = ModelCatalogue::displayName(QString::number(id));
            QVERIFY(name && !name->isEmpty());
            // "Modelo " opens the fallback name a Device shows for an id the catalogue lacks, so a
            // real entry must not start with it.
            QVERIFY2(!name->startsWith(u"Modelo "_s), qPrintable(*name));
            names.insert(*name);
        }
        // The set drops repeats, so two ids sharing a name would leave it short of kModelCount.
        QCOMPARE(names.size(), ModelCatalogue::kModelCount);

        // Order matters as well as size, since categories are compared by position. The sizes add
        // up to the 67 checked at the end.
        const QList<QPair<QString, int>> expected = {
            {u"Controladores de Carga"_s, 7}, {u"Inversores"_s, 5},
            {u"Filtros de Linha"_s, 5},       {u"PDUs"_s, 10},
            {u"Patch Panel PoE"_s, 8},        {u"Sensores e Monitoramento"_s, 18},
            {u"Fontes de Alimentação"_s, 14},
        };
        const auto& categories = ModelCatalogue::categories();
        // Must hold before the loop, which uses the categories' positions to index expected.
        QCOMPARE(categories.size(), expected.size());
        QSet<int> placed;
        for (qsizetype i = 0; i < categories.size(); ++i) {
            QCOMPARE(categories[i].name, expected[i].first);
            QCOMPARE(categories[i].memberNames.size(), expected[i].second);
            for (int id : categories[i].memberIds) {
                QVERIFY2(!placed.contains(id), qPrintable(QString::number(id)));
                placed.insert(id);
            }
        }
        QCOMPARE(placed.size(), 67);
        // Id 39 is in no category. Putting it in place of another id would keep the total at 67
        // and be caught only here.
        QVERIFY(!placed.contains(39));
    }

    void modelNames_data() {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("cleanId");
        QTest::addColumn<QString>("nomeModelo");
        QTest::addColumn<QString>("imagePath"); // empty = no picture

        // Read from the catalogue, so renaming a model does not break these rows.
        const QString name12 = *ModelCatalogue::displayName(u"12");
        const QString name7 = *ModelCatalogue::displayName(u"7");
        QTest::newRow("12") << u"12"_s << u"12"_s << name12 << u"/devices/12.png"_s;
        QTest::newRow("V12") << u"V12"_s << u"12"_s << name12 << u"/devices/12.png"_s;
        QTest::newRow("12a") << u"12a"_s << u"12"_s << name12 << u"/devices/12.png"_s;
        QTest::newRow("V-12") << u"V-12"_s << u"12"_s << name12 << u"/devices/12.png"_s;
        // Digits stay text and are not turned into a number: "012" finds no catalogue entry and
        // falls back to "Modelo 012", while its picture path is still built.
        QTest::newRow("leading zero") << u"012"_s << u"012"_s << u"Modelo 012"_s << u"/devices/012.png"_s;
        QTest::newRow("007 is not 7") << u"007"_s << u"007"_s << u"Modelo 007"_s << u"/devices/007.png"_s;
        QTest::newRow("7") << u"7"_s << u"7"_s << name7 << u"/devices/7.png"_s;
        QTest::newRow("not in catalogue") << u"99"_s << u"99"_s << u"Modelo 99"_s << u"/devices/99.png"_s;
        QTest::newRow("zero") << u"0"_s << u"0"_s << u"Modelo 0"_s << u"/devices/0.png"_s;
        // Without a digit there is no id and so no picture; the fallback name shows the raw text.
        QTest::newRow("letters only") << u"ABC"_s << QString() << u"Modelo ABC"_s << QString();
        QTest::newRow("placeholder") << u"---"_s << QString() << u"Modelo Desconhecido"_s << QString();
        QTest::newRow("empty") << QString() << QString() << u"Modelo Desconhecido"_s << QString();
        // Only 0 to 9 count. A Unicode-aware check such as QChar::isDigit would accept these
        // digits.
        QTest::newRow("non-ASCII digits ignored") << u"١٢"_s << QString() << u"Modelo ١٢"_s << QString();
    }

    void modelNames() {
        QFETCH(QString, modelo);
        QFETCH(QString, cleanId);
        QFETCH(QString, nomeModelo);
        QFETCH(QString, imagePath);
        const Device device = deviceWith(modelo);
        QCOMPARE(device.cleanModelId(), cleanId);
        QCOMPARE(device.nomeModelo(), nomeModelo);
        if (imagePath.isEmpty()) {
            QVERIFY(device.imageUrl().isEmpty());
        } else {
            QCOMPARE(device.imageUrl(), u"https://"_s + QStringLiteral(ZIRA_PICTURE_HOST) +
                                            u"/wp-content/uploads/zira_discovery"_s + imagePath);
        }
    }

    void hasZeroMac_data() {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("unset");
        QTest::newRow("placeholder") << u"---"_s << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("twelve zeros") << u"000000000000"_s << true;
        QTest::newRow("colons") << u"00:00:00:00:00:00"_s << true;
        QTest::newRow("dashes") << u"00-00-00-00-00-00"_s << true;
        // Six zeros instead of twelve still count as unset, so the length of the address plays no
        // part.
        QTest::newRow("short zeros") << u"0:0:0:0:0:0"_s << true;
        QTest::newRow("factory, colons") << factoryMacWith(u':') << true;
        QTest::newRow("factory, lower case dashes") << factoryMacWith(u'-').toLower() << true;
        QTest::newRow("factory, spaces") << factoryMacWith(u' ') << true;
        // Colons, dashes and spaces are ignored in the comparison but dots are not, so dotted
        // factory digits or zeros count as a set address.
        QTest::newRow("factory, dots") << factoryMacWith(u'.') << false;
        QTest::newRow("zeros, dots") << u"00.00.00.00.00.00"_s << false;
        QTest::newRow("real address") << u"AA:BB:CC:DD:EE:FF"_s << false;
        QTest::newRow("zeros and a one") << u"00:00:00:00:00:01"_s << false;
    }

    void hasZeroMac() {
        QFETCH(QString, mac);
        QFETCH(bool, unset);
        QCOMPARE(deviceWith(u"1"_s, mac).hasZeroMac(), unset);
    }

    void webUrl_joinsAddressAndPort() {
        QCOMPARE(deviceWith(u"1"_s, u"m"_s, u"10.0.0.5"_s, u"8080"_s).webUrl(), u"http://10.0.0.5:8080"_s);
        // Only ip is given here, and the address still ends in port 80.
        QCOMPARE(Device(DeviceFields{.ip = u"10.0.0.5"_s}).webUrl(), u"http://10.0.0.5:80"_s);
    }
};

// Creates a QCoreApplication instead of a GUI one, so these tests run without a display.
QTEST_GUILESS_MAIN(DeviceTest)
#include "device_test.moc"
