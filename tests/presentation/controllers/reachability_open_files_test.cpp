// Linux only: the test lowers its own open-file limit and counts its descriptors in /proc.

#include "support/controller_fixture.h"
#include "support/silent_tcp_target.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The soft limit most desktop sessions start programs with.
constexpr rlim_t kOpenFileLimit = 1024;
constexpr int kSilentDevices = 1'100;
constexpr int kAnsweringDevices = 100;
// The silent devices share these ports: a full accept queue drops every handshake sent to it.
constexpr int kSilentPorts = 10;
// Shorter than the program's, so that the silent devices take a few seconds instead of twenty;
// what is tested is how many connections are open at once, not how long each waits.
constexpr std::chrono::milliseconds kTimeout{300};

int openDescriptors() {
    return int(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

class ReachabilityOpenFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        limit.rlim_cur = std::min(limit.rlim_max, kOpenFileLimit);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }

    // 1,200 saved devices, the 1,100 that never answer first in the list, with 1,024 open files
    // allowed: every answering device is shown online after the pass, and the pass never holds
    // more connections than its bound.
    void pass_moreDevicesThanOpenFiles_answeringDevicesShownOnline() {
        std::vector<std::unique_ptr<QTcpServer>> listeners;
        for (int i = 0; i < kAnsweringDevices; ++i) {
            auto server = std::make_unique<QTcpServer>();
            QVERIFY(server->listen(QHostAddress::LocalHost, 0));
            QTcpServer* raw = server.get();
            connect(raw, &QTcpServer::newConnection, raw, [raw] {
                while (QTcpSocket* socket = raw->nextPendingConnection()) {
                    socket->abort();
                    socket->deleteLater();
                }
            });
            listeners.push_back(std::move(server));
        }
        std::vector<std::unique_ptr<SilentTcpTarget>> silent;
        for (int i = 0; i < kSilentPorts; ++i) {
            silent.push_back(std::make_unique<SilentTcpTarget>());
            QVERIFY2(silent.back()->port() != 0, qPrintable(silent.back()->whyNot()));
        }

        ControllerFixture f;
        f.useRealNetwork = true;
        f.connectionTimeout = kTimeout;
        {
            EquipmentStorageDatasource storage(f.openStore());
            const EquipmentGroup group(u"1700000000000"_s, u"Geral"_s);
            awaitTask(storage.saveGroups({group}));
            QList<SavedEquipment> records;
            for (int i = 0; i < kSilentDevices + kAnsweringDevices; ++i) {
                const bool answers = i >= kSilentDevices;
                const quint16 port = answers ? listeners[std::size_t(i - kSilentDevices)]->serverPort()
                                             : silent[std::size_t(i % kSilentPorts)]->port();
                records.append(
                    SavedEquipment(SavedEquipmentFields{.id = QString::number(1'700'000'000'000LL + i),
                                                        .customName = u"Bancada "_s + QString::number(i),
                                                        .ip = u"127.0.0.1"_s,
                                                        .porta = QString::number(port),
                                                        .groupId = group.id()}));
            }
            awaitTask(storage.saveEquipments(records));
        }

        const int descriptorsBefore = openDescriptors();
        int mostDescriptors = descriptorsBefore;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, &sampler,
                [&] { mostDescriptors = std::max(mostDescriptors, openDescriptors()); });
        sampler.start(5);

        // Loading ends with a pass over the whole list.
        int passes = 0;
        auto& c = f.start();
        const Subscription counted = c.passFinished().connect([&passes] { ++passes; });
        QTRY_VERIFY_WITH_TIMEOUT(passes == 1, 30'000);
        sampler.stop();

        int online = 0;
        int offline = 0;
        for (const SavedEquipment& device : c.equipments().items())
            ++(device.isOnline() ? online : offline);
        QCOMPARE(online, kAnsweringDevices);
        QCOMPARE(offline, kSilentDevices);
        for (int i = kSilentDevices; i < c.equipments().size(); ++i)
            QVERIFY2(c.equipments().at(i).isOnline(), qPrintable(QString::number(i)));
        // Each test holds its socket, and an answering device's end of it for a moment.
        const int bound = c.reachability().maxAttemptsInFlight();
        QVERIFY2(
            mostDescriptors - descriptorsBefore <= 2 * bound,
            qPrintable(u"%1 descriptors before, %2 at most"_s.arg(descriptorsBefore).arg(mostDescriptors)));
    }
};

QTEST_MAIN(ReachabilityOpenFilesTest)
#include "reachability_open_files_test.moc"
