// How fast replies that have already arrived become rows of the device list: decoding, parsing,
// validation, the two stream hops and the merge in DeviceController, with no socket involved.
// The transport is replaced by one whose stream the benchmark feeds directly.

#include "core/stream.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/models/device_model.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "support/bench_replies.h"
#include "support/event_loop.h"
#include "support/figures.h"
#include "support/memory.h"
#include "tests/support/fake_device_repository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using bench::grouped;

namespace {

// Stands in for the UDP transport: whatever the benchmark adds comes out of the datagram stream,
// on a later turn of the event loop, exactly as from the real one.
class FakeUdpDatasource final : public DeviceUdpDatasource {
public:
    QCoro::Task<> initSocket() override { co_return; }
    QCoro::Task<BroadcastReport> sendBroadcast(QString, quint16) override { co_return {}; }
    Stream<Datagram> datagramStream() const override { return _datagrams.stream(); }

    void add(const Datagram& datagram) { _datagrams.add(datagram); }

private:
    StreamController<Datagram> _datagrams;
};

constexpr qsizetype kNoListLimit = std::numeric_limits<qsizetype>::max();

// The discovery chain as the service registry builds it, over the fake transport.
struct Chain {
    std::shared_ptr<FakeUdpDatasource> datasource = std::make_shared<FakeUdpDatasource>();
    std::shared_ptr<DeviceRepositoryImpl> repository = std::make_shared<DeviceRepositoryImpl>(datasource);
    std::shared_ptr<DiscoverDevices> discoverDevices = std::make_shared<DiscoverDevices>(repository);
    // The list's limit is lifted: the merge is measured at sizes beyond it.
    std::shared_ptr<DeviceController> controller =
        std::make_shared<DeviceController>(discoverDevices, repository, kNoListLimit);

