// The range text a user types for a sweep: what each form means, and every refusal with the part
// it names.

#include "domain/entities/address_range.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Runs the range parser against two tables, one of texts that must parse and one centred on
// refusals and their exact messages. QTest calls a test slot once for each row of its _data
// partner. No state passes between rows, so a row can be added or moved without touching the
// others.
class AddressRangeTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QString>("text");
        // Rows write qsizetype(1) rather than 1 because QTest stops with a failed assertion when a
        // value's type differs from its column's.
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("firstAddress");
        QTest::addColumn<QString>("lastAddress");
        QTest::addColumn<int>("intervals");
        // Blocks leave out their network and broadcast addresses, down to a /30.
        QTest::newRow("/32") << u"10.20.0.7/32"_s << qsizetype(1) << u"10.20.0.7"_s << u"10.20.0.7"_s << 1;
        // A /31 has only two addresses and both are kept. The /30 below has four, .4 to .7, and
        // keeps the middle two.
        QTest::newRow("/31") << u"10.20.0.6/31"_s << qsizetype(2) << u"10.20.0.6"_s << u"10.20.0.7"_s << 1;
        QTest::newRow("/30") << u"10.20.0.4/30"_s << qsizetype(2) << u"10.20.0.5"_s << u"10.20.0.6"_s << 1;
        QTest::newRow("/24") << u"10.20.0.0/24"_s << qsizetype(254) << u"10.20.0.1"_s << u"10.20.0.254"_s
                             << 1;
        // Host bits are dropped before the block is laid out, so .77/24 gives the same 254
        // addresses as .0/24.
        QTest::newRow("/24 from a host address")
            << u"10.20.0.77/24"_s << qsizetype(254) << u"10.20.0.1"_s << u"10.20.0.254"_s << 1;
        QTest::newRow("/16") << u"172.16.0.0/16"_s << qsizetype(65534) << u"172.16.0.1"_s
                             << u"172.16.255.254"_s << 1;
        QTest::newRow("span") << u"10.20.0.10-10.20.0.200"_s << qsizetype(191) << u"10.20.0.10"_s
                              << u"10.20.0.200"_s << 1;
        // 250 to 255 is six addresses and 0 to 5 is six more, hence 12: inside a span, .255 and .0
        // count like the rest.
        QTest::newRow("span across an octet")
            << u"10.20.0.250-10.20.1.5"_s << qsizetype(12) << u"10.20.0.250"_s << u"10.20.1.5"_s << 1;
        QTest::newRow("short span") << u"10.20.0.10-200"_s << qsizetype(191) << u"10.20.0.10"_s
                                    << u"10.20.0.200"_s << 1;
        QTest::newRow("span of one") << u"10.20.0.10-10"_s << qsizetype(1) << u"10.20.0.10"_s
                                     << u"10.20.0.10"_s << 1;
        // A span keeps both its ends, so it reaches 65536 where the /16 above stops at 65534.
        QTest::newRow("largest span")
            << u"10.20.0.0-10.20.255.255"_s << qsizetype(65536) << u"10.20.0.0"_s << u"10.20.255.255"_s << 1;
        QTest::newRow("single") << u"192.168.1.40"_s << qsizetype(1) << u"192.168.1.40"_s << u"192.168.1.40"_s
                                << 1;
        // Addresses come out in numeric order, not typed order: .9 is last although .7 was typed
        // after it. The gaps at .6 and .8 keep three intervals apart.
        QTest::newRow("list by commas")
            << u"10.1.0.5,10.1.0.9,10.1.0.7"_s << qsizetype(3) << u"10.1.0.5"_s << u"10.1.0.9"_s << 3;
        QTest::newRow("spaces, lines and tabs") << u"  10.1.0.5 \n10.1.0.6\t\r\n 10.2.0.0/30  "_s
                                                << qsizetype(4) << u"10.1.0.5"_s << u"10.2.0.2"_s << 2;
        QTest::newRow("spaced dash") << u"10.20.0.10 - 20"_s << qsizetype(11) << u"10.20.0.10"_s
                                     << u"10.20.0.20"_s << 1;
        // Each address once, however many parts hold it; a span names the block's broadcast
        // address on purpose.
        QTest::newRow("overlaps merged") << u"10.20.0.0/24, 10.20.0.100-10.20.1.10, 10.20.0.50"_s
                                         << qsizetype(266) << u"10.20.0.1"_s << u"10.20.1.10"_s << 1;
        // Intervals that only touch are joined too, without sharing an address: 1-9 and 10-20
        // become one interval of 20.
        QTest::newRow("touching parts merged")
            << u"10.20.0.1-9 10.20.0.10-20"_s << qsizetype(20) << u"10.20.0.1"_s << u"10.20.0.20"_s << 1;
        QTest::newRow("highest unicast")
            << u"223.255.255.254"_s << qsizetype(1) << u"223.255.255.254"_s << u"223.255.255.254"_s << 1;
    }

    void accepted() {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QFETCH(QString, firstAddress);
        QFETCH(QString, lastAddress);
        QFETCH(int, intervals);
        const AddressRangeParse parsed = parseAddressRanges(text);
        // Must come before ranges is dereferenced below; on failure it leaves the function and
        // prints the parser's own message.
        QVERIFY2(parsed.ranges.has_value(), qPrintable(parsed.error));
        QVERIFY(parsed.error.isEmpty());
        QCOMPARE(parsed.ranges->count(), count);
        QCOMPARE(parsed.ranges->intervals().size(), intervals);
        const QList<quint32> addresses = parsed.ranges->addresses();
        // Holds the expanded list to the count taken from the ranges. It also guards first() and
        // last(), which must not be called on an empty list.
        QCOMPARE(addresses.size(), count);
        QCOMPARE(ipv4Text(addresses.first()), firstAddress);
        QCOMPARE(ipv4Text(addresses.last()), lastAddress);
        QVERIFY(std::is_sorted(addresses.cbegin(), addresses.cend()));
        // Sorted order still allows equal neighbours, so this rules out duplicates. Looking only
        // at neighbours is enough because the list was just shown to be sorted.
        QVERIFY(std::adjacent_find(addresses.cbegin(), addresses.cend()) == addresses.cend());
    }

    void accepted_keepsThePartsAsTyped() {
        const AddressRangeParse parsed = parseAddressRanges(u" 10.20.0.0/24\n10.20.1.10 - 200 "_s);
        QVERIFY(parsed.ranges);
        QCOMPARE(parsed.ranges->parts(), (QStringList{u"10.20.0.0/24"_s, u"10.20.1.10-200"_s}));
        QCOMPARE(parsed.ranges->text(), u"10.20.0.0/24, 10.20.1.10-200"_s);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty")
            << u" \n "_s
            << u"Digite uma faixa de IP: um bloco (10.20.0.0/24), um intervalo (10.20.0.10-200) "
               "ou endereços."_s;
        const QString notARange = u"\"%1\" não é um endereço IP nem uma faixa de IP."_s;
        // Each junk text follows a valid address, and the message must quote the junk alone: one
        // bad part refuses the whole text, and the good part is not blamed.
        for (const QString& junk :
             {u"abc"_s, u"10.20.0"_s, u"10.20.0.256"_s, u"10.20.0.1.5"_s, u"10.20.0.-1"_s, u"10.20.0.0/33"_s,
              u"10.20.0.0/"_s, u"10.20.0.0/x"_s, u"10.20.0.5-"_s, u"10.20.0.5-256"_s, u"-10.20.0.5"_s,
              u"0x0a.1.2.3"_s, u"10.20.0.1/24/8"_s, u"10..0.1"_s, u"1000.0.0.1"_s})
            QTest::newRow(qPrintable(u"not a range: "_s + junk))
                << u"10.9.0.1, "_s + junk << notARange.arg(junk);
        // A refusal counts the whole block, 2^17 = 131072, network and broadcast addresses
        // included, unlike the count of an accepted block.
        QTest::newRow("block too large")
            << u"10.0.0.0/15"_s
            << u"\"10.0.0.0/15\" tem 131072 endereços; uma busca envia a no máximo 65536 (um /16)."_s;
        // 2^32 does not fit in 32 bits, so the size needs a wider type. The block also covers
        // loopback and multicast, yet its size is what gets reported: that check wins.
        QTest::newRow("/0")
            << u"10.0.0.0/0"_s
            << u"\"10.0.0.0/0\" tem 4294967296 endereços; uma busca envia a no máximo 65536 (um /16)."_s;
        QTest::newRow("span too large")
            << u"10.20.0.0-10.21.0.0"_s
            << u"\"10.20.0.0-10.21.0.0\" tem 65537 endereços; uma busca envia a no máximo 65536 (um /16)."_s;
        // Each part passes alone, with 65536 and 1 addresses, so the bound has to hold for the
        // total too. This message names no part.
        QTest::newRow("parts too large together")
            << u"10.20.0.0-10.20.255.255 10.21.0.1"_s
            << u"As faixas somam 65537 endereços; uma busca envia a no máximo 65536 (um /16)."_s;
        // Overlaps count once, so these two stay within the bound.
        QTest::newRow("overlapping parts within the bound")
            << u"10.20.0.0/16 10.20.0.0-10.20.255.255"_s << QString();
        QTest::newRow("end before start")
            << u"10.20.0.200-10.20.0.10"_s
            << u"\"10.20.0.200-10.20.0.10\": o fim da faixa vem antes do início."_s;
        QTest::newRow("short end before start")
            << u"10.20.0.200-10"_s << u"\"10.20.0.200-10\": o fim da faixa vem antes do início."_s;
        QTest::newRow("multicast")
            << u"224.0.0.1"_s << u"\"224.0.0.1\" inclui endereços multicast (224.0.0.0 a 239.255.255.255)."_s;
        // Only the end of the span is multicast; touching the group is enough to refuse the whole
        // part.
        QTest::newRow("span into multicast")
            << u"223.255.255.250-224.0.0.3"_s
            << u"\"223.255.255.250-224.0.0.3\" inclui endereços multicast (224.0.0.0 a 239.255.255.255)."_s;
        QTest::newRow("zero network")
            << u"0.0.0.0/24"_s
            << u"\"0.0.0.0/24\" inclui a rede 0.0.0.0/8, que não é de nenhum dispositivo."_s;
        QTest::newRow("loopback")
            << u"127.0.0.1"_s
            << u"\"127.0.0.1\" inclui endereços de loopback (127.0.0.0/8), que são deste "
               "computador."_s;
        QTest::newRow("block over loopback")
            << u"127.0.0.0/16"_s
            << u"\"127.0.0.0/16\" inclui endereços de loopback (127.0.0.0/8), que são deste computador."_s;
        QTest::newRow("limited broadcast")
            << u"255.255.255.255"_s << u"\"255.255.255.255\" inclui 255.255.255.255, a difusão geral."_s;
        // An accepted /24 leaves its broadcast address out, yet this one is refused for it: the
        // check covers the block as written, not the addresses left to sweep.
        QTest::newRow("block holding the limited broadcast")
            << u"255.255.255.0/24"_s << u"\"255.255.255.0/24\" inclui 255.255.255.255, a difusão geral."_s;
        // The first wrong part is named, whatever follows.
        QTest::newRow("first wrong part") << u"10.1.0.1 abc 127.0.0.1"_s << notARange.arg(u"abc"_s);
    }

    void refused() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const AddressRangeParse parsed = parseAddressRanges(text);
        // An empty message marks the row that must be accepted. Its /16 gives 65534 addresses that
        // all lie within the span's 65536, so the merged total is exactly the bound.
        if (message.isEmpty()) {
            QVERIFY(parsed.ranges);
            QCOMPARE(parsed.ranges->count(), kMaxSweepAddresses);
            return;
        }
        QVERIFY(!parsed.ranges.has_value());
        QCOMPARE(parsed.error, message);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp and not
// in a header.
QTEST_MAIN(AddressRangeTest)
#include "address_range_test.moc"
