/*
 * Feeds reply texts to DeviceModel::fromPayload and checks both the seven text fields it fills and
 * whether the result counts as a valid discovery response. The number of lines decides how a reply
 * is read: two, four, five and six lines are known shapes, while the other counts tried here leave
 * just the sender's address and the defaults. A table supplies the ordinary and odd replies to one
 * test function, and a second test covers very long input. Everything runs on strings in memory,
 * with no network.
 */
#include "data/models/device_model.h"

#include "domain/entities/text_limit.h"

#include <QTest>

using namespace Qt::StringLiterals;

class DeviceModelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before fromPayload, pairing them by the _data suffix. Each row must stream
    // its values in the order of the columns.
    void fromPayload_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("sender");
        // host, mac, ip, modelo, porta, ziraOs, hardware
        QTest::addColumn<QStringList>("fields");
        // Kept apart from the fields because a reply can be read in full and still be invalid, as
        // when the sender is blank.
        QTest::addColumn<bool>("valid");

        const QString none = u"---"_s;
        // The result of a refused reply: dashes throughout, except for the sender's address and
        // the default port 80.
        const auto invalidFrom = [&](const QString& ip) {
            return QStringList{none, none, ip, none, u"80"_s, none, none};
        };

        QTest::newRow("two lines, CRLF")
            << u"host1\r\nAA:BB:CC:DD:EE:FF"_s << u"10.0.0.5"_s
            << QStringList{u"host1"_s, u"AA:BB:CC:DD:EE:FF"_s, u"10.0.0.5"_s, none, u"80"_s, none, none}
            << true;
        // The third line is the hardware and the fourth the modelo, so they land in the opposite
        // order in the expected list.
        QTest::newRow("four lines") << u"h\nm\nhw2\nV-12"_s << u"10.0.0.6"_s
                                    << QStringList{u"h"_s,  u"m"_s, u"10.0.0.6"_s, u"V-12"_s,
                                                   u"80"_s, none,   u"hw2"_s}
                                    << true;
        // A fifth line fills ziraOs; the port still defaults to 80.
        QTest::newRow("five lines") << u"h\nm\nhw\n7\nfw 1.2"_s << u"10.0.0.7"_s
                                    << QStringList{u"h"_s,  u"m"_s,      u"10.0.0.7"_s, u"7"_s,
                                                   u"80"_s, u"fw 1.2"_s, u"hw"_s}
                                    << true;
        QTest::newRow("six lines, port")
            << u"h\nm\nhw\n7\nfw\n8080"_s << u"10.0.0.8"_s
            << QStringList{u"h"_s, u"m"_s, u"10.0.0.8"_s, u"7"_s, u"8080"_s, u"fw"_s, u"hw"_s} << true;
        // The port is text and is not checked as a number, so "abc" neither falls back to 80 nor
        // makes the reply invalid.
        QTest::newRow("port kept as written")
            << u"h\nm\nhw\n7\nfw\nabc"_s << u"1.2.3.4"_s
            << QStringList{u"h"_s, u"m"_s, u"1.2.3.4"_s, u"7"_s, u"abc"_s, u"fw"_s, u"hw"_s} << true;
        QTest::newRow("one line") << u"lonely"_s << u"10.0.0.1"_s << invalidFrom(u"10.0.0.1"_s) << false;
        // Three lies between two accepted counts but is no shape of its own, so not even the host
        // is taken.
        QTest::newRow("three lines") << u"a\nb\nc"_s << u"10.0.0.1"_s << invalidFrom(u"10.0.0.1"_s) << false;
        QTest::newRow("seven lines") << u"a\nb\nc\nd\ne\nf\ng"_s << u"10.0.0.1"_s
                                     << invalidFrom(u"10.0.0.1"_s) << false;
        QTest::newRow("empty payload") << QString() << u"10.0.0.1"_s << invalidFrom(u"10.0.0.1"_s) << false;
        // An inner blank line still counts, which keeps this at four lines and leaves c and d in
        // their places. The missing mac becomes dashes and makes the reply invalid.
        QTest::newRow("blank second line")
            << u"a\n   \nc\nd"_s << u"10.0.0.1"_s
            << QStringList{u"a"_s, none, u"10.0.0.1"_s, u"d"_s, u"80"_s, none, u"c"_s} << false;
        // The _s literal carries its length, so the embedded NULs reach the parser instead of
        // ending the string at the first one.
        QTest::newRow("NULs anywhere")
            << u"\0ho\0st\n\0m\0"_s << u"10.0.0.2"_s
            << QStringList{u"host"_s, u"m"_s, u"10.0.0.2"_s, none, u"80"_s, none, none} << true;
        // Counted untrimmed, this would have more than two lines. The spaces around each field and
        // around the sender go too.
        QTest::newRow("outer blank lines trimmed before counting")
            << u"\r\n\n  h \r\n m \n\n"_s << u" 10.0.0.3 "_s
            << QStringList{u"h"_s, u"m"_s, u"10.0.0.3"_s, none, u"80"_s, none, none} << true;
        // Only a line feed separates lines; a carriage return inside a field stays part of it.
        QTest::newRow("lone CR breaks no line")
            << u"h\rx\nm"_s << u"10.0.0.4"_s
            << QStringList{u"h\rx"_s, u"m"_s, u"10.0.0.4"_s, none, u"80"_s, none, none} << true;
        QTest::newRow("request text in host")
            << u"Discovery: hi\nm"_s << u"10.0.0.1"_s
            << QStringList{u"Discovery: hi"_s, u"m"_s, u"10.0.0.1"_s, none, u"80"_s, none, none} << false;
        // A blank sender gives an empty address rather than dashes.
        QTest::newRow("no sender") << u"h\nm"_s << u"  "_s
                                   << QStringList{u"h"_s, u"m"_s, QString(), none, u"80"_s, none, none}
                                   << false;
    }

    void fromPayload() {
        QFETCH(QString, payload);
        QFETCH(QString, sender);
        QFETCH(QStringList, fields);
        QFETCH(bool, valid);

        const DeviceModel device = DeviceModel::fromPayload(payload, sender);
        // Must follow the order of the fields column; comparing one list checks all seven values
        // at once.
        const QStringList actual = {device.host(),  device.mac(),    device.ip(),      device.modelo(),
                                    device.porta(), device.ziraOs(), device.hardware()};
        QCOMPARE(actual, fields);
        QCOMPARE(device.isValidDiscoveryResponse(), valid);
    }

    void fromPayload_hostileInput_givesOnlyDefinedOutcomes() {
        // Thousands of lines: not a reply shape, so nothing is read.
        QString manyLines;
        for (int i = 0; i < 5000; ++i)
            manyLines += u"line %1\n"_s.arg(i);
        const DeviceModel lines = DeviceModel::fromPayload(manyLines, u"10.0.0.1"_s);
        QVERIFY(!lines.isValidDiscoveryResponse());
        QCOMPARE(lines.host(), u"---"_s);

        // A host name as long as a record holds is read; one character more, and the reply is
        // no device's: the program could not store it.
        const QString longHost(kMaxTextLength, u'x');
        const DeviceModel longName = DeviceModel::fromPayload(longHost + u"\nAA"_s, u"10.0.0.1"_s);
        QVERIFY(longName.isValidDiscoveryResponse());
        QCOMPARE(longName.host(), longHost);
        // The overlong text is in turn the host, the mac and the port, each in an otherwise
        // accepted shape of two or six lines. One such field refuses the whole reply: even the
        // short "host" is dropped, and only the sender's address is kept.
        for (const QString& payload : {longHost + u"x\nAA"_s, u"host\n"_s + QString(kMaxTextLength + 1, u'A'),
                                       u"host\nAA\nB\n35\n2.0\n"_s + QString(kMaxTextLength + 1, u'8')}) {
            const DeviceModel tooLong = DeviceModel::fromPayload(payload, u"10.0.0.1"_s);
            QVERIFY(!tooLong.isValidDiscoveryResponse());
            QCOMPARE(tooLong.host(), u"---"_s);
            QCOMPARE(tooLong.ip(), u"10.0.0.1"_s);
        }

        // Only whitespace and NULs.
        QVERIFY(!DeviceModel::fromPayload(u"\0\r\n \t\0\n"_s, u"10.0.0.1"_s).isValidDiscoveryResponse());
    }
};

QTEST_GUILESS_MAIN(DeviceModelTest)
#include "device_model_test.moc"
