/*
 * Loads the saved devices by group and, on request, tests them with a pool of coroutines. The
 * workers share one list and one counter: each takes the next index, tests that device and writes
 * the result into its entry, until the counter reaches the end.
 */
#include "cli/console_saved.h"

#include "core/json_text.h"
#include "data/datasources/equipment_storage_datasource.h"
#include "domain/entities/connection_test.h"

#include <QElapsedTimer>

#include <limits>
#include <vector>

QCoro::Task<SavedDevicesRead> readSavedDevices(std::shared_ptr<PreferenceStore> store) {
    SavedDevicesRead read;
    // Reading only: nothing below saves, sets a copy aside or repairs a group.
    EquipmentStorageDatasource storage(std::move(store));
    try {
        const QList<EquipmentGroup> groups = co_await storage.getGroups();
        const QList<SavedEquipment> devices = co_await storage.getEquipments();
        // Filled only once both lists are read, so a format error leaves no entries.
        read.entries = arrangeByGroup(groups, devices);
    } catch (const JsonFormatError& error) {
        read.failure = error.message();
    }
    co_return read;
}

namespace {

QCoro::Task<CheckResult> checkOne(SavedEquipment device, ConnectionProbe probe) {
    CheckResult result;
    const qint64 port = connectionTestPort(device.porta());
    // A port outside 1 to 65535 never reaches the probe.
    if (port < 1 || port > std::numeric_limits<quint16>::max())
        co_return result;
    QElapsedTimer timer;
    timer.start();
    result.online = co_await probe(device.ip().trimmed(), quint16(port), kConnectionTestTimeout);
    if (result.online)
        result.connectMicros = timer.nsecsElapsed() / 1000;
    co_return result;
}

QCoro::Task<> worker(QList<SavedDeviceEntry>& entries, qsizetype& next, ConnectionProbe probe) {
    while (next < entries.size()) {
        // Read and advanced with no suspension between, so workers on one thread never take the
        // same entry.
        const qsizetype index = next++;
        const CheckResult result = co_await checkOne(entries.at(index).device, probe);
        entries[index].check = result;
    }
}

} // namespace

QCoro::Task<> checkSavedDevices(QList<SavedDeviceEntry>& entries, ConnectionProbe probe, int inFlight) {
    qsizetype next = 0;
    std::vector<QCoro::Task<>> workers;
    // With a limit of 256, 1000 entries get 256 workers and 10 entries get 10; a limit of 0 still
    // gives one.
    const qsizetype count = std::min<qsizetype>(entries.size(), std::max(1, inFlight));
    workers.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        workers.push_back(worker(entries, next, probe));
    // The workers hold references to next and entries, so each must end before this frame does.
    for (auto& running : workers)
        co_await running;
}
