/*
 * Exercises how MyEquipmentsController finds out whether saved devices can be reached. A table
 * test covers turning the stored port text into a number, two tests open real connections on the
 * loopback address, and two use the fixture's recorded network to watch periodic polling. The
 * socket tests set useRealNetwork before start() and add devices one by one, so list positions
 * match the order of adding. The polling tests depend on the active tab, which decides whether the
 * periodic test runs.
 */
#include "support/controller_fixture.h"
#include "support/silent_tcp_target.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

const QString kLoopback = u"127.0.0.1"_s;

// A port on 127.0.0.1 that nobody listens on: connections are refused at once.
quint16 closedPort() {
    QTcpServer server;
    // Port 0 asks the system for any free port, so the number has to be read back after listen()
    // and before the destructor closes the server.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when the server goes
}

// Flags come in list order, so a test can compare them position by position with the order in
// which it added the devices.
QList<bool> onlineFlags(MyEquipmentsController& c) {
    QList<bool> flags;
    for (const auto& e : c.equipments().items())
        flags.append(e.isOnline());
    return flags;
}

} // namespace

class MyEquipmentsReachabilityTest : public QObject {
    Q_OBJECT

private slots:
    // Blanks around the text are dropped, and a sign or a 0x prefix is accepted: 0x1F90 is 4096 +
    // 3840 + 144 = 8080. Text that does not parse as a whole falls back to 80.
    void probePort_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<qint64>("port");
        QTest::newRow("decimal") << u"8080"_s << qint64(8080);
        QTest::newRow("blanks around") << u"  8080 \t"_s << qint64(8080);
        QTest::newRow("plus sign") << u"+81"_s << qint64(81);
        QTest::newRow("hexadecimal") << u"0x1F90"_s << qint64(8080);
        // The range is not checked at this step: -1 and 70000 parse, so they come back unchanged
        // and do not become 80.
        QTest::newRow("negative stays a number") << u"-1"_s << qint64(-1);
        QTest::newRow("too large stays a number") << u"70000"_s << qint64(70000);
        QTest::newRow("letters") << u"abc"_s << qint64(80);
        QTest::newRow("empty") << QString() << qint64(80);
        QTest::newRow("trailing letter") << u"80a"_s << qint64(80);
        QTest::newRow("blank inside") << u"80 80"_s << qint64(80);
        QTest::newRow("prefix alone") << u"0x"_s << qint64(80);
        QTest::newRow("sign twice") << u"+-80"_s << qint64(80);
        QTest::newRow("non-ASCII digits") << u"٨٠"_s << qint64(80);
    }

    void probePort() {
        QFETCH(QString, porta);
        QFETCH(qint64, port);
        QCOMPARE(MyEquipmentsController::probePort(porta), port);
    }

    // Real connections on 127.0.0.1: a listener, a refused port, a silent port, and a name
    // that cannot be resolved, all tested at once as one pass does.
    void checkAllConnections_realTargets_eachGetsItsOwnResult() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        // Gets one entry per closed connection, holding all that the peer sent; an empty entry
        // means it connected and sent nothing.
        QList<QByteArray> received;
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            while (auto* socket = listener.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, [&, socket] {
                    received.append(socket->readAll());
                    // Deletion is deferred because this runs inside a signal of the same socket.
                    socket->deleteLater();
                });
            }
        });
        SilentTcpTarget silent;
        // A port of 0 means the silent target could not be set up; stopping here reports its
        // reason instead of a puzzling timing failure later.
        QVERIFY2(silent.port() != 0, qPrintable(silent.whyNot()));

        ControllerFixture f;
        f.useRealNetwork = true;
        auto& c = f.start();
        const QString group = c.groups().at(0).id();
        // A label longer than 63 characters is refused before any lookup leaves the machine.
        const QString unresolvable = QString(70, u'a') + u".invalid"_s;
        // The row order fixes the order of the expected flags. The first address keeps its blanks,
        // so its true result shows that they do not get in the way of connecting.
        const QList<QPair<QString, QString>> targets = {
            {u"  127.0.0.1 "_s, QString::number(listener.serverPort())},
            {kLoopback, QString::number(closedPort())},
            {kLoopback, QString::number(silent.port())},
            {unresolvable, u"80"_s},
            {kLoopback, u"0"_s},
        };
        for (const auto& [ip, porta] : targets)
            QVERIFY(awaitValue(c.addManualEquipment(ip, group, ip, porta)));

        // Started after the devices are added, so only the pass itself is timed.
        QElapsedTimer clock;
        clock.start();
        awaitTask(c.checkAllConnections());
        const qint64 took = clock.elapsed();
        QCOMPARE(onlineFlags(c), (QList<bool>{true, false, false, false, false}));
        // The silent port bounds the pass: given up after about 2 s, not later.
        QVERIFY2(took >= 1900 && took < 3000, qPrintable(u"%1 ms"_s.arg(took)));
        // The connection was closed at once, with nothing sent.
        QTRY_VERIFY(!received.isEmpty());
        // Holds for each connection seen so far, whether it came from the pass or from adding the
        // device.
        for (const auto& bytes : received)
            QVERIFY(bytes.isEmpty());
    }

    // While the silent port keeps both checks waiting, one record is renamed and the other
    // removed. The results must be merged into the current list: writing back the old copy would
    // undo the rename or bring the removed device back.
    void checkConnection_resultGoesToTheRecordAsItIsNow() {
        SilentTcpTarget silent;
        QVERIFY2(silent.port() != 0, qPrintable(silent.whyNot()));
        ControllerFixture f;
        f.useRealNetwork = true;
        auto& c = f.start();
        const QString group = c.groups().at(0).id();
        awaitValue(c.addManualEquipment(u"a"_s, group, kLoopback, QString::number(silent.port())));
        awaitValue(c.addManualEquipment(u"b"_s, group, kLoopback, QString::number(silent.port())));
        // The wait outlasts the roughly 2 s a silent port holds a test. A result still pending
        // from the adds could otherwise move updatedAt and pass for the one checked here.
        QTest::qWait(2500); // the tests started by adding them are over

        const SavedEquipment renamedOne = c.equipments().at(0);
        const SavedEquipment removedOne = c.equipments().at(1);
        auto first = c.checkConnection(renamedOne);
        auto second = c.checkConnection(removedOne);
        c.equipments().replace(0, renamedOne.copyWith({.customName = u"renomeado"_s}));
        awaitTask(c.removeEquipment(removedOne.id()));
        // Read after the rename, so a later timestamp cannot be explained by the rename itself.
        const Timestamp before = c.equipments().at(0).updatedAt();

        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(c.equipments().size(), 1);
        QCOMPARE(c.equipments().at(0).customName(), u"renomeado"_s);
        QVERIFY(c.equipments().at(0).updatedAt().microsSinceEpoch() > before.microsSinceEpoch());
    }

    void activeTab_startsAndStopsThePeriodicTest() {
        ControllerFixture f;
        auto& c = f.start();
        awaitValue(c.addManualEquipment(u"a"_s, c.groups().at(0).id(), kLoopback, u"1"_s));
        QVERIFY(!c.isAutoPingActive());
        // Drops whatever adding the device recorded, so the counts below start at the opening of
        // the tab.
        f.network.attempts.clear();

        c.setActiveTab(PageTabs::kMyDevices);
        QVERIFY(c.isAutoPingActive());
        QTRY_COMPARE(f.network.attempts.size(), 1); // at once on opening the tab
        // Half a second past the 10 s period: the second attempt has happened, and the third, due
        // at 20 s, has not.
        QTest::qWait(10500);
        QCOMPARE(f.network.attempts.size(), 2); // and again after 10 s

        c.setActiveTab(PageTabs::kDiscovery);
        QVERIFY(!c.isAutoPingActive());
    }

    // The first visit can be what creates the controller: it polls like every later visit.
    void controllerCreatedOnTheMyDevicesTab_pollsFromTheStart() {
        ControllerFixture f;
        // Set before start(), so the controller finds this tab already active and never receives a
        // tab change.
        f.tab = PageTabs::kMyDevices;
        auto& c = f.start();
        QVERIFY(c.isAutoPingActive());
        c.onClose();
        QVERIFY(!c.isAutoPingActive());
    }
};

QTEST_MAIN(MyEquipmentsReachabilityTest)
#include "my_equipments_reachability_test.moc"
