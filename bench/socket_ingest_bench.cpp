// How a burst of replies fares on the real socket: a sender thread fires distinct replies at the
// program's transport over loopback as fast as it can, and the time until the last of them is a
// row of the device list is set beside the floor, a bare socket that only counts datagrams.
// Everything is sent to 127.0.0.1 and nowhere else.

#include "core/shared_udp_socket.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "support/bench_replies.h"
#include "support/figures.h"
#include "support/kernel_counters.h"
#include "support/memory.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using bench::grouped;
using Clock = std::chrono::steady_clock;

namespace {

// After the sender's last datagram, this long without the count reaching the burst size means
// the rest were lost.
constexpr auto kQuietTimeout = 2s;
constexpr auto kWatchInterval = 10ms;
constexpr int kRepetitions = 5;
// Small enough to sit whole in the granted receive buffer.
constexpr long long kQueuedBacklog = 5'000;

const QHostAddress kLoopback(QHostAddress::LocalHost);

// How the sender spaces its datagrams: not at all, or a short sleep after every `every`. With
// `queueFirst` the whole burst is sent before the receiver's event loop runs, so that what is
// timed is the receiver alone, working through a backlog that the socket buffer holds.
struct SendPlan {
    int every = 0;
    std::chrono::microseconds pause{0};
    bool queueFirst = false;
    bool paced() const { return every > 0; }
};

// Filled in by the sender thread; read by the main thread once `done` is set (and after the
// thread has been joined, so the plain members need no atomics).
struct SendRecord {
    std::atomic<bool> done{false};
    std::atomic<Clock::rep> firstSend{0};
    Clock::time_point lastSend;
    long long refused = 0; // datagrams the system would not take even after retrying
};

// Sends every payload to 127.0.0.1:port from a socket of its own, on a thread of its own, so
// that the receiving event loop gets the whole of the other core.
std::unique_ptr<QThread> startSender(const std::vector<QByteArray>& payloads, quint16 port, SendPlan plan,
                                     SendRecord& record) {
    std::unique_ptr<QThread> thread(QThread::create([&payloads, port, plan, &record] {
        QUdpSocket socket;
        socket.bind(kLoopback, 0);
        record.firstSend.store(Clock::now().time_since_epoch().count());
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            // A full send queue is momentary on loopback: yield and try again rather than count
            // it as a loss of the receiver's.
            int attempts = 0;
            while (socket.writeDatagram(payloads[i], kLoopback, port) < 0 && ++attempts < 1000)
                QThread::yieldCurrentThread();
            if (attempts == 1000)
                ++record.refused;
            const bool more = i + 1 < payloads.size();
            if (more && plan.paced() && (i + 1) % static_cast<std::size_t>(plan.every) == 0)
                QThread::usleep(static_cast<unsigned long>(plan.pause.count()));
        }
        record.lastSend = Clock::now();
        record.done.store(true);
    }));
    thread->start();
    return thread;
}

std::string readFirstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line.empty() ? std::string("unknown") : line;
}

struct RunResult {
    double ms = 0;         // first send (or, for a queued backlog, the loop's start) to the last arrival
    long long arrived = 0; // devices listed, or datagrams read by the floor
    long long kernelDrops = 0;
    double sendMs = 0;
    double tailMs = 0; // last send until the last arrival: how far the receiver lagged behind
    long long refused = 0;
    double largestPass = 0;       // most datagrams handed on in one pass of the event loop (program only)
    double faultsPerThousand = 0; // minor page faults of the receiving thread per 1,000 sent
};