    Chain() { controller->onInit(); }
    ~Chain() { controller->onClose(); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
};

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile qsizetype g_sink = 0;

// Sender addresses spread over 10.0.0.0/8 with every fiftieth reply sharing the address of the
// one before it, so that the controller's address bookkeeping has conflicts to count.
QString firstPassAddress(int index) {
    const int owner = index % 50 == 49 ? index - 1 : index;
    return u"10.%1.%2.%3"_s.arg(owner >> 16).arg((owner >> 8) & 0xFF).arg(owner & 0xFF);
}

int expectedConflicts(int count) {
    return count / 50;
}

// In the repeat pass every tenth device moves to an address of its own (none of them is one of
// the pairs above, so the number of conflicts stays the same).
QString repeatPassAddress(int index) {
    if (index % 10 != 0)
        return firstPassAddress(index);
    return u"10.%1.%2.%3"_s.arg(200 + (index >> 16)).arg((index >> 8) & 0xFF).arg(index & 0xFF);
}

std::vector<Datagram> makeDatagrams(int count, const QString& hostSuffix, QString (*address)(int)) {
    const auto payloads = bench::distinctPayloads(count, hostSuffix);
    std::vector<Datagram> datagrams;
    datagrams.reserve(count);
    for (int i = 0; i < count; ++i)
        datagrams.push_back(Datagram{payloads[i], address(i), 30303});
    return datagrams;
}

struct IngestFigures {
    double firstPassNs = 0;
    double repeatPassNs = 0;
    double firstPassFaults = 0; // minor page faults taken during the pass
    double repeatPassFaults = 0;
    int conflictsAfterFirst = 0;
    int conflictsAfterRepeat = 0;
    bool complete = true;
    bool repeatsReplacedInPlace = true;
};

IngestFigures ingestOnce(const std::vector<Datagram>& distinct, const std::vector<Datagram>& repeats) {
    const auto count = static_cast<qsizetype>(distinct.size());
    IngestFigures figures;
    Chain chain;

    long long faults = bench::threadPageFaults();
    QElapsedTimer timer;
    timer.start();
    for (const auto& datagram : distinct)
        chain.datasource->add(datagram);
    figures.complete = bench::runUntil([&] { return chain.controller->devices().size() == count; });
    figures.firstPassNs = static_cast<double>(timer.nsecsElapsed());
    figures.firstPassFaults = static_cast<double>(bench::threadPageFaults() - faults);
    figures.conflictsAfterFirst = chain.controller->ipConflictCount();

    // A repeat leaves the list as long as it was, so the end of the pass is told by a listener
    // of our own, called after the controller's for the same event.
    qsizetype seen = 0;
    const auto counter = chain.repository->onDeviceDiscovered().listen([&seen](const Device&) { ++seen; });
    faults = bench::threadPageFaults();
    timer.restart();
    for (const auto& datagram : repeats)
        chain.datasource->add(datagram);
    figures.complete = bench::runUntil([&] { return seen == count; }) && figures.complete;
    figures.repeatPassNs = static_cast<double>(timer.nsecsElapsed());
    figures.repeatPassFaults = static_cast<double>(bench::threadPageFaults() - faults);
    figures.conflictsAfterRepeat = chain.controller->ipConflictCount();

    const auto& devices = chain.controller->devices();
    figures.repeatsReplacedInPlace = devices.size() == count &&
                                     devices.at(count - 1).host() == u"host-%1-r"_s.arg(count - 1) &&
                                     devices.at(0).ip() == repeatPassAddress(0);
    return figures;
}

void printIngest(const std::vector<int>& counts) {
    std::printf("End to end: fake transport -> DeviceRepositoryImpl -> DeviceController\n");
    std::printf(
        "(timed from the first datagram added until the last reply is merged; best of the repetitions;\n"
        " faults = minor page faults per 1,000 replies in that best run)\n\n");
    std::printf("%10s %5s | %10s %11s %8s %7s | %10s %11s %8s %7s | %s\n", "replies", "reps", "new: ms",
                "replies/s", "ns/reply", "faults", "repeat: ms", "replies/s", "ns/reply", "faults",
                "ip conflicts (expected)");
    for (int count : counts) {
        const int repetitions = count >= 100'000 ? 3 : 7;
        const auto distinct = makeDatagrams(count, {}, firstPassAddress);
        const auto repeats = makeDatagrams(count, u"-r"_s, repeatPassAddress);
        std::vector<double> firstPass, repeatPass, firstFaults, repeatFaults;
        IngestFigures last;
        bool allComplete = true;
        for (int rep = 0; rep < repetitions; ++rep) {
            last = ingestOnce(distinct, repeats);
            allComplete = allComplete && last.complete && last.repeatsReplacedInPlace;
            firstPass.push_back(last.firstPassNs);
            repeatPass.push_back(last.repeatPassNs);
            firstFaults.push_back(last.firstPassFaults * 1000 / count);
            repeatFaults.push_back(last.repeatPassFaults * 1000 / count);
        }
        const std::size_t firstBest = bench::bestIndex(firstPass);
        const std::size_t repeatBest = bench::bestIndex(repeatPass);
        const double firstNs = firstPass[firstBest];
        const double repeatNs = repeatPass[repeatBest];
        std::printf("%10s %5d | %10.2f %11s %8.0f %7.0f | %10.2f %11s %8.0f %7.0f | %d then %d (%d)%s\n",
                    grouped(count).c_str(), repetitions, firstNs / 1e6,
                    grouped(static_cast<long long>(count / (firstNs / 1e9))).c_str(), firstNs / count,
                    firstFaults[firstBest], repeatNs / 1e6,
                    grouped(static_cast<long long>(count / (repeatNs / 1e9))).c_str(), repeatNs / count,
                    repeatFaults[repeatBest], last.conflictsAfterFirst, last.conflictsAfterRepeat,
                    expectedConflicts(count), allComplete ? "" : "  INCOMPLETE OR WRONG LIST");
    }
    std::printf("\n");
}

// The best time per item of `body` over the repetitions, in nanoseconds.
double bestNsPerItem(int repetitions, qsizetype items, const std::function<void()>& body) {
    std::vector<double> times;
    for (int rep = 0; rep < repetitions; ++rep) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / static_cast<double>(items));
    }
    return bench::best(times);
}

