/*
 * Checks how a scan chooses the adapters it broadcasts on, the broadcast addresses it sends to on
 * each, and the local address that belongs to a peer. The adapters are described by hand, so the
 * results do not depend on the network of the machine running the tests. Selection filters a list
 * of descriptions, while describeAdapter turns a single one into an adapter for the address
 * calculations.
 */
#include "data/datasources/network_adapters.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Entries written without a prefix are on a /24 network.
AdapterAddress address(const QString& text, int prefixLength = 24) {
    return AdapterAddress{QHostAddress(text), prefixLength};
}

// An adapter a scan should use, unless a case changes it.
NetworkAdapterDescription eligible(int index, const QString& name, QList<AdapterAddress> addresses) {
    // The flags are positional: the three true ones stand for up, running and able to broadcast,
    // the false one for loopback. A case that changes one of them shows the effect of that flag
    // alone.
    return NetworkAdapterDescription{index, name, true, true, true, false, std::move(addresses)};
}

// Keeps order and repeats, so comparing the texts also checks both.
QStringList addressTexts(const QList<AdapterAddress>& addresses) {
    QStringList texts;
    for (const AdapterAddress& entry : addresses)
        texts.append(entry.ip.toString());
    return texts;
}

} // namespace

class NetworkAdaptersTest : public QObject {
    Q_OBJECT

private slots:
    void selectBroadcastAdapters_table() {
        struct Case {
            const char* what;
            NetworkAdapterDescription adapter;
            QStringList expectedAddresses; // empty: the adapter is left out
        };
        NetworkAdapterDescription down = eligible(2, u"Ethernet"_s, {address(u"192.168.10.5"_s)});
        // An adapter that is down is not running either, so both flags change; the unplugged one
        // below stays up, which shows that being up is not enough.
        down.isUp = false;
        down.isRunning = false;
        NetworkAdapterDescription unplugged = eligible(3, u"Ethernet 2"_s, {address(u"192.168.20.5"_s)});
        unplugged.isRunning = false;
        NetworkAdapterDescription pointToPoint = eligible(4, u"VPN"_s, {address(u"10.8.0.6"_s, 32)});
        // This adapter has an IPv4 address and is up and running, so the missing broadcast flag is
        // what leaves it out. The loopback case below works the same way.
        pointToPoint.canBroadcast = false;
        NetworkAdapterDescription loopback = eligible(1, u"lo"_s, {address(u"127.0.0.1"_s, 8)});
        loopback.isLoopback = true;

        const QList<Case> cases = {
            {"up, running, broadcast",
             eligible(5, u"Wi-Fi"_s, {address(u"192.168.1.40"_s)}),
             {u"192.168.1.40"_s}},
            {"down", down, {}},
            {"up but not running (no cable)", unplugged, {}},
            {"no broadcast flag (point-to-point VPN)", pointToPoint, {}},
            {"loopback", loopback, {}},
            {"several addresses, IPv6 among them",
             eligible(6, u"Ethernet 3"_s,
                      {address(u"fe80::1"_s, 64), address(u"192.168.10.5"_s), address(u"192.168.0.100"_s),
                       address(u"2001:db8::5"_s, 64), address(u"192.168.10.5"_s)}),
             {u"192.168.10.5"_s, u"192.168.0.100"_s}},
            {"IPv6 only",
             eligible(7, u"Ethernet 4"_s, {address(u"fe80::2"_s, 64), address(u"2001:db8::7"_s, 64)}),
             {}},
            {"no address at all", eligible(8, u"Ethernet 5"_s, {}), {}},
            {"only 0.0.0.0", eligible(9, u"Ethernet 6"_s, {address(u"0.0.0.0"_s, 0)}), {}},
            {"link-local IPv4 (a cable straight to a device)",
             eligible(10, u"Ethernet 7"_s, {address(u"169.254.12.7"_s, 16)}),
             {u"169.254.12.7"_s}},
        };

        for (const Case& test : cases) {
            const QList<NetworkAdapter> selected = selectBroadcastAdapters({test.adapter});
            if (test.expectedAddresses.isEmpty()) {
                // These cases share one test function instead of being data rows, so the message
                // has to name the case that failed.
                QVERIFY2(selected.isEmpty(), test.what);
                continue;
            }
            QVERIFY2(selected.size() == 1, test.what);
            QCOMPARE(selected.first().index, test.adapter.index);
            QCOMPARE(selected.first().name, test.adapter.name);
            QCOMPARE(addressTexts(selected.first().ipv4), test.expectedAddresses);
        }

        // All of them at once: the usable ones, each once, in the order the system listed them.
        QList<NetworkAdapterDescription> all;
        for (const Case& test : cases)
            all.append(test.adapter);
        QStringList names;
        for (const NetworkAdapter& adapter : selectBroadcastAdapters(all))
            names.append(adapter.name);
        QCOMPARE(names, (QStringList{u"Wi-Fi"_s, u"Ethernet 3"_s, u"Ethernet 7"_s}));
    }