// Sends the burst and runs the event loop until `arrivedCount()` reaches its size, or the
// sender has finished and nothing more came for the quiet timeout. `lastArrival` is kept up to
// date by the receiver.
RunResult sendAndAwait(const std::vector<QByteArray>& payloads, quint16 port, SendPlan plan, QEventLoop& loop,
                       const std::function<long long()>& arrivedCount, const Clock::time_point& lastArrival) {
    const auto burst = static_cast<long long>(payloads.size());
    const long long dropsBefore = bench::kernelCounter("/proc/net/snmp", "Udp:", "RcvbufErrors");
    const long long faultsBefore = bench::threadPageFaults();
    SendRecord record;
    auto sender = startSender(payloads, port, plan, record);
    if (plan.queueFirst)
        sender->wait();
    const Clock::time_point loopStart = Clock::now();

    QTimer watch;
    watch.setInterval(kWatchInterval);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (arrivedCount() >= burst) {
            loop.quit();
            return;
        }
        if (!record.done.load())
            return;
        const auto quietSince = std::max(record.lastSend, lastArrival);
        if (Clock::now() - quietSince > kQuietTimeout)
            loop.quit();
    });
    watch.start();
    if (arrivedCount() < burst)
        loop.exec();
    sender->wait();

    RunResult result;
    const Clock::time_point firstSend{Clock::duration(record.firstSend.load())};
    const Clock::time_point from = plan.queueFirst ? loopStart : firstSend;
    using Ms = std::chrono::duration<double, std::milli>;
    result.ms = Ms(lastArrival - from).count();
    result.sendMs = Ms(record.lastSend - firstSend).count();
    result.tailMs = Ms(lastArrival - record.lastSend).count();
    result.arrived = arrivedCount();
    result.kernelDrops = bench::kernelCounter("/proc/net/snmp", "Udp:", "RcvbufErrors") - dropsBefore;
    result.refused = record.refused;
    result.faultsPerThousand = static_cast<double>(bench::threadPageFaults() - faultsBefore) * 1000 / burst;
    return result;
}

// The program's own path: transport, repository, use case and controller, as the registry
// wires them, listening on a free port.
RunResult runProgramPath(const std::vector<QByteArray>& payloads, SendPlan plan) {
    auto datasource = std::make_shared<DeviceUdpDatasourceImpl>(0, kLoopback);
    auto repository = std::make_shared<DeviceRepositoryImpl>(datasource);
    auto discoverDevices = std::make_shared<DiscoverDevices>(repository);
    // The list's limit is lifted: bursts beyond it are measured too.
    auto controller = std::make_shared<DeviceController>(discoverDevices, repository,
                                                         std::numeric_limits<qsizetype>::max());
    controller->onInit();
    QCoro::waitFor(datasource->initSocket());
    const quint16 port = datasource->localPort();

    const auto burst = static_cast<long long>(payloads.size());
    QEventLoop loop;
    Clock::time_point lastArrival{};
    // Called after the controller's own listener for the same device, so the list already
    // holds it.
    const auto watcher = repository->onDeviceDiscovered().listen([&](const Device&) {
        lastArrival = Clock::now();
        if (controller->devices().size() >= burst)
            loop.quit();
    });

    // How many datagrams the repository is given in one go: while it works through them nobody
    // reads the socket, and the kernel's buffer is all that holds the rest of the burst.
    long long inPass = 0, largestPass = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop,
                     [&inPass] { inPass = 0; });
    const auto passWatcher = datasource->datagramStream().listen(
        [&](const Datagram&) { largestPass = std::max(largestPass, ++inPass); });

    auto result = sendAndAwait(
        payloads, port, plan, loop, [&] { return static_cast<long long>(controller->devices().size()); },
        lastArrival);
    result.largestPass = static_cast<double>(largestPass);
    controller->onClose();
    return result;
}

// The floor: a socket bound the same way, drained on readyRead into a counter and nothing else.
RunResult runFloor(const std::vector<QByteArray>& payloads, SendPlan plan) {
    QUdpSocket socket;
    bindSharedUdpSocket(socket, QHostAddress(QHostAddress::AnyIPv4), 0);
    QByteArray buffer(65536, Qt::Uninitialized);

    const auto burst = static_cast<long long>(payloads.size());
    QEventLoop loop;
    long long arrived = 0;
    Clock::time_point lastArrival{};
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, [&] {
        while (socket.hasPendingDatagrams()) {
            if (socket.readDatagram(buffer.data(), buffer.size()) < 0)
                break;
            ++arrived;
        }
        lastArrival = Clock::now();
        if (arrived >= burst)
            loop.quit();
    });

    return sendAndAwait(
        payloads, socket.localPort(), plan, loop, [&] { return arrived; }, lastArrival);
}

std::string lossList(const std::vector<RunResult>& runs, long long burst) {
    std::string text;
    for (const auto& run : runs) {
        if (!text.empty())
            text += ' ';
        text += grouped(burst - run.arrived);
    }
    return text;
}

double medianOf(const std::vector<RunResult>& runs, double RunResult::*field) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const auto& run : runs)
        values.push_back(run.*field);
    return bench::median(values);
}

