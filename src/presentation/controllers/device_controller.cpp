#include "presentation/controllers/device_controller.h"

#include "core/delay.h"
#include "domain/entities/model_catalogue.h"
#include "presentation/shell/notice.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
const QString kNoAdapterTitle = u"Atenção"_s;
const QString kNoAdapterMessage = u"Nenhum adaptador de rede ativo"_s;
const QString kListFullTitle = u"Lista de dispositivos cheia"_s;
const QString kListFullMessage =
    u"%1 dispositivo(s) novo(s) não listado(s): a lista mostra até %2 dispositivos."_s;
} // namespace

DeviceController::DeviceController(std::shared_ptr<DiscoverDevices> discoverDevices,
                                   std::shared_ptr<DeviceRepository> repository, qsizetype maxFoundDevices)
    : _discoverDevices(std::move(discoverDevices))
    , _repository(std::move(repository))
    , _rows(maxFoundDevices)
    , _maxFoundDevices(maxFoundDevices) {
    _leftOutReport.setSingleShot(true);
    QObject::connect(&_leftOutReport, &QTimer::timeout, [this] { _reportLeftOut(); });
}

void DeviceController::_initSubscriptions() {
    _devicesSubscription = _repository->onDeviceDiscovered().listen(
        [this](const Device& device) { _onDeviceDiscovered(device); });
}

void DeviceController::onClose() {
    if (_devicesSubscription)
        _devicesSubscription->cancel();
}

void DeviceController::_onDeviceDiscovered(const Device& device) {
    // The latest reply of a device replaces its row: a configured MAC address wherever it came
    // from, an unset or factory-default one only from the same address.
    const auto place = _rows.place(device);
    if (!place) {
        _countLeftOut();
        return;
    }
    if (!place->isNew) {
        const QString& previousIp = _devices.at(place->row).ip();
        if (previousIp != device.ip()) {
            _countIp(previousIp, -1);
            _countIp(device.ip(), +1);
        }
        _devices.replace(place->row, device);
        return;
    }
    _countIp(device.ip(), +1);
    _devices.append(device);
}

void DeviceController::_countIp(const QString& address, int delta) {
    int& uses = _ipUseCounts[address];
    const bool wasConflict = uses > 1;
    uses += delta;
    const bool isConflict = uses > 1;
    _conflictingIpCount += int(isConflict) - int(wasConflict);
    if (uses == 0)
        _ipUseCounts.remove(address);
}

void DeviceController::_countLeftOut() {
    ++_leftOutCount;
    if (_leftOutReport.isActive())
        return;
    // Once the replies of this burst are in, and not sooner than the interval after the last
    // report.
    auto wait = std::chrono::milliseconds(kScanWindow);
    if (_sinceLastReport.isValid())
        wait = std::max(wait, kLeftOutReportInterval - std::chrono::milliseconds(_sinceLastReport.elapsed()));
    _leftOutReport.start(wait);
}

void DeviceController::_reportLeftOut() {
    if (_leftOutCount == 0)
        return;
    notify(kListFullTitle, kListFullMessage.arg(_leftOutCount).arg(_maxFoundDevices), true);
    _leftOutCount = 0;
    _sinceLastReport.start();
}

void DeviceController::_clearDeviceList() {
    // Devices left out of a list that is gone are no news.
    _leftOutCount = 0;
    _leftOutReport.stop();
    _rows.clear();
    _ipUseCounts.clear();
    _conflictingIpCount = 0;
    _devices.clear();
}

QCoro::Task<> DeviceController::startDiscovery() {
    if (_isScanning.value())
        co_return;
    _isScanning.set(true);
    _clearDeviceList();

    const auto alive = _lifetime.watch();
    const auto discoverDevices = _discoverDevices;
    try {
        const DiscoveryBroadcast sent = co_await discoverDevices->execute();
        if (alive.expired())
            co_return;
        // The scan still runs its course (an adapter may come up, a cable be plugged in), but the
        // user learns at once why nothing is likely to answer.
        if (sent.adapterCount == 0)
            notify(kNoAdapterTitle, kNoAdapterMessage, true);
        // The scan ends by time, not by the replies: late devices still join the list afterwards.
        co_await delay(kScanWindow);
    } catch (...) {
        // A failed scan (the socket could not be bound, say) just ends; the tab shows no error.
    }
    if (alive.expired())
        co_return;
    // The figures belong to the scan: replies that come later are still listed, but its report
    // only counts them as late.
    _repository->endScanReport();
    _isScanning.set(false);
}

void DeviceController::clearDevices() {
    _clearDeviceList();
    clearCategoryFilter();
}

void DeviceController::toggleCategory(const QString& name) {
    if (!_selectedCategories.remove(name))
        _selectedCategories.add(name);
}

void DeviceController::clearCategoryFilter() {
    _selectedCategories.clear();
}

QSet<QString> DeviceController::allowedModelNames() const {
    QSet<QString> allowedNames;
    for (const auto& category : ModelCatalogue::categories()) {
        if (_selectedCategories.contains(category.name)) {
            for (const auto& name : category.memberNames)
                allowedNames.insert(name);
        }
    }
    return allowedNames;
}

QList<Device> DeviceController::filteredDevices() const {
    if (_selectedCategories.isEmpty())
        return _devices.items();
    const QSet<QString> allowedNames = allowedModelNames();
    QList<Device> passing;
    for (const auto& device : _devices.items()) {
        if (allowedNames.contains(device.nomeModelo()))
            passing.append(device);
    }
    return passing;
}

QList<QString> DeviceController::allCategories() const {
    QList<QString> names;
    for (const auto& category : ModelCatalogue::categories())
        names.append(category.name);
    return names;
}

QList<Device> DeviceController::visibleDevices() const {
    const DeviceSearch search(_searchText.value());
    const QList<Device> passingFilter = filteredDevices();
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < passingFilter.size(); ++i) {
        if (search.matches(passingFilter.at(i)))
            positions.append(i);
    }
    if (_sortOrder.value().isActive()) {
        const DeviceSorter sorter(_sortOrder.value());
        QList<DeviceSortKey> keys(passingFilter.size());
        for (qsizetype position : std::as_const(positions))
            keys[position] = sorter.keyOf(passingFilter.at(position));
        sorter.sort(positions, keys);
    }
    QList<Device> shown;
    shown.reserve(positions.size());
    for (qsizetype position : std::as_const(positions))
        shown.append(passingFilter.at(position));
    return shown;
}
