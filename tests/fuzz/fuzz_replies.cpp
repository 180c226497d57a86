// Datagrams into the discovery chain: the repository's decoding and parsing, then the
// controller's list. An input is one or more datagrams, separated by the byte pair FF 00; the
// first byte of each picks its sender from a handful of addresses.

#include "data/datasources/device_udp_datasource.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "fuzz_support.h"
#include "presentation/controllers/device_controller.h"

#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The transport's stream without a socket: the fuzzer's bytes arrive as datagrams.
class InputTransport final : public DeviceUdpDatasource {
public:
    QCoro::Task<> initSocket() override { co_return; }
    QCoro::Task<BroadcastReport> sendBroadcast(QString, quint16) override { co_return BroadcastReport{}; }
    Stream<Datagram> datagramStream() const override { return datagrams.stream(); }
    StreamController<Datagram> datagrams{DeviceUdpDatasourceImpl::kMaxQueuedDatagrams};
};

// Small enough that the limit is reached often.
constexpr qsizetype kListLimit = 16;

struct Chain {
    Chain() {
        transport = std::make_shared<InputTransport>();
        repository = std::make_shared<DeviceRepositoryImpl>(transport);
        controller = std::make_unique<DeviceController>(std::make_shared<DiscoverDevices>(repository),
                                                        repository, kListLimit);
        // Heard and dropped: a notice nobody listens to would be kept for a listener to come.
        QObject::connect(controller.get(), &DeviceController::noticeRequested, [](const SnackbarNotice&) {});
        controller->onInit();
    }
    std::shared_ptr<InputTransport> transport;
    std::shared_ptr<DeviceRepositoryImpl> repository;
    std::unique_ptr<DeviceController> controller;
};

const QString kSenders[] = {u"10.0.0.1"_s, u"10.0.0.2"_s, u"192.168.1.20"_s, u"172.16.0.9"_s};

void checkList(const DeviceController& controller) {
    const auto& devices = controller.devices().items();
    fuzzing::require(devices.size() <= kListLimit, "the list grew past its limit");
    // One row per device: a configured MAC address alone, an unset or factory one with its address.
    QSet<DeviceIdentity> identities;
    QHash<QString, int> uses;
    for (const auto& device : devices) {
        fuzzing::require(device.host() != kPlaceholder && device.mac() != kPlaceholder,
                         "an invalid reply was listed");
        fuzzing::require(!device.host().contains(u"Discovery:"_s), "a request was listed");
        fuzzing::require(!identities.contains(device.identity()), "a device is listed twice");
        identities.insert(device.identity());
        ++uses[device.ip()];
    }
    int conflicts = 0;
    for (const int count : uses)
        conflicts += count > 1 ? 1 : 0;
    fuzzing::require(conflicts == controller.ipConflictCount(), "the conflict count is off");
    for (const auto& device : devices)
        fuzzing::require(controller.hasIpConflict(device.ip()) == (uses.value(device.ip()) > 1),
                         "a conflict tag is off");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Chain chain;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype start = 0;
    while (start <= input.size()) {
        qsizetype end = input.indexOf("\xff\x00", start);
        if (end < 0)
            end = input.size();
        QByteArray payload = input.mid(start, end - start);
        const QString sender = kSenders[payload.isEmpty() ? 0 : uchar(payload.front()) % 4];
        if (!payload.isEmpty())
            payload.remove(0, 1);
        chain.transport->datagrams.add(Datagram{payload, sender, 30303});
        start = end + 2;
    }
    fuzzing::settleEvents();
    checkList(*chain.controller);
    // Each input starts from an empty list; the list limit still comes into play within one.
    if (chain.controller->devices().size() >= kListLimit)
        chain.controller->clearDevices();
    return 0;
}