void printParts(int count) {
    constexpr int kRepetitions = 7;
    const auto distinct = makeDatagrams(count, {}, firstPassAddress);
    const auto repeats = makeDatagrams(count, u"-r"_s, repeatPassAddress);
    const auto items = static_cast<qsizetype>(count);

    std::vector<QString> texts;
    std::vector<DeviceModel> models;
    std::vector<Device> repeatDevices;
    texts.reserve(count);
    models.reserve(count);
    repeatDevices.reserve(count);
    for (const auto& datagram : distinct) {
        texts.push_back(QString::fromUtf8(datagram.payload));
        models.push_back(DeviceModel::fromPayload(texts.back(), datagram.senderAddress));
    }
    for (const auto& datagram : repeats)
        repeatDevices.push_back(
            DeviceModel::fromPayload(QString::fromUtf8(datagram.payload), datagram.senderAddress));

    std::printf("The parts, one at a time, %s replies (ns per reply, best of %d)\n", grouped(count).c_str(),
                kRepetitions);

    // What the socket side adds before the repository sees a reply: the sender's address as
    // text, and a copy of the bytes out of the read buffer.
    std::vector<QHostAddress> senders;
    senders.reserve(count);
    for (const auto& datagram : distinct)
        senders.emplace_back(datagram.senderAddress);
    const double addressText = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (const auto& sender : senders)
            sink += sender.toString().size();
        g_sink = sink;
    });
    QByteArray readBuffer(65536, Qt::Uninitialized);
    const double payloadCopy = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (const auto& datagram : distinct) {
            std::memcpy(readBuffer.data(), datagram.payload.constData(), datagram.payload.size());
            sink += QByteArray(readBuffer.constData(), datagram.payload.size()).size();
        }
        g_sink = sink;
    });

    const double decode = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (const auto& datagram : distinct)
            sink += QString::fromUtf8(datagram.payload).size();
        g_sink = sink;
    });
    const double markerCheck = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (const auto& text : texts)
            sink += text.contains(DeviceModel::kRequestMarker) ? 1 : 0;
        g_sink = sink;
    });
    const double parse = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (std::size_t i = 0; i < texts.size(); ++i)
            sink += DeviceModel::fromPayload(texts[i], distinct[i].senderAddress).mac().size();
        g_sink = sink;
    });
    const double validate = bestNsPerItem(kRepetitions, items, [&] {
        qsizetype sink = 0;
        for (const auto& model : models)
            sink += model.isValidDiscoveryResponse() ? 1 : 0;
        g_sink = sink;
    });

    // One hop through a stream: queue every event, then deliver them on the next turn.
    const double streamHop = bestNsPerItem(kRepetitions, items, [&] {
        StreamController<Datagram> controller;
        qsizetype delivered = 0;
        const auto listener = controller.stream().listen([&delivered](const Datagram&) { ++delivered; });
        for (const auto& datagram : distinct)
            controller.add(datagram);
        bench::runUntil([&] { return delivered == items; });
    });

    // The controller's merge, fed devices that were parsed beforehand (includes one stream hop).
    double mergeNew = 0;
    double mergeRepeat = 0;
    {
        std::vector<double> newTimes, repeatTimes;
        for (int rep = 0; rep < kRepetitions; ++rep) {
            auto repository = std::make_shared<FakeDeviceRepository>();
            auto controller = std::make_shared<DeviceController>(
                std::make_shared<DiscoverDevices>(repository), repository, kNoListLimit);
            controller->onInit();
            QElapsedTimer timer;
            timer.start();
            for (const auto& model : models)
                repository->devices.add(model);
            bench::runUntil([&] { return controller->devices().size() == items; });
            newTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / count);

            qsizetype seen = 0;
            const auto counter = repository->onDeviceDiscovered().listen([&seen](const Device&) { ++seen; });
            timer.restart();
            for (const auto& device : repeatDevices)
                repository->devices.add(device);
            bench::runUntil([&] { return seen == items; });
            repeatTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / count);
            controller->onClose();
        }
        mergeNew = bench::best(newTimes);
        mergeRepeat = bench::best(repeatTimes);
    }

    std::printf("  %-62s %8.1f\n", "transport: QHostAddress::toString of the sender", addressText);
    std::printf("  %-62s %8.1f\n", "transport: QByteArray copy out of the read buffer", payloadCopy);
    std::printf("  %-62s %8.1f\n", "QString::fromUtf8 of the payload", decode);
    std::printf("  %-62s %8.1f\n", "request-marker check in the repository (QString::contains)", markerCheck);
    std::printf("  %-62s %8.1f\n", "DeviceModel::fromPayload", parse);
    std::printf("  %-62s %8.1f\n", "DeviceModel::isValidDiscoveryResponse", validate);
    std::printf("  %-62s %8.1f\n", "one stream hop (StreamController add + deliver)", streamHop);
    std::printf("  %-62s %8.1f\n", "stream hop + DeviceController merge, new MAC", mergeNew);
    std::printf("  %-62s %8.1f\n", "stream hop + DeviceController merge, repeated MAC", mergeRepeat);
    std::printf("  %-62s %8.1f\n", "sum for a new reply (decode..validate + 2 hops + merge)",
                decode + markerCheck + parse + validate + streamHop + mergeNew);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::warnIfUnoptimised();
    bench::printPageFaultCost();

    // Reply counts may be given on the command line, to look at one size under a profiler.
    std::vector<int> counts;
    for (const QString& argument : app.arguments().mid(1)) {
        bool ok = false;
        const int count = argument.toInt(&ok);
        if (!ok || count < 1) {
            std::fprintf(stderr, "usage: ingest_bench [reply count...]\n");
            return 2;
        }
        counts.push_back(count);
    }
    if (counts.empty())
        counts = {1'000, 10'000, 100'000};

    printIngest(counts);
    printParts(counts.size() == 1 ? counts.front() : 10'000);
    return 0;
}
