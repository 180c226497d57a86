#include "presentation/app/single_instance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

#ifndef Q_OS_WIN
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A name of this run's own, so that no test meets a copy of the program the user is running, nor
// another test.
QString freshName() {
    return u"zira-test-%1-%2"_s.arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

} // namespace

// Two starts of the program as two guards in one process: the second finds the first, asks it for
// its window and ends.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void claim_secondStart_asksTheFirstAndEnds() {
        const QString name = freshName();
        SingleInstance first(name);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());
        QVERIFY(first.isListening());

        SingleInstance second(name);
        QVERIFY(!second.claim());
        QVERIFY(!second.isListening());
        QVERIFY(asked.wait(5000));

        // And every start after it, each one heard once.
        SingleInstance third(name);
        QVERIFY(!third.claim());
        QTRY_COMPARE(asked.size(), 2);
        QTest::qWait(50);
        QCOMPARE(asked.size(), 2);
    }

    void claim_firstEnded_theNextStartRuns() {
        const QString name = freshName();
        auto first = std::make_unique<SingleInstance>(name);
        QVERIFY(first->claim());
        first.reset();

        SingleInstance next(name);
        QVERIFY(next.claim());
        QVERIFY(next.isListening());
    }

    void claim_otherUsersName_bothRun() {
        SingleInstance mine(freshName());
        SingleInstance theirs(freshName());
        QVERIFY(mine.claim());
        QVERIFY(theirs.claim());
    }

    // A copy that crashed leaves its socket file behind on Linux, with nobody listening on it.
    void claim_nameLeftByACrashedCopy_takesItOver() {
#ifdef Q_OS_WIN
        QSKIP("a named pipe ends with its process: nothing is left behind");
#else
        const QString name = freshName();
        QString path;
        {
            QLocalServer probe;
            QVERIFY(probe.listen(name));
            path = probe.fullServerName();
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = path.toLocal8Bit();
        QVERIFY(encoded.size() < qsizetype(sizeof(address.sun_path)));
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(!QLocalServer().listen(name)); // taken, as after a crash

        SingleInstance restarted(name);
        QVERIFY(restarted.claim());
        QVERIFY(restarted.isListening());
        SingleInstance again(name);
        QVERIFY(!again.claim());
#endif
    }

    // Whatever else reaches the name (the same user's other programs) never brings the window.
    void request_notOurs_isIgnored_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("another word") << QByteArrayLiteral("quit\n");
        QTest::newRow("the word without its end") << QByteArrayLiteral("activate");
        QTest::newRow("the word with more after it") << QByteArrayLiteral("activate-and-more\n");
        QTest::newRow("a flood") << QByteArray(qsizetype(64) * 1024, 'a');
    }

    void request_notOurs_isIgnored() {
        QFETCH(QByteArray, sent);
        const QString name = freshName();
        SingleInstance first(name);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.claim());

        QLocalSocket peer;
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(5000));
        peer.write(sent);
        peer.flush();
        QTest::qWait(100);
        peer.disconnectFromServer();
        QTest::qWait(100);
        QCOMPARE(asked.size(), 0);

        // Still listening for a real start.
        SingleInstance second(name);
        QVERIFY(!second.claim());
        QVERIFY(asked.wait(5000));
    }

    void userServerName_sameForEveryStart() {
        const QString name = SingleInstance::userServerName();
        QCOMPARE(SingleInstance::userServerName(), name);
        QVERIFY(name.startsWith(u"ZiraDeviceDiscovery-"_s));
        QVERIFY(!name.contains(u'/') && !name.contains(u'\\'));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