    void directedBroadcastAddresses_perPrefix_data() {
        QTest::addColumn<QList<AdapterAddress>>("addresses");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("/8") << QList<AdapterAddress>{address(u"10.20.30.40"_s, 8)}
                            << QStringList{u"10.255.255.255"_s};
        QTest::newRow("/16") << QList<AdapterAddress>{address(u"172.16.5.4"_s, 16)}
                             << QStringList{u"172.16.255.255"_s};
        QTest::newRow("/24") << QList<AdapterAddress>{address(u"192.168.1.40"_s, 24)}
                             << QStringList{u"192.168.1.255"_s};
        QTest::newRow("/23 on the upper half")
            << QList<AdapterAddress>{address(u"192.168.3.7"_s, 23)} << QStringList{u"192.168.3.255"_s};
        QTest::newRow("/30") << QList<AdapterAddress>{address(u"10.0.0.5"_s, 30)}
                             << QStringList{u"10.0.0.7"_s};
        // Both addresses of a /31 belong to hosts, so none is left over for a broadcast.
        QTest::newRow("/31 has no broadcast")
            << QList<AdapterAddress>{address(u"10.0.0.4"_s, 31)} << QStringList{};
        QTest::newRow("/32 has no broadcast")
            << QList<AdapterAddress>{address(u"10.8.0.6"_s, 32)} << QStringList{};
        QTest::newRow("/0 is the limited broadcast, sent anyway")
            << QList<AdapterAddress>{address(u"10.0.0.1"_s, 0)} << QStringList{};
        // Without a mask the end of the network cannot be worked out, so no target is guessed.
        QTest::newRow("prefix not given")
            << QList<AdapterAddress>{address(u"10.0.0.1"_s, -1)} << QStringList{};
        QTest::newRow("link-local /16")
            << QList<AdapterAddress>{address(u"169.254.12.7"_s, 16)} << QStringList{u"169.254.255.255"_s};
        QTest::newRow("several addresses on one adapter, two on one network")
            << QList<AdapterAddress>{address(u"192.168.10.5"_s), address(u"fe80::1"_s, 64),
                                     address(u"10.1.1.5"_s, 16), address(u"192.168.10.9"_s),
                                     address(u"10.9.9.9"_s, 32), address(u"192.168.0.100"_s)}
            << QStringList{u"192.168.10.255"_s, u"10.1.255.255"_s, u"192.168.0.255"_s};
    }

    void directedBroadcastAddresses_perPrefix() {
        QFETCH(QList<AdapterAddress>, addresses);
        QFETCH(QStringList, targets);
        QStringList computed;
        for (const QHostAddress& target :
             directedBroadcastAddresses(describeAdapter(eligible(3, u"x"_s, addresses))))
            computed.append(target.toString());
        QCOMPARE(computed, targets);
    }

    void localAddressFor_picksTheAddressOnThePeersNetwork() {
        const NetworkAdapter adapter = describeAdapter(
            eligible(3, u"Ethernet 2"_s,
                     {address(u"192.168.10.5"_s), address(u"10.1.1.5"_s, 16), address(u"172.16.0.9"_s, -1)}));
        QCOMPARE(adapter.localAddressFor(QHostAddress(u"192.168.10.77"_s)), QHostAddress(u"192.168.10.5"_s));
        QCOMPARE(adapter.localAddressFor(QHostAddress(u"10.1.200.3"_s)), QHostAddress(u"10.1.1.5"_s));
        // On none of its networks (or on one whose mask the system did not give): the first.
        QCOMPARE(adapter.localAddressFor(QHostAddress(u"172.16.0.1"_s)), QHostAddress(u"192.168.10.5"_s));
        // Selection would leave this IPv6-only adapter out, but describeAdapter still builds it.
        // With no IPv4 address to fall back on, the answer is a null address.
        QVERIFY(describeAdapter(eligible(4, u"x"_s, {address(u"fe80::1"_s, 64)}))
                    .localAddressFor(QHostAddress(u"10.0.0.1"_s))
                    .isNull());
    }
};

QTEST_GUILESS_MAIN(NetworkAdaptersTest)
#include "network_adapters_test.moc"