void printRow(const char* label, long long burst, const std::vector<RunResult>& program,
              const std::vector<RunResult>& floor) {
    const double programMs = medianOf(program, &RunResult::ms);
    const double floorMs = medianOf(floor, &RunResult::ms);
    long long programDrops = 0, floorDrops = 0, refused = 0;
    for (const auto& run : program) {
        programDrops += run.kernelDrops;
        refused += run.refused;
    }
    for (const auto& run : floor) {
        floorDrops += run.kernelDrops;
        refused += run.refused;
    }
    std::printf("%-20s %7s | %8.2f %8.2f %5.2fx | %7.2f | %7.2f %7.2f | %7s | %5.0f %5.0f | %-30s %-30s | %s "
                "/ %s%s\n",
                label, grouped(burst).c_str(), programMs, floorMs, programMs / floorMs,
                medianOf(program, &RunResult::sendMs), medianOf(program, &RunResult::tailMs),
                medianOf(floor, &RunResult::tailMs),
                grouped(static_cast<long long>(medianOf(program, &RunResult::largestPass))).c_str(),
                medianOf(program, &RunResult::faultsPerThousand),
                medianOf(floor, &RunResult::faultsPerThousand), lossList(program, burst).c_str(),
                lossList(floor, burst).c_str(), grouped(programDrops).c_str(), grouped(floorDrops).c_str(),
                refused ? "  (some sends refused)" : "");
    std::fflush(stdout);
}

void measure(const char* label, long long burst, SendPlan plan) {
    const auto payloads = bench::distinctPayloads(static_cast<int>(burst));
    std::vector<RunResult> program, floor;
    // Alternated, so that a slow spell of the machine falls on both.
    for (int rep = 0; rep < kRepetitions; ++rep) {
        floor.push_back(runFloor(payloads, plan));
        program.push_back(runProgramPath(payloads, plan));
    }
    printRow(label, burst, program, floor);
}

void printSocketFacts() {
    QUdpSocket probe;
    bindSharedUdpSocket(probe, QHostAddress(QHostAddress::AnyIPv4), 0);
    const int granted = probe.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    std::printf("receive buffer asked for: %s bytes; granted (SO_RCVBUF as read back): %s bytes\n",
                grouped(kUdpReceiveBufferBytes).c_str(), grouped(granted).c_str());
    std::printf("/proc/sys/net/core/rmem_max: %s (Linux caps the request there, then doubles it for its own "
                "bookkeeping)\n",
                readFirstLine("/proc/sys/net/core/rmem_max").c_str());
    std::printf("reply size: %s bytes\n\n", grouped(bench::replyPayload(12345).size()).c_str());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::warnIfUnoptimised();
    bench::printPageFaultCost();

    // Burst sizes may be given on the command line; the default leaves out the largest, which
    // takes a while and mostly measures the kernel's buffer.
    std::vector<long long> bursts;
    for (const QString& argument : app.arguments().mid(1)) {
        bool ok = false;
        const long long burst = argument.toLongLong(&ok);
        if (!ok || burst < 1) {
            std::fprintf(stderr, "usage: socket_ingest_bench [burst size...]\n");
            return 2;
        }
        bursts.push_back(burst);
    }
    if (bursts.empty())
        bursts = {1'000, 10'000};

    printSocketFacts();
    const SendPlan paced{.every = 500, .pause = 1000us};
    std::printf(
        "Median of %d runs; program = transport -> repository -> controller list, floor = bare socket that "
        "only counts.\n",
        kRepetitions);
    std::printf("Times run from the first send to the last arrival; send = the sender's own time; tail = "
                "last send to\n"
                "last arrival; batch = most datagrams handed to the repository in one event-loop pass;\n"
                "faults = minor page faults of the receiving thread per 1,000 replies;\n"
                "lost = sent minus arrived, for each run.\n\n");
    std::printf("%-20s %7s | %8s %8s %6s | %7s | %7s %7s | %7s | %5s %5s | %-30s %-30s | %s\n", "sender",
                "burst", "prog ms", "floor ms", "ratio", "send ms", "tail pr", "tail fl", "batch", "pf pr",
                "pf fl", "lost per run (program)", "lost per run (floor)",
                "kernel RcvbufErrors prog / floor");
    for (long long burst : bursts)
        measure("burst", burst, SendPlan{});
    for (long long burst : bursts) {
        if (burst >= 10'000)
            measure("paced 1 ms per 500", burst, paced);
    }
    // The receiver's own pace, with the sender out of the picture: a backlog small enough for
    // the socket buffer, worked through from a standing start.
    std::printf(
        "\nReceiver alone: %s replies queued in the socket before the event loop runs (time from the loop's\n"
        "start to the last arrival; the sender's time is not included)\n",
        grouped(kQueuedBacklog).c_str());
    measure("queued backlog", kQueuedBacklog, SendPlan{.queueFirst = true});
    return 0;
}
